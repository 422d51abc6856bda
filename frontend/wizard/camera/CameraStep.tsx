// The camera step. Stand-in until the step's screen lands.
import { NotAvailable } from "../../shell/NotAvailable";
import type { CameraStepProps } from "../stepProps";

export function CameraStep({ onBack }: CameraStepProps) {
  return (
    <div id="camera-step-root">
      <NotAvailable id="camera-step-not-available" title="Camera" onBack={onBack} />
    </div>
  );
}
