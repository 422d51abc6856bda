// The icon chooser of a roll lens: the page's lens icons in three columns.
import { Modal } from "../../../ui/dialogs/Modal";
import { LENS_ICONS, normalizeIconKey } from "../../../presets/presetIcons";

export interface LensIconPickerProps {
  current: string | undefined;
  onPick: (key: string) => void;
  onCancel: () => void;
}

export function LensIconPicker({ current, onPick, onCancel }: LensIconPickerProps) {
  const currentKey = normalizeIconKey(current, "lenses");
  return (
    <Modal isOpen onClose={onCancel} title="Select Lens Icon" className="filmstrip-icon-picker">
      <div id="filmstrip-icon-picker-modal">
        <div className="icon-picker-grid">
          {LENS_ICONS.map((icon) => (
            <button
              key={icon.key}
              type="button"
              className={`icon-picker-button${icon.key === currentKey ? " selected" : ""}`}
              aria-label={icon.name}
              onClick={() => onPick(`lenses/${icon.name}`)}
            >
              <img className="icon-picker-icon" src={icon.asset} alt="" />
            </button>
          ))}
        </div>
        <div className="filmstrip-icon-picker__actions">
          <button type="button" className="btn-cancel" onClick={onCancel}>
            Cancel
          </button>
        </div>
      </div>
    </Modal>
  );
}
