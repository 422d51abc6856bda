// The form panel of the single-lens mode: lens type switch, the seven fields, and the preset
// box while the form differs from what was loaded.
import { type LensForm, type LensType } from "../../lib/lensForm";
import { LensTypeSwitch } from "./LensTypeSwitch";

export interface SingleLensFormProps {
  form: LensForm;
  type: LensType;
  onField: (field: keyof LensForm, value: string) => void;
  /** Why a number field's text cannot be taken, shown at that field. */
  errors: Partial<Record<keyof LensForm, string>>;
  onType: (type: LensType) => void;
  showPresetBox: boolean;
  /** A stored preset is loaded and naming mode is off. */
  offerUpdate: boolean;
  snapshotLoaded: boolean;
  lensName: string;
  onLensName: (name: string) => void;
  onUpdatePreset: () => void;
  onSaveAsNew: () => void;
  onSavePreset: () => void;
  onCancelNaming: () => void;
}

interface Field {
  member: keyof LensForm;
  label: React.ReactNode;
  placeholder: string;
  number?: boolean;
  primeDisabled?: boolean;
}

const ROWS: { id: string; fields: Field[] }[] = [
  {
    id: "lens-form-row-1",
    fields: [
      { member: "manufacturer", label: "Manufacturer *", placeholder: "e.g., Sigma" },
      {
        member: "model",
        label: (
          <>
            Model <span className="lens-form__optional">(Optional)</span>
          </>
        ),
        placeholder: "e.g., 85mm f/1.4 DG DN Art",
      },
      { member: "lensSerial", label: "Serial (optional)", placeholder: "e.g., 51620342" },
    ],
  },
  {
    id: "lens-form-row-2",
    fields: [
      { member: "focalMin", label: "Min Focal Length (mm) *", placeholder: "e.g., 85", number: true },
      {
        member: "focalMax",
        label: "Max Focal Length (mm)",
        placeholder: "e.g., 24",
        number: true,
        primeDisabled: true,
      },
    ],
  },
  {
    id: "lens-form-row-3",
    fields: [
      { member: "apertureMax", label: "Max Aperture (f/) *", placeholder: "e.g., 1.4", number: true },
      {
        member: "apertureMin",
        label: (
          <>
            Min Aperture (f/) <small className="lens-form__optional">at longest focal length</small>
          </>
        ),
        placeholder: "e.g., 3.5",
        number: true,
        primeDisabled: true,
      },
    ],
  },
];

export function SingleLensForm(props: SingleLensFormProps) {
  const { form, type } = props;
  const zoom = type === "zoom";
  return (
    <div id="lenses-single-mode-container">
      <h2 className="lens-form__heading">Single Lens Details</h2>
      <div id="lens-type-toggle">
        <span className="lens-type-toggle__caption">Lens Type:</span>
        <LensTypeSwitch type={type} onType={props.onType} className="lens-type-switch" />
      </div>
      {ROWS.map((row) => (
        <div key={row.id} id={row.id} className="lens-form__row">
          {row.fields.map((field) => {
            const disabled = !!field.primeDisabled && !zoom;
            const inputId = `lens-form-${field.member}`;
            const error = props.errors[field.member];
            return (
              <div key={field.member} className={`lens-form__field${disabled ? " is-disabled" : ""}`}>
                <label htmlFor={inputId}>{field.label}</label>
                <input
                  id={inputId}
                  type="text"
                  inputMode={field.number ? "decimal" : undefined}
                  placeholder={field.placeholder}
                  value={form[field.member]}
                  disabled={disabled}
                  aria-invalid={error ? true : undefined}
                  aria-describedby={error ? `${inputId}-error` : undefined}
                  onChange={(event) => props.onField(field.member, event.target.value)}
                />
                {error && (
                  <div id={`${inputId}-error`} className="form-field-error" role="alert">
                    {error}
                  </div>
                )}
              </div>
            );
          })}
          {row.fields.length < 3 && <div className="lens-form__field lens-form__field--empty" />}
        </div>
      ))}
      {props.showPresetBox && (
        <div id="lens-preset-management">
          {props.offerUpdate ? (
            <>
              <button type="button" className="lens-preset__update" onClick={props.onUpdatePreset}>
                Update Lens Preset
              </button>
              <button type="button" className="lens-preset__save" onClick={props.onSaveAsNew}>
                Save as New Lens
              </button>
            </>
          ) : (
            <>
              <label htmlFor="lens-preset-name-input">Lens Name:</label>
              <input
                id="lens-preset-name-input"
                type="text"
                placeholder="Lens name"
                value={props.lensName}
                onChange={(event) => props.onLensName(event.target.value)}
              />
              <button type="button" className="lens-preset__save" onClick={props.onSavePreset}>
                Save Lens
              </button>
              {props.snapshotLoaded && (
                <button type="button" className="lens-preset__cancel" onClick={props.onCancelNaming}>
                  Cancel
                </button>
              )}
            </>
          )}
        </div>
      )}
    </div>
  );
}
