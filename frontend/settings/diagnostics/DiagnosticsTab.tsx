// Diagnostics: the debug-log switch and text, a debug report, facts about this page and its
// configuration, ExifTool with its installer, and the preview cache.
import { useContext, useState, type ReactNode } from "react";
import { errorText } from "../../bridge/platform";
import type { PreviewCacheInfo } from "../../bridge/records";
import { ClearDebugLogsConfirm } from "../../ui/dialogs/Modal";
import { noDebugLogYet } from "../../lib/debugLogClient";
import { ExternalLink } from "../../ui/ExternalLink";
import { icons } from "../../ui/icons";
import { formatBytes } from "./formatBytes";
import { clearPreviewCache } from "../../lib/previewsClient";
import { useShell } from "../../ui/ShellContext";
import { useSettings } from "../SettingsContext";
import { APP_VERSION_KEY, useViewState, ViewStateContext } from "../viewState";
import {
  clearedMessage,
  DEBUG_ON_KEY,
  DIAGNOSTICS,
  EXIFTOOL_KEY,
  NO_EXIFTOOL_STATE,
  PREVIEW_CACHE_KEY,
  readDebugState,
  readExifToolState,
  readPreviewCache,
  type ExifToolState,
} from "./diagnosticsState";
import "../shared/cardButtons.css";
import "./DiagnosticsTab.css";
import { TabHeader } from "../shared/TabHeader";
import { ColourButton, type ColourButtonProps } from "../shared/ColourButton";

const EXIFTOOL_HOME = "https://exiftool.org";

const STATUS_COLOURS: Record<string, string> = {
  Available: "#27ae60",
  "Not installed": "#e74c3c",
};

function DiagnosticsButton(props: Omit<ColourButtonProps, "family">) {
  return <ColourButton family="diagnostics-btn" {...props} />;
}

/** A card's title with its buttons at the right; every such card reads its facts again on
 * Refresh, so that button comes first. */
function CardHeading({ title, onRefresh, children }: { title: string; onRefresh: () => void; children?: ReactNode }) {
  return (
    <div className="diagnostics-heading">
      <h3 className="settings-card__title">{title}</h3>
      <div className="diagnostics-heading__buttons">
        <DiagnosticsButton colour="violet" onClick={onRefresh}>
          Refresh
        </DiagnosticsButton>
        {children}
      </div>
    </div>
  );
}

/** One line of facts: its label in bold, then its value. */
function Fact({ label, children }: { label: string; children: ReactNode }) {
  return (
    <p>
      <strong>{`${label}:`}</strong> {children}
    </p>
  );
}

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
      log.reportError(DIAGNOSTICS, "Failed to toggle debug mode:", error);
    }
    await readDebugState(platform, log, view);
  };

  const refreshLog = async () => {
    try {
      setLogText(await platform.invoke("get_debug_logs", {}));
    } catch (error) {
      if (noDebugLogYet(error)) setLogText("");
      else log.reportError(DIAGNOSTICS, "Failed to load debug logs:", error);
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
      log.reportError(DIAGNOSTICS, "Failed to generate debug report:", error);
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
      log.reportError(DIAGNOSTICS, "Failed to install ExifTool:", error);
      showAlert(`Failed to install ExifTool: ${errorText(error)}`, "error");
    } finally {
      setInstalling(false);
    }
  };

  const clearCache = async () => {
    setClearing(true);
    try {
      const cleared = await clearPreviewCache(platform);
      await readPreviewCache(platform, log, view);
      showAlert(clearedMessage(cleared, formatBytes(cleared.bytes)), "success");
    } catch (error) {
      log.reportError(DIAGNOSTICS, "Failed to clear preview cache:", error);
      showAlert(`Failed to clear preview cache: ${errorText(error)}`, "error");
    } finally {
      setClearing(false);
    }
  };

  const lastModified = config.lastModified ? new Date(config.lastModified) : null;

  return (
    <div id="settings-diagnostics" className="diagnostics">
      <TabHeader icon={icons.diagnostics} title="Diagnostics" />

      <section className="settings-card diagnostics-row">
        <div>
          <h3 className="settings-card__title">Debug Mode</h3>
          <p className="diagnostics__state">Debug logging is {debugOn ? "enabled" : "disabled"}</p>
          <p className="diagnostics__hint">
            {debugOn ? "Detailed logs are being recorded" : "No debug logs are being recorded"}
          </p>
        </div>
        <DiagnosticsButton colour={debugOn ? "red" : "green"} onClick={() => void toggleDebug()}>
          {debugOn ? "Disable" : "Enable"}
        </DiagnosticsButton>
      </section>

      <section className="settings-card">
        <CardHeading title="Debug Logs" onRefresh={() => void refreshLog()}>
          <DiagnosticsButton colour="red" onClick={() => setConfirmingClear(true)}>
            Clear
          </DiagnosticsButton>
        </CardHeading>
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
        <DiagnosticsButton
          colour="green"
          className="diagnostics-report"
          disabled={generating}
          onClick={() => void generateReport()}
        >
          {generating ? "Generating..." : "Generate Report"}
        </DiagnosticsButton>
      </section>

      <section className="settings-card diagnostics-facts">
        <h3 className="settings-card__title">System Information</h3>
        <Fact label="Application">GrainLedger Desktop</Fact>
        <Fact label="Version">{version || "…"}</Fact>
        <Fact label="Platform">{navigator.platform}</Fact>
        <Fact label="User Agent">{navigator.userAgent}</Fact>
      </section>

      <section className="settings-card diagnostics-facts">
        <h3 className="settings-card__title">Configuration Status</h3>
        <Fact label="Custom Configuration">Loaded</Fact>
        <Fact label="Film Types">{config.filmTypes.length} configured</Fact>
        <Fact label="Film Formats">{config.filmFormats.length} configured</Fact>
        <Fact label="Camera Frame Sizes">
          {Object.keys(frameSizes.defaults).length} default categories, {Object.keys(frameSizes.userCustom).length} user
          custom categories
        </Fact>
        {lastModified && !Number.isNaN(lastModified.getTime()) && (
          <Fact label="Last Modified">{lastModified.toLocaleString()}</Fact>
        )}
      </section>

      <section className="settings-card diagnostics-facts">
        <CardHeading title="ExifTool Management" onRefresh={() => void refreshExifTool()}>
          {exiftool.status === "Not installed" && (
            <DiagnosticsButton colour="green" disabled={installing} onClick={() => void installExifTool()}>
              {installing ? "Installing..." : "Install"}
            </DiagnosticsButton>
          )}
        </CardHeading>
        <Fact label="Status">
          <span style={{ color: STATUS_COLOURS[exiftool.status] ?? "#f39c12" }}>{exiftool.status}</span>
        </Fact>
        <Fact label="Version">{exiftool.version}</Fact>
        <Fact label="Path">
          <code className="diagnostics-code">{exiftool.path}</code>
        </Fact>
        {exiftool.status === "Not installed" && (
          <div className="diagnostics-box diagnostics-box--red">
            <strong>ExifTool is required for metadata operations.</strong>
            <br />
            Click &quot;Install&quot; to automatically download and install ExifTool for your platform, or install it
            manually from <ExternalLink url={EXIFTOOL_HOME}>exiftool.org</ExternalLink>.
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
        <CardHeading title="Preview Cache" onRefresh={() => void readPreviewCache(platform, log, view)}>
          <DiagnosticsButton
            colour="red"
            disabled={clearing || !cache || cache.files === 0}
            onClick={() => void clearCache()}
          >
            {clearing ? "Clearing..." : "Clear"}
          </DiagnosticsButton>
        </CardHeading>
        <Fact label="Previews">{cache ? cache.files : "…"}</Fact>
        <Fact label="Size">{cache ? formatBytes(cache.bytes) : "…"}</Fact>
        <Fact label="Location">
          <code className="diagnostics-code">{cache ? cache.path : "…"}</code>
        </Fact>
        <p className="diagnostics__note">
          Previews are generated the first time a photo is shown and reused afterwards. Entries older than 30 days are
          removed at launch and the cache is kept under 300 MB.
        </p>
      </section>

      <ClearDebugLogsConfirm
        isOpen={confirmingClear}
        onClose={() => setConfirmingClear(false)}
        onConfirm={() => void clearLog()}
      />
    </div>
  );
}
