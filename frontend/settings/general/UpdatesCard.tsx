// The Updates card: the update channel, a check on demand, the installed version, the last
// check and a skipped version.
import { useState } from "react";
import { errorText } from "../../bridge/platform";
import type { UpdateCheckResult, UpdatePrefs } from "../../bridge/records";
import { openLink } from "../../ui/openLink";
import { useShell } from "../../ui/ShellContext";
import { useSettings } from "../SettingsContext";
import { APP_VERSION_KEY, UPDATE_PREFS_KEY, useViewState } from "../viewState";

const COMPONENT = "Updates";

/** A stored RFC 3339 time as the user's local date and time. */
function localDateTime(iso: string): string {
  const date = new Date(iso);
  return Number.isNaN(date.getTime()) ? iso : date.toLocaleString();
}

export function UpdatesCard() {
  const { platform, log } = useShell();
  const { showAlert } = useSettings();
  // Read by the view when it opens.
  const [version] = useViewState(APP_VERSION_KEY, "");
  const [prefs, setPrefs] = useViewState<UpdatePrefs | null>(UPDATE_PREFS_KEY, null);
  const [result, setResult] = useViewState<UpdateCheckResult | null>("updates:result", null);
  const [checking, setChecking] = useState(false);

  const changeChannel = async (channel: string) => {
    try {
      setPrefs(await platform.invoke("set_update_channel", { channel }));
      setResult(null);
    } catch (error) {
      log.reportError(COMPONENT, "Failed to change update channel:", error);
      showAlert(`Failed to change update channel: ${errorText(error)}`, "error");
    }
  };

  const check = async () => {
    setChecking(true);
    try {
      setResult(await platform.invoke("check_for_updates", { force: true }));
      setPrefs(await platform.invoke("get_update_prefs", {}));
    } catch (error) {
      log.reportError(COMPONENT, "Update check failed:", error);
      showAlert(`Update check failed: ${errorText(error)}`, "error");
    } finally {
      setChecking(false);
    }
  };

  const stopSkipping = async () => {
    try {
      setPrefs(await platform.invoke("clear_skipped_update", {}));
    } catch (error) {
      log.reportError(COMPONENT, "Failed to clear skipped version:", error);
    }
  };

  const latest = result?.latest;
  return (
    <section id="settings-updates" className="settings-card settings-card--updates">
      <div className="settings-updates__heading">
        <h3 className="settings-card__title">Updates</h3>
        <div className="settings-updates__controls">
          <label className="settings-updates__channel-label" htmlFor="settings-update-channel">
            Channel
          </label>
          <select
            id="settings-update-channel"
            className="settings-select"
            value={prefs?.channel === "beta" ? "beta" : "stable"}
            onChange={(event) => void changeChannel(event.target.value)}
          >
            <option value="stable">Stable</option>
            <option value="beta">Beta (early builds)</option>
          </select>
          <button type="button" className="settings-updates__check" disabled={checking} onClick={() => void check()}>
            {checking ? "Checking..." : "Check for updates"}
          </button>
        </div>
      </div>
      <p className="settings-updates__line">Installed version: {version || "…"}</p>
      <p className="settings-updates__line">
        Last checked: {prefs?.last_checked ? localDateTime(prefs.last_checked) : "Not yet"}
      </p>
      {result &&
        (result.success && result.update_available && latest ? (
          <div className="settings-updates__available">
            <p>
              <strong>Version {latest.version} is available.</strong> Downloads are on the website, or use the notice at
              the top of the app.
            </p>
            <button
              type="button"
              className="settings-updates__downloads"
              onClick={() => openLink(platform, result.downloads_url)}
            >
              Open downloads page
            </button>
          </div>
        ) : result.success && !result.update_available ? (
          <p className="settings-updates__latest">You are on the latest {result.channel} release.</p>
        ) : !result.success ? (
          <p className="settings-updates__error">
            Could not reach the update server{result.error ? `: ${result.error}` : "."}
          </p>
        ) : null)}
      {prefs?.skipped_version && (
        <p className="settings-updates__line">
          Skipping version {prefs.skipped_version}.{" "}
          <button type="button" className="settings-link-button" onClick={() => void stopSkipping()}>
            Stop skipping
          </button>
        </p>
      )}
      <p className="settings-updates__note">
        GrainLedger checks for updates when it starts. Updates are never installed automatically: you download when you
        like and run the installer when it suits you.
      </p>
    </section>
  );
}
