// Configuration Management: putting the built-in film types, formats and frame sizes back.
import { useState } from "react";
import { presetBackend } from "../../presets/backend";
import { resetCustomConfig } from "../../presets/configStore";
import { useShell } from "../../ui/ShellContext";
import { useSettings } from "../SettingsContext";
import { useViewState } from "../viewState";

export const RESTORED_TEXT = "Default settings restored successfully!";
export const RESTORE_FAILED_TEXT = "Failed to restore default settings.";

export function ConfigurationCard() {
  const { platform, log } = useShell();
  const { reloadConfig } = useSettings();
  // The reload rebuilds this card; the outcome must outlive it.
  const [restoring, setRestoring] = useViewState("defaults:restoring", false);
  const [outcome, setOutcome] = useViewState("defaults:outcome", "");
  const [confirming, setConfirming] = useState(false);

  const restore = async () => {
    setRestoring(true);
    setConfirming(false);
    try {
      await resetCustomConfig(presetBackend(platform, log));
      await reloadConfig();
      setOutcome(RESTORED_TEXT);
    } catch (error) {
      log.reportError("Configuration", "Failed to restore defaults:", error);
      setOutcome(RESTORE_FAILED_TEXT);
    } finally {
      setRestoring(false);
    }
  };

  const succeeded = outcome.includes("successfully");
  return (
    <section id="settings-configuration" className="settings-card">
      <h3 className="settings-card__title">Configuration Management</h3>
      <p className="settings-card__text">Manage custom film types, formats, and camera frame sizes</p>
      <button
        type="button"
        className="settings-restore-defaults"
        disabled={restoring}
        onClick={() => {
          if (!restoring) setConfirming(true);
        }}
      >
        {restoring ? "Restoring..." : "Restore Default Settings"}
      </button>
      {confirming && (
        <div className="settings-layer" role="dialog" aria-modal="true" aria-label="Restore Default Settings">
          <div className="settings-layer__box">
            <h3 className="settings-layer__title">Restore Default Settings</h3>
            <p>Are you sure you want to restore default settings? This will overwrite all custom configurations.</p>
            <div className="settings-layer__buttons">
              <button type="button" className="settings-layer__cancel" onClick={() => setConfirming(false)}>
                Cancel
              </button>
              <button type="button" className="settings-layer__danger" onClick={() => void restore()}>
                Restore
              </button>
            </div>
          </div>
        </div>
      )}
      {outcome && (
        <div className="settings-layer" role="dialog" aria-modal="true" aria-label={succeeded ? "Success" : "Error"}>
          <div className="settings-layer__box">
            <h3
              className={`settings-layer__title ${succeeded ? "settings-layer__title--success" : "settings-layer__title--error"}`}
            >
              {succeeded ? "Success" : "Error"}
            </h3>
            <p>{outcome}</p>
            <div className="settings-layer__buttons">
              <button type="button" className="settings-layer__ok" onClick={() => setOutcome("")}>
                OK
              </button>
            </div>
          </div>
        </div>
      )}
    </section>
  );
}
