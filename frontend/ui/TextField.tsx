// One labelled text field: the label above its input. The wizard's steps draw the large label
// and say "(Optional)" after an optional one; the managers draw the small label, lighter when
// the field is optional, and write any note into the label themselves.
import type { CSSProperties, HTMLAttributes, ReactNode } from "react";

export interface TextFieldProps {
  /** The input's id, which the label points at. */
  id: string;
  label: ReactNode;
  optional?: boolean;
  placeholder: string;
  value: string;
  onChange: (value: string) => void;
  /** "large" for a wizard step's form, "small" (the default) for a manager's. */
  labelSize?: "large" | "small";
  /** The id of the field's box, where a style or a test needs it. */
  boxId?: string;
  /** The box's class; none where the grid around it places the field. */
  className?: string;
  style?: CSSProperties;
  type?: "text";
  inputMode?: HTMLAttributes<HTMLInputElement>["inputMode"];
  disabled?: boolean;
  /** Why the text cannot be taken, shown under the input (which is then marked invalid). */
  error?: string | null;
}

export function TextField({
  id,
  label,
  optional = false,
  placeholder,
  value,
  onChange,
  labelSize = "small",
  boxId,
  className,
  style,
  error,
  ...input
}: TextFieldProps) {
  const large = labelSize === "large";
  const labelClass = large ? "form-label" : "form-label-small";
  return (
    <div id={boxId} className={className} style={style}>
      <label className={optional ? `${labelClass}-optional` : labelClass} htmlFor={id}>
        {label}
        {large && optional && (
          <>
            {" "}
            <span>(Optional)</span>
          </>
        )}
      </label>
      <input
        id={id}
        className="form-input"
        {...input}
        placeholder={placeholder}
        value={value}
        aria-invalid={error ? true : undefined}
        aria-describedby={error ? `${id}-error` : undefined}
        onChange={(event) => onChange(event.target.value)}
      />
      {error && (
        <div id={`${id}-error`} className="form-field-error" role="alert">
          {error}
        </div>
      )}
    </div>
  );
}
