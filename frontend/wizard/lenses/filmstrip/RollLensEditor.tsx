// The lens form of the roll lens panel: type switch, maker, model, focal range, apertures and
// serial, the save-to-library area and the submit button.
import { lensNumberRefusals, type LensNumberField, type LensType } from "../../../lib/lensForm";
import { canSubmitRollForm, type RollLensForm } from "./rollLensForm";
import { LensTypeSwitch } from "../LensTypeSwitch";

export type SaveArea = "hidden" | "update" | "name";

export interface RollLensEditorProps {
  form: RollLensForm;
  type: LensType;
  editing: boolean;
  saveArea: SaveArea;
  lensNameText: string;
  saving: boolean;
  onField: (field: keyof RollLensForm, value: string) => void;
  onType: (type: LensType) => void;
  onLensNameText: (text: string) => void;
  onUpdatePreset: () => void;
  onSaveAsNew: () => void;
  onSavePreset: () => void;
  onSubmit: () => void;
  onCancel: () => void;
}

const HELP = {
  focal: {
    zoom: "Enter both ends of the zoom range, for example 70 and 210.",
    prime: "Prime lenses use one focal length. Switch Type to Zoom for a range.",
  },
  aperture: {
    zoom: "Max is the widest aperture (smallest f-number) at the short end. Min is the widest aperture at the long end, for example 4 and 5.6. Leave Min empty for a constant-aperture zoom.",
    prime: "The widest aperture, for example 1.8.",
  },
} as const;

function Help({ text }: { text: string }) {
  return (
    <span className="filmstrip-form__help" title={text} aria-label={text} role="img">
      i
    </span>
  );
}

export function RollLensEditor(props: RollLensEditorProps) {
  const { form, type, editing, saveArea, lensNameText, saving, onField } = props;
  const zoom = type === "zoom";
  // A number field keeps what was typed; what the rule refuses is said under its pair.
  const refusals = lensNumberRefusals(form);
  const errorId = (field: keyof RollLensForm) => `filmstrip-${field}-error`;
  const refused = (field: keyof RollLensForm) => refusals[field as LensNumberField];
  const pairError = (first: LensNumberField, second: LensNumberField) =>
    [first, second]
      .filter((field) => refusals[field])
      .map((field) => (
        <div key={field} id={errorId(field)} className="form-field-error" role="alert">
          {refusals[field]}
        </div>
      ));
  const text = (
    field: keyof RollLensForm,
    placeholder: string,
    options: { number?: boolean; disabled?: boolean; label?: string } = {},
  ) => (
    <input
      type="text"
      className="filmstrip-form__input"
      inputMode={options.number ? "decimal" : undefined}
      placeholder={placeholder}
      aria-label={options.label ?? placeholder}
      value={form[field]}
      disabled={options.disabled}
      aria-invalid={refused(field) ? true : undefined}
      aria-describedby={refused(field) ? errorId(field) : undefined}
      onChange={(event) => onField(field, event.target.value)}
    />
  );
  return (
    <div id="filmstrip-add-lens-form">
      <div className="filmstrip-form__fields">
        <div id="filmstrip-lens-type-toggle">
          <span>Type:</span>
          <LensTypeSwitch type={type} onType={props.onType} className="filmstrip-switch" />
        </div>
        <label className="filmstrip-form__label">Manufacturer *</label>
        {text("manufacturer", "e.g. Minolta", { label: "Manufacturer" })}
        <label className="filmstrip-form__label">Model (optional)</label>
        {text("model", "e.g. AF 28mm", { label: "Model" })}
        <label className="filmstrip-form__label">
          Focal length (mm) <Help text={HELP.focal[type]} />
        </label>
        <div className="filmstrip-form__pair">
          {text("focalMin", zoom ? "Min *" : "Focal *", { number: true, label: "Focal length" })}
          {text("focalMax", "Max", { number: true, disabled: !zoom, label: "Longest focal length" })}
        </div>
        {pairError("focalMin", "focalMax")}
        <label className="filmstrip-form__label">
          Aperture (f/) <Help text={HELP.aperture[type]} />
        </label>
        <div className="filmstrip-form__pair">
          {text("apertureMax", "Max *", { number: true, label: "Widest aperture" })}
          {text("apertureMin", "Min", { number: true, disabled: !zoom, label: "Aperture at the long end" })}
        </div>
        {pairError("apertureMax", "apertureMin")}
        <label className="filmstrip-form__label">Serial (optional)</label>
        {text("lensSerial", "e.g. 51620342", { label: "Serial" })}
        {saveArea !== "hidden" && (
          <div id="filmstrip-preset-save-option">
            {saveArea === "update" ? (
              <>
                <button
                  type="button"
                  className="filmstrip-form__preset-update"
                  disabled={saving}
                  onClick={props.onUpdatePreset}
                >
                  Update Lens Preset
                </button>
                <button type="button" className="filmstrip-form__preset-new" onClick={props.onSaveAsNew}>
                  Save as New Lens
                </button>
              </>
            ) : (
              <>
                <label className="filmstrip-form__label" htmlFor="filmstrip-preset-name-input">
                  Lens Name:
                </label>
                <input
                  id="filmstrip-preset-name-input"
                  type="text"
                  className="filmstrip-form__input"
                  placeholder="Lens name"
                  value={lensNameText}
                  onChange={(event) => props.onLensNameText(event.target.value)}
                />
                <button
                  type="button"
                  className="filmstrip-form__preset-new"
                  disabled={saving}
                  onClick={props.onSavePreset}
                >
                  Save Lens
                </button>
              </>
            )}
          </div>
        )}
      </div>
      <div id="filmstrip-form-action-buttons">
        <button
          type="button"
          id="filmstrip-add-update-lens-submit"
          disabled={!canSubmitRollForm(form)}
          onClick={props.onSubmit}
        >
          {editing ? "Update" : "Add"}
        </button>
        <button type="button" id="filmstrip-form-cancel-button" onClick={props.onCancel}>
          Cancel
        </button>
      </div>
    </div>
  );
}
