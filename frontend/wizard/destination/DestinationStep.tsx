// The destination step. Stand-in until the step's screen lands.
import { NotAvailable } from "../../shell/NotAvailable";
import type { DestinationStepProps } from "../stepProps";

export function DestinationStep({ onBack }: DestinationStepProps) {
  return (
    <div id="destination-step-root">
      <NotAvailable id="destination-step-not-available" title="Destination" onBack={onBack} />
    </div>
  );
}
