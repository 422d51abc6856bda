// The root of the page: the roll wizard, the switch to the tools view, the header, the
// progress bar, and the hosts of the settings and debug-log overlays.
import { useCallback, useEffect, useMemo, useReducer, useRef, useState } from "react";
import type { Platform, Unlisten } from "../bridge/platform";
import type { UpdateCheckResult } from "../bridge/records";
import { PhotoSelectionStep } from "../wizard/PhotoSelectionStep";
import { createDebugLogClient, type DebugLogClient } from "./debugLogClient";
import { ConfirmModal, Modal } from "./dialogs/Modal";
import { icons } from "./icons";
import { menuEffect, WINDOW_EVENT_DELAY_MS } from "./menuActions";
import { MethodStep } from "./MethodStep";
import { NotAvailable } from "./NotAvailable";
import { pageSettings } from "./pageSettings";
import { ProgressBar } from "./ProgressBar";
import { SettingsModal } from "./SettingsModal";
import { ShellContext } from "./ShellContext";
import { runStartup } from "./startup";
import { WizardPane } from "./WizardPane";
import {
  clearWizardStorage,
  imagePaths,
  initialWizardState,
  layoutAnimation,
  nothingToLose,
  wizardReducer,
  type StepKey,
  type WizardState,
} from "./wizardState";

export const START_OVER_TITLE = "Start Over?";
export const START_OVER_MESSAGE =
  "This will clear all loaded photos and any entered data (film, camera, lens, destination settings).\n\n" +
  "All changes will be lost and cannot be undone.";

function dispatchWindowEvent(name: string, detail?: unknown) {
  window.setTimeout(
    () => window.dispatchEvent(new CustomEvent(name, { detail })),
    WINDOW_EVENT_DELAY_MS,
  );
}

export interface AppProps {
  platform: Platform;
  /** The debug-log client; made from the platform when not given. */
  log?: DebugLogClient;
}

export function App({ platform, log: givenLog }: AppProps) {
  const log = useMemo(() => givenLog ?? createDebugLogClient(platform), [givenLog, platform]);
  const shell = useMemo(() => ({ platform, log }), [platform, log]);
  const [state, dispatch] = useReducer(wizardReducer, initialWizardState);
  const stateRef = useRef<WizardState>(state);
  stateRef.current = state;

  const [settingsOpen, setSettingsOpen] = useState(false);
  const [debugLogsOpen, setDebugLogsOpen] = useState(false);
  const [debugEnabled, setDebugEnabled] = useState(false);
  const [, setDebugLogText] = useState("");
  const [startOverOpen, setStartOverOpen] = useState(false);
  const [, setUpdateResult] = useState<UpdateCheckResult | null>(null);
  const [, setNotice] = useState<string | null>(null);

  // The step shown at the previous rendering, for the layout animations.
  const previousStep = useRef<StepKey | null>(null);
  const { animateSidebar, animateBottomNav } = layoutAnimation(state.step, previousStep.current);
  useEffect(() => {
    previousStep.current = state.step;
  });

  const resetWizard = useCallback(() => {
    dispatch({ type: "startOver" });
    clearWizardStorage(() => window.localStorage);
  }, []);

  const requestStartOver = useCallback(() => {
    if (nothingToLose(stateRef.current)) resetWizard();
    else setStartOverOpen(true);
  }, [resetWizard]);

  const openSettings = useCallback(() => setSettingsOpen(true), []);
  const closeSettings = useCallback(() => {
    setSettingsOpen(false);
    dispatchWindowEvent("refreshToolsConfig");
  }, []);

  const handleMenuAction = useCallback(
    (payload: unknown) => {
      const effect = menuEffect(payload);
      switch (effect.kind) {
        case "settings":
          openSettings();
          if (effect.tab) dispatchWindowEvent("selectSettingsTab", effect.tab);
          return;
        case "importPhotos":
          dispatch({ type: "importPhotos" });
          return;
        case "startOver":
          requestStartOver();
          return;
        case "website":
          platform.openUrl(`${pageSettings.websiteUrl}${effect.path}`).catch(() => {});
          return;
        case "tools":
          dispatch({ type: "showTools" });
          dispatchWindowEvent("selectToolsTab", effect.tab);
          return;
        case "ignore":
          return;
        default: {
          const unknownEffect: never = effect;
          return unknownEffect;
        }
      }
    },
    [openSettings, platform, requestStartOver],
  );

  // First showing: listeners, then the start-up strands.
  const dropListener = useRef<Unlisten | null>(null);
  const menuRef = useRef(handleMenuAction);
  menuRef.current = handleMenuAction;
  useEffect(() => {
    let mounted = true;
    let unlistenMenu: Unlisten | null = null;
    platform
      .listen("menu-action", (payload) => menuRef.current(payload))
      .then((unlisten) => {
        if (mounted) unlistenMenu = unlisten;
        else unlisten();
      })
      .catch(() => {});
    if (dropListener.current) {
      console.log("Drag drop listener already registered");
    } else {
      console.log("Registering global drag & drop listener");
      platform
        .onFileDrop((drop) => {
          console.log("Drag drop event:", drop.kind, drop.paths.length);
          if (drop.kind !== "drop" || drop.paths.length === 0) return;
          const images = imagePaths(drop.paths);
          console.log("Filtered image paths:", images.length);
          if (images.length === 0) return;
          console.log("Setting dropped photos:", images);
          dispatch({ type: "filesDropped", paths: images });
        })
        .then((unlisten) => {
          if (!mounted) {
            unlisten();
            return;
          }
          dropListener.current = unlisten;
          console.log("Drag drop listener registered successfully");
        })
        .catch(() => {});
    }
    runStartup(
      {
        platform,
        log,
        loadExifTool: () => platform.loadModule("exiftool", () => import("./exiftool")),
      },
      {
        setUpdateResult: (result) => setUpdateResult(result),
        setNotice: (notice) => setNotice(notice),
        setDebugEnabled: (on) => setDebugEnabled(on),
        setDebugLogText: (text) => setDebugLogText(text),
        isMounted: () => mounted,
      },
    );
    return () => {
      mounted = false;
      unlistenMenu?.();
      if (dropListener.current) {
        console.log("Unregistering drag drop listener");
        dropListener.current();
        dropListener.current = null;
      }
    };
    // Start-up runs once per page load.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  // No context menu anywhere in the page.
  useEffect(() => {
    const suppress = (event: Event) => event.preventDefault();
    document.addEventListener("contextmenu", suppress);
    return () => document.removeEventListener("contextmenu", suppress);
  }, []);

  // Entering the tools view asks the preset managers to reload the configuration.
  useEffect(() => {
    if (state.view === "tools") dispatchWindowEvent("refreshToolsConfig");
  }, [state.view]);

  const openDebugLogs = () => {
    platform.invoke("get_debug_logs", {}).then(
      (text) => setDebugLogText(text),
      (error: unknown) => console.error("Failed to load debug logs:", error),
    );
    setDebugLogsOpen(true);
  };

  const handlePhotosSelected = useCallback(
    (photos: string[], scanDates?: Record<string, string>) => {
      console.log("📅 App.handlePhotosSelected: Received", photos.length, "photos");
      void log.logInfo("Photos", `User selected ${photos.length} photos`);
      if (scanDates) {
        void log.logInfo("Photos", `Collected scan dates for ${Object.keys(scanDates).length} photos`);
        for (const [path, day] of Object.entries(scanDates)) console.log("📅", path, day);
      } else {
        console.log("⚠️ App: No scan dates received from PhotoSelection");
      }
      dispatch({ type: "photosSelected", photos, scanDates });
    },
    [log],
  );
  const consumeDroppedFiles = useCallback(() => dispatch({ type: "droppedFilesConsumed" }), []);
  const back = useCallback(() => dispatch({ type: "back" }), []);

  const stepScreen = () => {
    const { step, transitionDirection } = state;
    switch (step) {
      case "photos":
        return (
          <WizardPane key="photos" direction={transitionDirection}>
            <PhotoSelectionStep
              onPhotosSelected={handlePhotosSelected}
              droppedFiles={state.droppedFiles}
              onDroppedFilesConsumed={consumeDroppedFiles}
            />
          </WizardPane>
        );
      case "method":
        return (
          <WizardPane key="method" direction={transitionDirection}>
            <MethodStep
              photoCount={state.photos.length}
              onManual={() => {
                void log.logInfo("Method", "Import method selected: manual");
                dispatch({ type: "methodChosen", method: "manual" });
              }}
              onBack={back}
            />
          </WizardPane>
        );
      case "film":
      case "camera":
      case "lenses":
      case "destination":
      case "review":
        return (
          <div
            key={step}
            id={`${step}-step-root`}
            className={`wizard-step-placeholder ${animateSidebar ? "wizard-sidebar-enter" : ""} ${
              animateBottomNav ? "wizard-bottom-nav" : ""
            }`.trim()}
          >
            <NotAvailable id={`${step}-step-not-available`} title={PLACEHOLDER_TITLES[step]} onBack={back} />
          </div>
        );
      default: {
        const unknownStep: never = step;
        return unknownStep;
      }
    }
  };

  return (
    <ShellContext.Provider value={shell}>
      <div id="app-root" className="app-root">
        <header id="app-header" className="app-header">
          <div id="app-logo" className="app-logo">
            <img src={icons.logo} alt="GrainLedger" />
          </div>
          <div id="app-header-actions" className="app-header-actions">
            <button type="button" id="app-settings-button" title="Settings" onClick={openSettings}>
              <img src={icons.settings} alt="Settings" />
            </button>
            {debugEnabled && (
              <button type="button" id="app-diagnostics-button" title="Debug Logs" onClick={openDebugLogs}>
                <img src={icons.diagnostics} alt="Debug Logs" />
              </button>
            )}
          </div>
        </header>
        {state.view === "wizard" && (
          <ProgressBar
            step={state.step}
            direction={state.transitionDirection}
            onTools={() => dispatch({ type: "showTools" })}
            onStartOver={requestStartOver}
          />
        )}
        <main id="app-main-content">
          {state.view === "tools" ? (
            <NotAvailable
              id="tools-not-available"
              title="Tools & Presets"
              onBack={() => dispatch({ type: "toolsBack" })}
            />
          ) : (
            stepScreen()
          )}
        </main>
        {settingsOpen && (
          <SettingsModal onClose={closeSettings}>
            <NotAvailable id="settings-not-available" title="Settings" />
          </SettingsModal>
        )}
        <Modal isOpen={debugLogsOpen} onClose={() => setDebugLogsOpen(false)} title="Debug Logs">
          <NotAvailable id="debug-logs-not-available" title="Debug log viewer" />
        </Modal>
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

const PLACEHOLDER_TITLES: Record<Exclude<StepKey, "photos" | "method">, string> = {
  film: "Film",
  camera: "Camera",
  lenses: "Lenses",
  destination: "Destination",
  review: "Review",
};
