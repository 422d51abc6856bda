// The film step. Stand-in until the step's screen lands.
import { NotAvailable } from "../../shell/NotAvailable";
import type { FilmStepProps } from "../stepProps";

export function FilmStep({ onBack }: FilmStepProps) {
  return (
    <div id="film-step-root">
      <NotAvailable id="film-step-not-available" title="Film" onBack={onBack} />
    </div>
  );
}
