// The lenses step. Stand-in until the step's screen lands.
import { NotAvailable } from "../../shell/NotAvailable";
import type { LensesStepProps } from "../stepProps";

export function LensesStep({ onBack }: LensesStepProps) {
  return (
    <div id="lenses-step-root">
      <NotAvailable id="lenses-step-not-available" title="Lenses" onBack={onBack} />
    </div>
  );
}
