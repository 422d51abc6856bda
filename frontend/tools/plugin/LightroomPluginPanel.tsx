// "Lightroom Plugin": whether the plug-in for Lightroom Classic is installed and which version,
// installing it from the download service, checking again, and uninstalling after a question.
import { useCallback, useEffect, useState } from "react";
import { errorText } from "../../bridge/platform";
import { ConfirmModal } from "../../ui/dialogs/Modal";
import { useShell } from "../../ui/ShellContext";
import type { ShowAlert } from "../../ui/dialogs/alerts";
import { ToolIcons } from "../../ui/toolIcons";
import "./LightroomPluginPanel.css";

export interface LightroomPluginPanelProps {
  onShowAlert: ShowAlert;
}

export function LightroomPluginPanel({ onShowAlert }: LightroomPluginPanelProps) {
  const { platform, log } = useShell();
  const [installing, setInstalling] = useState(false);
  const [installed, setInstalled] = useState(false);
  const [version, setVersion] = useState<string | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [confirming, setConfirming] = useState(false);

  const checkStatus = useCallback(async () => {
    try {
      const present = await platform.invoke("is_lightroom_plugin_installed", {});
      setInstalled(present);
      if (present) setVersion(await platform.invoke("get_installed_plugin_version", {}));
    } catch (failure) {
      log.reportError("LightroomPlugin", "Failed to check plugin status:", failure);
    }
  }, [platform, log]);

  useEffect(() => {
    void checkStatus();
  }, [checkStatus]);

  const install = async () => {
    setInstalling(true);
    setError(null);
    try {
      await platform.invoke("install_lightroom_plugin", {});
      setInstalled(true);
      await checkStatus();
    } catch (failure) {
      setError(errorText(failure));
    } finally {
      setInstalling(false);
    }
  };

  const uninstall = async () => {
    setConfirming(false);
    try {
      await platform.invoke("uninstall_lightroom_plugin", {});
      setInstalled(false);
      setVersion(null);
      onShowAlert("Lightroom Plugin uninstalled successfully!", "success");
    } catch (failure) {
      const text = errorText(failure);
      setError(text);
      onShowAlert(`Failed to uninstall plugin: ${text}`, "error");
    }
  };

  return (
    <div id="lightroom-plugin-panel" className="lightroom-plugin-panel">
      <div className="content-header">
        <img src={ToolIcons.lrcPlugin} alt="" className="icon-large" />
        <div>
          <h2 className="section-title">Lightroom Plugin</h2>
          <p className="section-subtitle">Install and manage the GrainLedger plugin for Adobe Lightroom Classic.</p>
        </div>
      </div>
      <div className="plugin-info-card">
        <h3 className="status-title">Status</h3>
        <div className={`status-display ${installed ? "installed" : "not-installed"}`}>
          <span className="status-icon">{installed ? "✓" : "○"}</span>
          <div>
            <div className={installed ? "status-installed" : "status-not-installed"}>
              {installed ? "Plugin Installed" : "Plugin Not Installed"}
            </div>
            {version && <div className="status-sublabel">Version: {version}</div>}
          </div>
        </div>
        {!installed && (
          <>
            <p className="plugin-info-text">
              The Lightroom Plugin allows you to tag your film photography with camera, lens, and film metadata directly
              within Adobe Lightroom Classic.
            </p>
            <div className="plugin-info-label">Installation Location:</div>
            <code className="code-block">~/Library/Application Support/Adobe/Lightroom/Modules</code>
          </>
        )}
        <div className="status-buttons">
          {installed ? (
            <>
              <button type="button" className="btn-secondary-outline" onClick={() => void checkStatus()}>
                Check Status
              </button>
              <button type="button" className="btn-danger-outline" onClick={() => setConfirming(true)}>
                Uninstall Plugin
              </button>
            </>
          ) : (
            <button type="button" className="btn-install" disabled={installing} onClick={() => void install()}>
              {installing ? "Installing..." : "Install Lightroom Plugin"}
            </button>
          )}
        </div>
        {error && (
          <div className="error-message" role="alert">
            <strong>Error:</strong> {error}
          </div>
        )}
        {installed && !error && (
          <div className="success-message">
            <div className="success-title">✓ Plugin Installed Successfully!</div>
            <p>
              Please restart Adobe Lightroom Classic to load the GrainLedger plugin. You&apos;ll find it under:{" "}
              <strong className="success-highlight">Library → Plugin Extras → 📸 Update Selected Photos</strong>
            </p>
          </div>
        )}
      </div>
      <ConfirmModal
        isOpen={confirming}
        onClose={() => setConfirming(false)}
        onConfirm={() => void uninstall()}
        title="Uninstall Lightroom Plugin"
        message="Are you sure you want to uninstall the Lightroom Plugin?"
        confirmText="Uninstall"
        cancelText="Cancel"
        confirmButtonStyle="danger"
      />
    </div>
  );
}
