// The sliding pane around the photo and method steps; a new pane per step plays its entry.
import type { ReactNode } from "react";
import type { Direction } from "./state";

export function WizardPane({ direction, children }: { direction: Direction; children: ReactNode }) {
  const entry = direction === "forward" ? "wizard-pane-enter-from-right" : "wizard-pane-enter-from-left";
  return (
    <div className="wizard-step-container">
      <div className={`wizard-step-content ${entry}`}>{children}</div>
    </div>
  );
}
