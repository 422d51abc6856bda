// The rows of a settings list of options: the built-in ones marked "Default", and the user's
// own, each editable in place (value and label) and removable. The tab gives its class prefix,
// so each list keeps its own look.
import type { ReactNode } from "react";
import { ColourButton, type ButtonColour } from "./ColourButton";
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
      <ColourButton family={`${prefix}-button`} colour="green" onClick={onAdd}>
        {action}
      </ColourButton>
    </div>
  );
}

/** A row edited in place: the value it was stored under and its fields as typed so far. */
export interface OptionEdit extends Option {
  oldValue: string;
}

export interface CustomOptionRowsProps<E extends OptionEdit> {
  look: OptionRowsLook;
  options: readonly Option[];
  /** The edit of a row of this list, or null. */
  editing: E | null;
  /** A change merges into `editing`; Cancel sets null. */
  setEditing: (next: E | null) => void;
  onSave: (current: E) => void;
  /** Starts the edit of a row; the tab adds which of its lists holds it. */
  onEdit: (edit: OptionEdit) => void;
  onRemove: (option: Option) => void;
}

export function CustomOptionRows<E extends OptionEdit>({
  look,
  options,
  editing,
  setEditing,
  onSave,
  onEdit,
  onRemove,
}: CustomOptionRowsProps<E>) {
  const { prefix } = look;
  // A value stored twice by another writer: the edit, like the save, concerns the first.
  const editedIndex = editing ? options.findIndex((option) => option.value === editing.oldValue) : -1;
  const button = (colour: ButtonColour, text: string, onClick: () => void): ReactNode => (
    <ColourButton family={`${prefix}-button`} colour={colour} onClick={onClick}>
      {text}
    </ColourButton>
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
              {button("violet", "Edit", () =>
                onEdit({ oldValue: option.value, value: option.value, label: option.label }),
              )}
              {button("red", "Remove", () => onRemove(option))}
            </span>
          </li>
        ),
      )}
    </ul>
  );
}
