// The root of the page: the header, the update banner, the progress bar, the wizard or the
// tools view, and the hosts of the settings and debug-log overlays.
import { useCallback, useEffect, useMemo, useReducer, useRef, useState } from "react";
import type { Platform } from "../bridge/platform";
import type { UpdateCheckResult } from "../bridge/records";
import { BuildStamp } from "./BuildStamp";
import { SettingsView } from "../settings/SettingsView";
import { offersUpdate, UpdateNotice } from "./UpdateNotice";
import { ToolsView } from "../tools/ToolsView";
import { clearWizardStorage, initialWizardState, nothingToLose, wizardReducer, type StepKey } from "../wizard/state";
import { WizardSteps } from "../wizard/WizardSteps";
import { DebugLogsModal } from "./debugLogs/DebugLogsModal";
import { createDebugLogClient, noDebugLogYet, type DebugLogClient } from "../lib/debugLogClient";
import { ConfirmModal } from "../ui/dialogs/Modal";
import { icons } from "../ui/icons";
import { routeMenuAction } from "./menuActions";
import { pageSettings } from "../lib/pageSettings";
import { createPageEvents, type PageEvents } from "../ui/pageEvents";
import { ProgressBar } from "./ProgressBar";
import { SettingsModal } from "./SettingsModal";
import { ShellContext } from "../ui/ShellContext";
import { runStartup } from "./startup";
import { useShellListeners } from "./useShellListeners";

const COMPONENT = "App";

export const START_OVER_TITLE = "Start Over?";
export const START_OVER_MESSAGE =
  "This will clear all loaded photos and any entered data (film, camera, lens, destination settings).\n\n" +
  "All changes will be lost and cannot be undone.";

export interface AppProps {
  platform: Platform;
  /** The debug-log client; made from the platform when not given. */
  log?: DebugLogClient;
  /** The page events; made anew when not given. */
  events?: PageEvents;
}

export function App({ platform, log: givenLog, events: givenEvents }: AppProps) {
  const log = useMemo(() => givenLog ?? createDebugLogClient(platform), [givenLog, platform]);
  const events = useMemo(() => givenEvents ?? createPageEvents(), [givenEvents]);
  const shell = useMemo(() => ({ platform, log, events }), [platform, log, events]);
  const [state, dispatch] = useReducer(wizardReducer, initialWizardState);
  const stateRef = useRef(state);
  // Kept here, above the tools view's swap, so a step shown again does not replay its entry.
  const shownStep = useRef<StepKey | null>(null);
  stateRef.current = state;

  const [settingsOpen, setSettingsOpen] = useState(false);
  // The tab a view opens on, as the action that opens it names it; none opens the first tab.
  const [settingsTab, setSettingsTab] = useState<string | undefined>();
  const [toolsTab, setToolsTab] = useState<string | undefined>();
  const [debugLogsOpen, setDebugLogsOpen] = useState(false);
  const [debugEnabled, setDebugEnabled] = useState(false);
  const [debugLogText, setDebugLogText] = useState("");
  const [startOverOpen, setStartOverOpen] = useState(false);
  const [updateResult, setUpdateResult] = useState<UpdateCheckResult | null>(null);
  const [updateDismissed, setUpdateDismissed] = useState(false);
  const [notice, setNotice] = useState<string | null>(null);

  const resetWizard = useCallback(() => {
    dispatch({ type: "startOver" });
    clearWizardStorage(() => window.localStorage);
  }, []);

  const requestStartOver = useCallback(() => {
    if (nothingToLose(stateRef.current)) resetWizard();
    else setStartOverOpen(true);
  }, [resetWizard]);

  const closeSettings = useCallback(() => {
    setSettingsOpen(false);
    events.emitLater("refreshToolsConfig");
  }, [events]);

  const openSettings = useCallback((tab?: string) => {
    setSettingsTab(tab);
    setSettingsOpen(true);
  }, []);

  const showTools = useCallback((tab?: string) => {
    setToolsTab(tab);
    dispatch({ type: "showTools" });
  }, []);

  useShellListeners(platform, log, {
    onMenuAction: (payload) =>
      routeMenuAction(payload, {
        openSettings,
        importPhotos: () => dispatch({ type: "importPhotos" }),
        startOver: requestStartOver,
        showTools,
        openUrl: (url) => platform.openUrl(url),
        websiteUrl: pageSettings.websiteUrl,
        events,
      }),
    onImagesDropped: (paths, others) => dispatch({ type: "filesDropped", paths, others }),
  });

  // The start-up strands run once per page load; nothing waits for them.
  useEffect(() => {
    let mounted = true;
    runStartup(
      { platform, log, loadExifTool: () => platform.loadModule("exiftool", () => import("./exiftool")) },
      {
        setUpdateResult,
        setNotice,
        setDebugEnabled,
        setDebugLogText,
        isMounted: () => mounted,
      },
    );
    return () => {
      mounted = false;
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps -- once per page load
  }, []);

  // No context menu anywhere in the page.
  useEffect(() => {
    const suppress = (event: Event) => event.preventDefault();
    document.addEventListener("contextmenu", suppress);
    return () => document.removeEventListener("contextmenu", suppress);
  }, []);

  // Entering the tools view asks the preset managers to reload the configuration.
  useEffect(() => {
    if (state.view === "tools") events.emitLater("refreshToolsConfig");
  }, [state.view, events]);

  const reloadDebugLogs = useCallback(
    () =>
      platform.invoke("get_debug_logs", {}).then(setDebugLogText, (error: unknown) => {
        if (noDebugLogYet(error)) setDebugLogText("");
        else log.reportError(COMPONENT, "Failed to load debug logs:", error);
      }),
    [platform, log],
  );

  const skipUpdate = useCallback(
    (version: string) => {
      platform
        .invoke("skip_update_version", { version })
        .catch((error: unknown) => log.reportError(COMPONENT, "Failed to skip update version:", error))
        .finally(() => setUpdateDismissed(true));
    },
    [platform, log],
  );

  const onSignedIn = useCallback(() => {
    setNotice(null);
    platform.invoke("sync_now", {}).catch(() => {});
  }, [platform]);

  return (
    <ShellContext.Provider value={shell}>
      <div id="app-root" className="app-root">
        <BuildStamp />
        <header id="app-header" className="app-header">
          <div id="app-logo" className="app-logo">
            <img src={icons.logo} alt="GrainLedger" />
          </div>
          <div id="app-header-actions" className="app-header-actions">
            <button type="button" id="app-settings-button" title="Settings" onClick={() => openSettings()}>
              <img src={icons.settings} alt="Settings" />
            </button>
            {debugEnabled && (
              <button
                type="button"
                id="app-diagnostics-button"
                title="Debug Logs"
                onClick={() => {
                  void reloadDebugLogs();
                  setDebugLogsOpen(true);
                }}
              >
                <img src={icons.diagnostics} alt="Debug Logs" />
              </button>
            )}
          </div>
        </header>
        {updateResult && offersUpdate(updateResult, updateDismissed) && (
          <UpdateNotice result={updateResult} onDismiss={() => setUpdateDismissed(true)} onSkip={skipUpdate} />
        )}
        {state.view === "wizard" && (
          <ProgressBar
            step={state.step}
            direction={state.transitionDirection}
            onTools={() => showTools()}
            onStartOver={requestStartOver}
          />
        )}
        <main id="app-main-content">
          {state.view === "tools" ? (
            <ToolsView
              initialTab={toolsTab}
              onBack={() => dispatch({ type: "toolsBack" })}
              droppedFiles={state.droppedFiles}
              onDroppedFilesConsumed={() => dispatch({ type: "droppedFilesConsumed" })}
            />
          ) : (
            <WizardSteps state={state} dispatch={dispatch} shownStep={shownStep} />
          )}
        </main>
        {settingsOpen && (
          <SettingsModal onClose={closeSettings}>
            <SettingsView initialTab={settingsTab} notice={notice} onSignedIn={onSignedIn} />
          </SettingsModal>
        )}
        <DebugLogsModal
          isOpen={debugLogsOpen}
          onClose={() => setDebugLogsOpen(false)}
          text={debugLogText}
          reload={reloadDebugLogs}
        />
        <ConfirmModal
          isOpen={startOverOpen}
          onClose={() => setStartOverOpen(false)}
          onConfirm={() => {
            setStartOverOpen(false);
            resetWizard();
          }}
          title={START_OVER_TITLE}
          message={START_OVER_MESSAGE}
          confirmText="Start Over"
          cancelText="Cancel"
          confirmButtonStyle="danger"
        />
      </div>
    </ShellContext.Provider>
  );
}
