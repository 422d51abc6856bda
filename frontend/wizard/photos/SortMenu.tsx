// "Arrange by:" and its drop-down of sort modes; "Custom Order" is listed only while the
// user's own order is in force. A press anywhere outside, or Escape, closes the menu.
import { useEffect, useRef } from "react";
import { SORT_MODES, sortModeLabel, type SortMode } from "./photoList";

export interface SortMenuProps {
  mode: SortMode;
  customOrder: boolean;
  open: boolean;
  onToggle: () => void;
  onClose: () => void;
  onChoose: (mode: SortMode) => void;
}

export function SortMenu({ mode, customOrder, open, onToggle, onClose, onChoose }: SortMenuProps) {
  const box = useRef<HTMLDivElement>(null);

  useEffect(() => {
    if (!open) return;
    const onPress = (event: MouseEvent) => {
      if (box.current && !box.current.contains(event.target as Node)) onClose();
    };
    const onKey = (event: KeyboardEvent) => {
      if (event.key === "Escape") onClose();
    };
    document.addEventListener("mousedown", onPress);
    document.addEventListener("keydown", onKey);
    return () => {
      document.removeEventListener("mousedown", onPress);
      document.removeEventListener("keydown", onKey);
    };
  }, [open, onClose]);

  const modes = SORT_MODES.filter((m) => m.key !== "custom" || customOrder);
  return (
    <div className="photo-selection-sort-section">
      <span className="photo-selection-sort-label">Arrange by:</span>
      <div className="photo-selection-sort-dropdown" ref={box}>
        <button
          type="button"
          id="photo-selection-sort-button"
          className="photo-selection-sort-dropdown__button"
          aria-haspopup="listbox"
          aria-expanded={open}
          onClick={onToggle}
        >
          <span>{sortModeLabel(mode)}</span>
          <span
            className={`photo-selection-sort-dropdown__chevron${open ? " photo-selection-sort-dropdown__chevron--open" : ""}`}
            aria-hidden="true"
          />
        </button>
        {open && (
          <ul className="photo-selection-sort-dropdown__menu" role="listbox" aria-label="Arrange by">
            {modes.map((m) => (
              <li
                key={m.key}
                role="option"
                aria-selected={m.key === mode}
                className={`photo-selection-sort-dropdown__option${m.key === mode ? " selected" : ""}`}
                onClick={() => onChoose(m.key)}
              >
                {m.label}
              </li>
            ))}
          </ul>
        )}
      </div>
    </div>
  );
}
