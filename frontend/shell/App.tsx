// The root of the page: the header, the update banner, the progress bar, the wizard or the
// tools view, and the hosts of the settings and debug-log overlays.
import { useCallback, useEffect, useMemo, useReducer, useRef, useState } from "react";
import type { Platform } from "../bridge/platform";
import type { UpdateCheckResult } from "../bridge/records";
import { BuildStamp } from "../settings/BuildStamp";
import { SettingsView } from "../settings/SettingsView";
import { offersUpdate, UpdateNotice } from "../settings/UpdateNotice";
import { ToolsView } from "../tools/ToolsView";
import { clearWizardStorage, initialWizardState, nothingToLose, wizardReducer } from "../wizard/state";
import { WizardSteps } from "../wizard/WizardSteps";
import { DebugLogsModal } from "./debugLogs/DebugLogsModal";
import { createDebugLogClient, type DebugLogClient } from "./debugLogClient";
import { ConfirmModal } from "./dialogs/Modal";
import { icons } from "./icons";
import { routeMenuAction } from "./menuActions";
import { pageSettings } from "./pageSettings";
import { createPageEvents, type PageEvents } from "./pageEvents";
import { ProgressBar } from "./ProgressBar";
import { SettingsModal } from "./SettingsModal";
import { ShellContext } from "./ShellContext";
import { runStartup } from "./startup";
import { useShellListeners } from "./useShellListeners";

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
  stateRef.current = state;

  const [settingsOpen, setSettingsOpen] = useState(false);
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

  const showTools = useCallback(() => dispatch({ type: "showTools" }), []);

  useShellListeners(platform, {
    onMenuAction: (payload) =>
      routeMenuAction(payload, {
        openSettings: () => setSettingsOpen(true),
        importPhotos: () => dispatch({ type: "importPhotos" }),
        startOver: requestStartOver,
        showTools,
        openUrl: (url) => platform.openUrl(url),
        websiteUrl: pageSettings.websiteUrl,
        events,
      }),
    onImagesDropped: (paths) => dispatch({ type: "filesDropped", paths }),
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
        console.error("Failed to load debug logs:", error);
      }),
    [platform],
  );

  const skipUpdate = useCallback(
    (version: string) => {
      platform
        .invoke("skip_update_version", { version })
        .catch((error: unknown) => console.error("Failed to skip update version:", error))
        .finally(() => setUpdateDismissed(true));
    },
    [platform],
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
            <button type="button" id="app-settings-button" title="Settings" onClick={() => setSettingsOpen(true)}>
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
            onTools={showTools}
            onStartOver={requestStartOver}
          />
        )}
        <main id="app-main-content">
          {state.view === "tools" ? (
            <ToolsView
              onBack={() => dispatch({ type: "toolsBack" })}
              droppedFiles={state.droppedFiles}
              onDroppedFilesConsumed={() => dispatch({ type: "droppedFilesConsumed" })}
            />
          ) : (
            <WizardSteps state={state} dispatch={dispatch} />
          )}
        </main>
        {settingsOpen && (
          <SettingsModal onClose={closeSettings}>
            <SettingsView notice={notice} onSignedIn={onSignedIn} />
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
