// Diagnostics: the debug-log switch and text, a debug report, facts about this page and its
// configuration, ExifTool with its installer, and the preview cache.
import { useContext, useState } from "react";
import { errorText } from "../../bridge/platform";
import type { PreviewCacheInfo } from "../../bridge/records";
import { ConfirmModal } from "../../shell/dialogs/Modal";
import { ExternalLink } from "../../shell/ExternalLink";
import { icons } from "../../shell/icons";
import { formatBytes } from "../../shell/previews/formatBytes";
import { clearPreviewCache } from "../../shell/previews/previewsClient";
import { useShell } from "../../shell/ShellContext";
import { useSettings } from "../SettingsContext";
import { APP_VERSION_KEY, useViewState, ViewStateContext } from "../viewState";
import {
  clearedMessage,
  DEBUG_ON_KEY,
  EXIFTOOL_KEY,
  NO_EXIFTOOL_STATE,
  PREVIEW_CACHE_KEY,
  readDebugState,
  readExifToolState,
  readPreviewCache,
  type ExifToolState,
} from "./diagnosticsState";
import "./DiagnosticsTab.css";

const EXIFTOOL_HOME = "https://exiftool.org";

const STATUS_COLOURS: Record<string, string> = {
  Available: "#27ae60",
  "Not installed": "#e74c3c",
};

export function DiagnosticsTab() {
  const { platform, log } = useShell();
  const { config, frameSizes, showAlert } = useSettings();
  const view = useContext(ViewStateContext)!;
  const [debugOn] = useViewState(DEBUG_ON_KEY, false);
  const [logText, setLogText] = useViewState("diagnostics:log-text", "");
  const [description, setDescription] = useViewState("diagnostics:description", "");
  const [exiftool, setExifTool] = useViewState<ExifToolState>(EXIFTOOL_KEY, NO_EXIFTOOL_STATE);
  const [cache] = useViewState<PreviewCacheInfo | null>(PREVIEW_CACHE_KEY, null);
  const [version] = useViewState(APP_VERSION_KEY, "");
  const [generating, setGenerating] = useViewState("diagnostics:generating", false);
  const [installing, setInstalling] = useViewState("diagnostics:installing", false);
  const [clearing, setClearing] = useViewState("diagnostics:clearing", false);
  const [confirmingClear, setConfirmingClear] = useState(false);

  const toggleDebug = async () => {
    try {
      await platform.invoke(debugOn ? "disable_debug_logging" : "enable_debug_logging", {});
      view.set(DEBUG_ON_KEY, !debugOn);
    } catch (error) {
      console.error("Failed to toggle debug mode:", error);
    }
    await readDebugState(platform, view);
  };

  const refreshLog = async () => {
    try {
      setLogText(await platform.invoke("get_debug_logs", {}));
    } catch (error) {
      console.error("Failed to load debug logs:", error);
    }
  };

  const clearLog = async () => {
    await log.clearDebugLogsWithMessage("Cleared by user from Settings");
    setLogText("");
    await refreshLog();
    showAlert("Debug logs cleared successfully!", "success");
    setConfirmingClear(false);
  };

  const generateReport = async () => {
    if (!description.trim()) {
      showAlert("Please enter a description of the issue", "warning");
      return;
    }
    setGenerating(true);
    try {
      const path = await platform.invoke("generate_debug_report", { userDescription: description });
      showAlert(`Debug report generated successfully at: ${path}`, "success");
      setDescription("");
    } catch (error) {
      console.error("Failed to generate debug report:", error);
      showAlert("Failed to generate debug report.", "error");
    } finally {
      setGenerating(false);
    }
  };

  const refreshExifTool = async () => setExifTool(await readExifToolState(platform));

  const installExifTool = async () => {
    setInstalling(true);
    try {
      await platform.invoke("ensure_exiftool", {});
      await refreshExifTool();
      showAlert("ExifTool installation completed successfully!", "success");
    } catch (error) {
      console.error("Failed to install ExifTool:", error);
      showAlert(`Failed to install ExifTool: ${errorText(error)}`, "error");
    } finally {
      setInstalling(false);
    }
  };

  const clearCache = async () => {
    setClearing(true);
    try {
      const cleared = await clearPreviewCache(platform);
      await readPreviewCache(platform, view);
      showAlert(clearedMessage(cleared, formatBytes(cleared.bytes)), "success");
    } catch (error) {
      console.error("Failed to clear preview cache:", error);
      showAlert(`Failed to clear preview cache: ${errorText(error)}`, "error");
    } finally {
      setClearing(false);
    }
  };

  const lastModified = config.lastModified ? new Date(config.lastModified) : null;

  return (
    <div id="settings-diagnostics" className="diagnostics">
      <div className="settings-tab-header">
        <img src={icons.diagnostics} alt="" className="settings-tab-header__icon" />
        <h2 className="settings-tab-header__title">Diagnostics</h2>
      </div>

      <section className="settings-card diagnostics-row">
        <div>
          <h3 className="settings-card__title">Debug Mode</h3>
          <p className="diagnostics__state">Debug logging is {debugOn ? "enabled" : "disabled"}</p>
          <p className="diagnostics__hint">
            {debugOn ? "Detailed logs are being recorded" : "No debug logs are being recorded"}
          </p>
        </div>
        <button
          type="button"
          className={`diagnostics-btn ${debugOn ? "diagnostics-btn--red" : "diagnostics-btn--green"}`}
          onClick={() => void toggleDebug()}
        >
          {debugOn ? "Disable" : "Enable"}
        </button>
      </section>

      <section className="settings-card">
        <div className="diagnostics-heading">
          <h3 className="settings-card__title">Debug Logs</h3>
          <div className="diagnostics-heading__buttons">
            <button type="button" className="diagnostics-btn diagnostics-btn--violet" onClick={() => void refreshLog()}>
              Refresh
            </button>
            <button type="button" className="diagnostics-btn diagnostics-btn--red" onClick={() => setConfirmingClear(true)}>
              Clear
            </button>
          </div>
        </div>
        <textarea
          className="diagnostics-log"
          readOnly
          aria-label="Debug log"
          value={logText}
          placeholder="Debug logs will appear here when debug mode is enabled..."
        />
      </section>

      <section className="settings-card">
        <h3 className="settings-card__title">Generate Debug Report</h3>
        <p className="settings-card__text">Create a comprehensive debug report to help troubleshoot issues</p>
        <label className="diagnostics-label" htmlFor="diagnostics-description">
          Issue Description
        </label>
        <textarea
          id="diagnostics-description"
          className="diagnostics-description"
          value={description}
          placeholder="Describe the issue you're experiencing..."
          onChange={(event) => setDescription(event.target.value)}
        />
        <button
          type="button"
          className="diagnostics-btn diagnostics-btn--green diagnostics-report"
          disabled={generating}
          onClick={() => void generateReport()}
        >
          {generating ? "Generating..." : "Generate Report"}
        </button>
      </section>

      <section className="settings-card diagnostics-facts">
        <h3 className="settings-card__title">System Information</h3>
        <p>
          <strong>Application:</strong> GrainLedger Desktop
        </p>
        <p>
          <strong>Version:</strong> {version || "…"}
        </p>
        <p>
          <strong>Platform:</strong> {navigator.platform}
        </p>
        <p>
          <strong>User Agent:</strong> {navigator.userAgent}
        </p>
      </section>

      <section className="settings-card diagnostics-facts">
        <h3 className="settings-card__title">Configuration Status</h3>
        <p>
          <strong>Custom Configuration:</strong> Loaded
        </p>
        <p>
          <strong>Film Types:</strong> {config.filmTypes.length} configured
        </p>
        <p>
          <strong>Film Formats:</strong> {config.filmFormats.length} configured
        </p>
        <p>
          <strong>Camera Frame Sizes:</strong> {Object.keys(frameSizes.defaults).length} default categories,{" "}
          {Object.keys(frameSizes.userCustom).length} user custom categories
        </p>
        {lastModified && !Number.isNaN(lastModified.getTime()) && (
          <p>
            <strong>Last Modified:</strong> {lastModified.toLocaleString()}
          </p>
        )}
      </section>

      <section className="settings-card diagnostics-facts">
        <div className="diagnostics-heading">
          <h3 className="settings-card__title">ExifTool Management</h3>
          <div className="diagnostics-heading__buttons">
            <button type="button" className="diagnostics-btn diagnostics-btn--violet" onClick={() => void refreshExifTool()}>
              Refresh
            </button>
            {exiftool.status === "Not installed" && (
              <button
                type="button"
                className="diagnostics-btn diagnostics-btn--green"
                disabled={installing}
                onClick={() => void installExifTool()}
              >
                {installing ? "Installing..." : "Install"}
              </button>
            )}
          </div>
        </div>
        <p>
          <strong>Status:</strong>{" "}
          <span style={{ color: STATUS_COLOURS[exiftool.status] ?? "#f39c12" }}>{exiftool.status}</span>
        </p>
        <p>
          <strong>Version:</strong> {exiftool.version}
        </p>
        <p>
          <strong>Path:</strong> <code className="diagnostics-code">{exiftool.path}</code>
        </p>
        {exiftool.status === "Not installed" && (
          <div className="diagnostics-box diagnostics-box--red">
            <strong>ExifTool is required for metadata operations.</strong>
            <br />
            Click &quot;Install&quot; to automatically download and install ExifTool for your platform, or install it
            manually from{" "}
            <ExternalLink url={EXIFTOOL_HOME}>exiftool.org</ExternalLink>
            .
          </div>
        )}
        {exiftool.status === "Error - Cannot get version" && (
          <div className="diagnostics-box diagnostics-box--amber">
            <strong>ExifTool is installed but may have issues.</strong>
            <br />
            The tool was found but cannot be executed properly. This may be due to missing Perl modules or permission
            issues. Try reinstalling ExifTool or check the debug logs for more details.
          </div>
        )}
      </section>

      <section className="settings-card diagnostics-facts">
        <div className="diagnostics-heading">
          <h3 className="settings-card__title">Preview Cache</h3>
          <div className="diagnostics-heading__buttons">
            <button
              type="button"
              className="diagnostics-btn diagnostics-btn--violet"
              onClick={() => void readPreviewCache(platform, view)}
            >
              Refresh
            </button>
            <button
              type="button"
              className="diagnostics-btn diagnostics-btn--red"
              disabled={clearing || !cache || cache.files === 0}
              onClick={() => void clearCache()}
            >
              {clearing ? "Clearing..." : "Clear"}
            </button>
          </div>
        </div>
        <p>
          <strong>Previews:</strong> {cache ? cache.files : "…"}
        </p>
        <p>
          <strong>Size:</strong> {cache ? formatBytes(cache.bytes) : "…"}
        </p>
        <p>
          <strong>Location:</strong> <code className="diagnostics-code">{cache ? cache.path : "…"}</code>
        </p>
        <p className="diagnostics__note">
          Previews are generated the first time a photo is shown and reused afterwards. Entries older than 30 days are
          removed at launch and the cache is kept under 300 MB.
        </p>
      </section>

      <ConfirmModal
        isOpen={confirmingClear}
        onClose={() => setConfirmingClear(false)}
        onConfirm={() => void clearLog()}
        title="Clear Debug Logs"
        message="Are you sure you want to clear all debug logs?"
        confirmText="Clear"
        cancelText="Cancel"
        confirmButtonStyle="danger"
      />
    </div>
  );
}
