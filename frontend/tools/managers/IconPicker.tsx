// The icon chooser of the film and lens managers: an overlay over the whole window with the
// page's icons of one kind in three columns.
import type { PresetIcon } from "../../presets/presetIcons";
import type { OwnIcons } from "../../presets/presetKinds";
import { WindowLayer } from "../../ui/dialogs/WindowLayer";

export interface IconPickerProps {
  /** The kind's own icons: the picker's title and its drawings. */
  ownIcons: Pick<OwnIcons, "pickerTitle" | "choices">;
  onPick: (icon: PresetIcon) => void;
  onCancel: () => void;
}

export function IconPicker({ ownIcons, onPick, onCancel }: IconPickerProps) {
  const { pickerTitle: title, choices: icons } = ownIcons;
  return (
    <WindowLayer>
      <div
        // A dialog overlay: presses in it leave the card selection alone.
        className="modal-overlay manager-icon-picker"
        onClick={(event) => {
          if (event.target === event.currentTarget) onCancel();
        }}
      >
        <div className="manager-icon-picker__panel" role="dialog" aria-modal="true" aria-label={title}>
          <h3 className="icon-picker-title">{title}</h3>
          <div className="icon-picker-grid">
            {icons.map((icon) => (
              <button
                key={icon.key}
                type="button"
                className="icon-picker-button"
                aria-label={icon.name}
                onClick={() => onPick(icon)}
              >
                <img className="icon-picker-icon" src={icon.asset} alt={icon.name} />
              </button>
            ))}
          </div>
          <button type="button" className="manager-icon-picker__cancel" onClick={onCancel}>
            Cancel
          </button>
        </div>
      </div>
    </WindowLayer>
  );
}
