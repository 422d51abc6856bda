// The review step. Stand-in until the step's screen lands.
import { NotAvailable } from "../../shell/NotAvailable";
import type { ReviewStepProps } from "../stepProps";

export function ReviewStep({ onBack }: ReviewStepProps) {
  return (
    <div id="review-step-root">
      <NotAvailable id="review-step-not-available" title="Review" onBack={onBack} />
    </div>
  );
}
