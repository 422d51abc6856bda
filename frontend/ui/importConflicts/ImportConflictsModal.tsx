// "Resolve Import Conflicts": for each incoming preset that matches a stored one, skip it,
// replace the stored one or add it beside; incomplete incoming presets are listed as skipped.
import { useEffect, useState } from "react";
import type { BackupConflict, BackupDecision, BackupInvalid } from "../../bridge/records";
import { plural } from "../../lib/plural";
import { Modal } from "../dialogs/Modal";
import { chooseDecision, conflictKey, initialDecisions, type DecisionAction } from "./decisions";
import { presetDetailLines, presetTitle } from "./presetText";
import "./ImportConflictsModal.css";

export interface ImportConflictsModalProps {
  isOpen: boolean;
  onClose: () => void;
  conflicts: BackupConflict[];
  invalid: BackupInvalid[];
  /** Gets one decision per conflict; the caller closes the dialog. */
  onConfirm: (decisions: BackupDecision[]) => void;
}

const CHOICES: readonly { action: DecisionAction; label: string }[] = [
  { action: "skip", label: "Skip" },
  { action: "replace", label: "Replace Existing" },
  { action: "add", label: "Add Anyway" },
];

export function ImportConflictsModal({ isOpen, onClose, conflicts, invalid, onConfirm }: ImportConflictsModalProps) {
  const [decisions, setDecisions] = useState<BackupDecision[]>(() => initialDecisions(conflicts));

  // Every opening, and every new conflict list, starts again from "skip".
  useEffect(() => {
    if (isOpen) setDecisions(initialDecisions(conflicts));
  }, [isOpen, conflicts]);

  const actionOf = (conflict: BackupConflict) =>
    decisions.find((d) => conflictKey(d) === conflictKey(conflict))?.action ?? "skip";

  return (
    <Modal isOpen={isOpen} onClose={onClose} title="Resolve Import Conflicts" className="modal-import-conflicts">
      <div className="import-conflict-summary">
        <p>{`${plural(conflicts.length, "conflict needs", "conflicts need")} a decision.`}</p>
        {invalid.length > 0 && (
          <p className="import-conflict-invalid-count">{`${plural(invalid.length, "item", "items")} will be skipped due to missing data.`}</p>
        )}
      </div>
      {invalid.length > 0 && (
        <div className="import-conflict-invalid">
          <h4 className="import-conflict-invalid__title">Skipped items</h4>
          {invalid.map((item) => (
            <div key={`${item.kind}:${item.incoming_index}`} className="import-conflict-invalid__row">
              <span className="import-conflict-kind">{item.kind.toUpperCase()}</span>
              <span>{presetTitle(item.kind, item.incoming)}</span>
              <span className="import-conflict-invalid__reason">{item.reason}</span>
            </div>
          ))}
        </div>
      )}
      <div className="import-conflict-list">
        {conflicts.map((conflict) => {
          const key = conflictKey(conflict);
          return (
            <div key={key} className="import-conflict-card">
              <div className="import-conflict-kind">{conflict.kind.toUpperCase()}</div>
              <div className="import-conflict-columns">
                {(
                  [
                    ["Incoming", conflict.incoming],
                    ["Existing", conflict.existing],
                  ] as const
                ).map(([label, preset]) => (
                  <div key={label} className="import-conflict-column">
                    <div className="import-conflict-column__label">{label}</div>
                    <div className="import-conflict-column__title">{presetTitle(conflict.kind, preset)}</div>
                    {presetDetailLines(conflict.kind, preset).map((line) => (
                      <div key={line} className="import-conflict-column__detail">
                        {line}
                      </div>
                    ))}
                  </div>
                ))}
              </div>
              <div className="import-conflict-actions" role="radiogroup">
                {CHOICES.map(({ action, label }) => (
                  <label key={action} className="import-conflict-choice">
                    <input
                      type="radio"
                      name={`decision-${key}`}
                      value={action}
                      checked={actionOf(conflict) === action}
                      onChange={() => setDecisions((list) => chooseDecision(list, conflict, action))}
                    />
                    {label}
                  </label>
                ))}
              </div>
            </div>
          );
        })}
      </div>
      <div className="modal-actions">
        <button type="button" className="modal-button modal-button-secondary" onClick={onClose}>
          Cancel
        </button>
        <button type="button" className="modal-button modal-button-primary" onClick={() => onConfirm(decisions)}>
          Apply Import
        </button>
      </div>
    </Modal>
  );
}
