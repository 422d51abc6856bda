// The rows of a settings list of options: the built-in ones marked "Default", and the user's
// own, each editable in place (value and label) and removable. The tab gives its class prefix,
// so each list keeps its own look.
import type { ReactNode } from "react";
import "./OptionRows.css";

export interface Option {
  value: string;
  label: string;
}

export interface OptionRowsLook {
  /** The class prefix of the list, its rows and its buttons, e.g. "settings-film". */
  prefix: string;
  /** The classes of the value and the label field of the row being edited. */
  valueInput: string;
  labelInput: string;
}

export function DefaultOptionRows({ look, options }: { look: OptionRowsLook; options: readonly Option[] }) {
  const { prefix } = look;
  return (
    <ul className={`${prefix}-list`}>
      {options.map((option) => (
        <li key={option.value} className={`${prefix}-row`}>
          <span className={`${prefix}-row__label`}>{option.label}</span>
          <span className={`${prefix}-row__default`}>Default</span>
        </li>
      ))}
    </ul>
  );
}

export interface AddOptionRowProps {
  prefix: string;
  /** The classes of the entry field. */
  inputClassName: string;
  placeholder: string;
  /** The button's text. */
  action: string;
  entry: string;
  onEntry: (text: string) => void;
  onAdd: () => void;
}

/** The field for a new option's label and the button that adds it. */
export function AddOptionRow({
  prefix,
  inputClassName,
  placeholder,
  action,
  entry,
  onEntry,
  onAdd,
}: AddOptionRowProps) {
  return (
    <div className={`${prefix}-add`}>
      <input
        type="text"
        className={inputClassName}
        placeholder={placeholder}
        value={entry}
        onChange={(event) => onEntry(event.target.value)}
      />
      <button type="button" className={`${prefix}-button ${prefix}-button--green`} onClick={onAdd}>
        {action}
      </button>
    </div>
  );
}

export interface CustomOptionRowsProps<E extends Option> {
  look: OptionRowsLook;
  options: readonly Option[];
  /** The row shown as the edit fields, or -1. */
  editedIndex: number;
  /** The row being edited: its fields as typed so far. */
  editing: E | null;
  /** A change merges into `editing`; Cancel sets null. */
  setEditing: (next: E | null) => void;
  onSave: (current: E) => void;
  onEdit: (option: Option) => void;
  onRemove: (option: Option) => void;
}

export function CustomOptionRows<E extends Option>({
  look,
  options,
  editedIndex,
  editing,
  setEditing,
  onSave,
  onEdit,
  onRemove,
}: CustomOptionRowsProps<E>) {
  const { prefix } = look;
  const button = (colour: string, text: string, onClick: () => void): ReactNode => (
    <button type="button" className={`${prefix}-button ${prefix}-button--${colour}`} onClick={onClick}>
      {text}
    </button>
  );
  const field = (fields: E, key: keyof Option, className: string, placeholder: string): ReactNode => (
    <input
      type="text"
      className={className}
      placeholder={placeholder}
      value={fields[key]}
      onChange={(event) => setEditing({ ...fields, [key]: event.target.value })}
    />
  );
  return (
    <ul className={`${prefix}-list`}>
      {options.map((option, index) =>
        index === editedIndex && editing ? (
          <li key={`${index}:${option.value}`} className={`${prefix}-row ${prefix}-row--editing`}>
            {field(editing, "value", look.valueInput, "Value")}
            {field(editing, "label", look.labelInput, "Label")}
            {button("green", "Save", () => onSave(editing))}
            {button("grey", "Cancel", () => setEditing(null))}
          </li>
        ) : (
          <li key={`${index}:${option.value}`} className={`${prefix}-row`}>
            <span className={`${prefix}-row__label`}>{option.label}</span>
            <span className={`${prefix}-row__actions`}>
              {button("violet", "Edit", () => onEdit(option))}
              {button("red", "Remove", () => onRemove(option))}
            </span>
          </li>
        ),
      )}
    </ul>
  );
}
