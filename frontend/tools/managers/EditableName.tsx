// A preset's name that turns into a text field when pressed. Enter or leaving the field
// ends renaming; Escape drops the typed name.
import { useEffect, useRef } from "react";
import { pressableProps } from "../../ui/pressableProps";

export interface EditableNameProps {
  /** The name shown while not renaming. */
  shown: string;
  /** What the field starts with: the typed name, else the composed one. */
  value: string;
  renaming: boolean;
  onStart: () => void;
  onChange: (text: string) => void;
  onEnd: () => void;
  onEscape: () => void;
  titleClass?: string;
  inputClass?: string;
}

export function EditableName(props: EditableNameProps) {
  const { shown, value, renaming, onStart, onChange, onEnd, onEscape } = props;
  const input = useRef<HTMLInputElement>(null);
  useEffect(() => {
    if (renaming) input.current?.focus();
  }, [renaming]);

  if (!renaming) {
    return (
      <div className={props.titleClass ?? "editable-title"} title="Click to rename preset" {...pressableProps(onStart)}>
        {shown}
      </div>
    );
  }
  return (
    <input
      ref={input}
      type="text"
      className={props.inputClass ?? "preset-name-input"}
      aria-label="Preset name"
      value={value}
      onChange={(event) => onChange(event.target.value)}
      // The press stays in the field, so a selected card stays selected.
      onMouseDown={(event) => event.stopPropagation()}
      onBlur={onEnd}
      onKeyDown={(event) => {
        if (event.key === "Enter") onEnd();
        else if (event.key === "Escape") onEscape();
      }}
    />
  );
}
