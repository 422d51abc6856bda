// Step 2: how the roll's metadata comes in. Only manual entry is offered so far.
import { icons } from "../../ui/icons";
import { plural } from "../../lib/plural";
import "./MethodStep.css";

export interface MethodStepProps {
  photoCount: number;
  onManual: () => void;
  onBack: () => void;
}

export function MethodStep({ photoCount, onManual, onBack }: MethodStepProps) {
  return (
    <div id="method-step">
      <div id="method-step-header">
        <img className="wizard-step-header-icon" src={icons.importMethod} alt="import method" />
        <div>
          <h2 className="method-step-title">Choose Import Method</h2>
          <p className="method-step-subtitle">
            How would you like to add metadata to your {plural(photoCount, "photo", "photos")}?
          </p>
        </div>
      </div>
      <div id="method-step-content">
        <div id="method-step-grid">
          <button type="button" id="method-button-gldata" className="method-card" aria-disabled="true">
            <span className="method-card__badge">Coming Soon</span>
            <img className="method-card__icon" src={icons.importData} alt="Import Data" />
            <span className="method-card__title">Import .gldata File</span>
            <span className="method-card__text">Batch import from GrainLedger mobile app or other sources</span>
          </button>
          <button type="button" id="method-button-manual" className="method-card" onClick={onManual}>
            <img className="method-card__icon" src={icons.writeData} alt="Write Data" />
            <span className="method-card__title">Manual Entry</span>
            <span className="method-card__text">Enter metadata manually with preset support</span>
          </button>
        </div>
        <button type="button" id="method-back-button" onClick={onBack}>
          ← Back to Photo Selection
        </button>
      </div>
    </div>
  );
}
