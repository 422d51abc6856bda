// The settings overlay; its content is the settings view.
import type { ReactNode } from "react";
import { icons } from "../ui/icons";

export function SettingsModal({ onClose, children }: { onClose: () => void; children: ReactNode }) {
  return (
    <div
      id="settings-modal-overlay"
      onClick={(event) => {
        if (event.target === event.currentTarget) onClose();
      }}
    >
      <div id="settings-modal-container" onClick={(event) => event.stopPropagation()}>
        <div id="settings-modal-header">
          <img src={icons.settings} alt="" className="settings-modal-icon" />
          <h2 className="settings-modal-title">Settings</h2>
          <button type="button" id="settings-modal-close-button" onClick={onClose} aria-label="Close">
            ✕
          </button>
        </div>
        <div id="settings-modal-content">{children}</div>
      </div>
    </div>
  );
}
