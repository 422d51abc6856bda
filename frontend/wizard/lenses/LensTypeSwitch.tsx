// The Prime | Zoom switch of both lens forms: the step's single-lens form and the roll panel's.
import type { LensType } from "../../lib/lensForm";

export interface LensTypeSwitchProps {
  type: LensType;
  onType: (type: LensType) => void;
  /** The form's own class of the switch; its track's is this with "__track". */
  className: string;
}

/** "Prime", a checkbox "Zoom lens" drawn as a switch, "Zoom"; the current type's word marked. */
export function LensTypeSwitch({ type, onType, className }: LensTypeSwitchProps) {
  const zoom = type === "zoom";
  return (
    <>
      <span className={!zoom ? "is-current" : undefined}>Prime</span>
      <label className={className}>
        <input
          type="checkbox"
          aria-label="Zoom lens"
          checked={zoom}
          onChange={(event) => onType(event.target.checked ? "zoom" : "prime")}
        />
        <span className={`${className}__track`} />
      </label>
      <span className={zoom ? "is-current" : undefined}>Zoom</span>
    </>
  );
}
