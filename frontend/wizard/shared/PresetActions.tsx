// The preset actions under the film and camera forms once the form differs from what was
// loaded: update the loaded preset or save as a new one; or, while naming, the name field with
// its save button (and Cancel where a loaded preset can be returned to).
export interface PresetActionsProps {
  id: string;
  /** "Camera" or "Film": the word of the buttons and of the name's label. */
  noun: string;
  /** The loaded preset may be updated: the two buttons instead of the name field. */
  offerUpdate: boolean;
  /** Whether the name row keeps its label, field and button on one line. */
  keepNameRow?: boolean;
  busy?: boolean;
  onUpdate: () => void;
  onStartSaveAsNew: () => void;
  nameInputId: string;
  name: string;
  onName: (name: string) => void;
  saveLabel: string;
  saveDisabled: boolean;
  onSave: () => void;
  /** Shown while naming when there is a loaded preset to return to. */
  onCancel?: () => void;
}

export function PresetActions({
  id,
  noun,
  offerUpdate,
  keepNameRow = false,
  busy = false,
  onUpdate,
  onStartSaveAsNew,
  nameInputId,
  name,
  onName,
  saveLabel,
  saveDisabled,
  onSave,
  onCancel,
}: PresetActionsProps) {
  const named = keepNameRow && !offerUpdate ? " wizard-preset-actions--named" : "";
  return (
    <div id={id} className={`wizard-preset-actions${named}`}>
      {offerUpdate ? (
        <>
          <button
            type="button"
            className="wizard-preset-button wizard-preset-button--update"
            disabled={busy}
            onClick={onUpdate}
          >
            Update {noun} Preset
          </button>
          <button type="button" className="wizard-preset-button wizard-preset-button--new" onClick={onStartSaveAsNew}>
            Save as New {noun}
          </button>
        </>
      ) : (
        <>
          <label className="wizard-preset-actions__label" htmlFor={nameInputId}>
            {noun} Name:
          </label>
          <input
            id={nameInputId}
            className="form-input wizard-preset-actions__name"
            type="text"
            placeholder={`${noun} name`}
            value={name}
            onChange={(event) => onName(event.target.value)}
          />
          <button
            type="button"
            className="wizard-preset-button wizard-preset-button--new"
            disabled={saveDisabled}
            onClick={onSave}
          >
            {saveLabel}
          </button>
          {onCancel && (
            <button type="button" className="wizard-preset-button wizard-preset-button--cancel" onClick={onCancel}>
              Cancel
            </button>
          )}
        </>
      )}
    </div>
  );
}
