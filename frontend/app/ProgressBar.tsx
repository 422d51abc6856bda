// The wizard's progress: seven numbered steps joined by connectors, and the one action.
import { Fragment } from "react";
import { icons } from "../ui/icons";
import { STEPS, type Direction, type StepKey } from "../wizard/state";

export interface ProgressBarProps {
  step: StepKey;
  direction: Direction;
  onTools: () => void;
  onStartOver: () => void;
}

export function ProgressBar({ step, direction, onTools, onStartOver }: ProgressBarProps) {
  const current = STEPS.findIndex((s) => s.key === step);
  return (
    <div id="app-progress-bar" className="app-progress-bar">
      <div id="progress-steps" className={`progress-steps direction-${direction}`}>
        {STEPS.map((s, index) => (
          <Fragment key={s.key}>
            {index > 0 && <div className={`progress-connector ${current >= index ? "active" : "inactive"}`} />}
            <div className="progress-step" id={`progress-step-${index + 1}`}>
              <div
                id={`progress-step-${index + 1}-indicator`}
                className={`progress-step-indicator ${current >= index ? "active" : "inactive"}`}
              >
                <span>{index + 1}</span>
              </div>
              <span className="progress-step-label">{s.label}</span>
            </div>
          </Fragment>
        ))}
      </div>
      <div className="progress-bar-actions">
        {step === "photos" ? (
          <button type="button" id="progress-tools-button" className="progress-bar-button" onClick={onTools}>
            <img src={icons.tools} alt="Tools & Presets" />
            <span>Tools &amp; Presets</span>
          </button>
        ) : (
          <button
            type="button"
            id="progress-start-over-button"
            className="progress-bar-button start-over"
            onClick={onStartOver}
          >
            <img src={icons.restart} alt="Start Over" />
            <span>Start Over</span>
          </button>
        )}
      </div>
    </div>
  );
}
