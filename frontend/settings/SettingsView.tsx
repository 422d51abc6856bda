// The settings view inside the settings overlay: five tabs over one configuration load, one
// alert, and the tab a menu item names (as it opens, or later by a page event). Made afresh
// each time the overlay opens.
import { useCallback, useEffect, useMemo, useState } from "react";
import { presetBackend } from "../presets/backend";
import { getCurrentConfig, type CurrentConfig } from "../presets/configStore";
import { loadFrameSizeConfig, type FrameSizeCache } from "../presets/frameSizeConfig";
import { useAlert } from "../ui/dialogs/alerts";
import { AlertModal } from "../ui/dialogs/Modal";
import { icons } from "../ui/icons";
import { usePageEvent, useShell } from "../ui/ShellContext";
import { TabButton } from "../ui/TabButton";
import { ToolIcons } from "../ui/toolIcons";
import { AboutTab } from "./about/AboutTab";
import { CameraSettingsTab } from "./camera/CameraSettingsTab";
import { startDiagnosticsReads } from "./diagnostics/diagnosticsState";
import { DiagnosticsTab } from "./diagnostics/DiagnosticsTab";
import { FilmSettingsTab } from "./film/FilmSettingsTab";
import { GeneralTab } from "./general/GeneralTab";
import { SettingsContext, type SettingsFrame } from "./SettingsContext";
import { SETTINGS_TABS, tabForDetail, type FilmSubTab, type SettingsTab } from "./settingsTabs";
import { APP_VERSION_KEY, createViewState, UPDATE_PREFS_KEY, ViewStateContext } from "./viewState";
import "./SettingsView.css";

export interface SettingsViewProps {
  /** The tab to open on, as a "selectSettingsTab" detail names it; the General tab without. */
  initialTab?: string;
  /** Why the session ended at start-up, for the sign-in form; none while signed in. */
  notice: string | null;
  /** Called by the sign-in form after a successful sign-in or registration. */
  onSignedIn: () => void;
}

const TAB_ICONS: Readonly<Record<SettingsTab, string | null>> = {
  general: icons.settings,
  "film-settings": ToolIcons.film,
  "camera-settings": ToolIcons.cameras,
  diagnostics: icons.diagnostics,
  about: null,
};

export function SettingsView({ initialTab, notice, onSignedIn }: SettingsViewProps) {
  const { platform, log } = useShell();
  const viewState = useMemo(createViewState, []);
  const [loaded, setLoaded] = useState<{ config: CurrentConfig; frameSizes: FrameSizeCache } | null>(null);
  const [loading, setLoading] = useState(true);
  const [opening] = useState(() => tabForDetail(initialTab));
  const [tab, setTab] = useState<SettingsTab>(opening?.tab ?? "general");
  const [filmSubTab, setFilmSubTab] = useState<FilmSubTab>(opening?.filmSubTab ?? "film-types");
  const { showAlert, props: alert } = useAlert();

  const reloadConfig = useCallback(async () => {
    setLoading(true);
    const backend = presetBackend(platform, log);
    const config = await getCurrentConfig(backend);
    const frameSizes = await loadFrameSizeConfig(backend);
    setLoaded({ config, frameSizes });
    setLoading(false);
  }, [platform, log]);

  useEffect(() => {
    void reloadConfig();
    startDiagnosticsReads(platform, log, viewState);
    void (async () => {
      try {
        viewState.set(APP_VERSION_KEY, await platform.invoke("get_app_version", {}));
      } catch (error) {
        log.reportError("Settings", "Failed to read app version:", error);
      }
      try {
        viewState.set(UPDATE_PREFS_KEY, await platform.invoke("get_update_prefs", {}));
      } catch (error) {
        log.reportError("Settings", "Failed to read update preferences:", error);
      }
    })();
  }, [platform, log, reloadConfig, viewState]);

  usePageEvent("selectSettingsTab", (detail) => {
    const choice = tabForDetail(detail);
    if (!choice) return;
    setTab(choice.tab);
    if (choice.filmSubTab) setFilmSubTab(choice.filmSubTab);
  });

  const frame = useMemo<SettingsFrame | null>(
    () => (loaded ? { ...loaded, reloadConfig, showAlert } : null),
    [loaded, reloadConfig, showAlert],
  );

  const content = () => {
    switch (tab) {
      case "general":
        return <GeneralTab notice={notice} onSignedIn={onSignedIn} />;
      case "film-settings":
        return <FilmSettingsTab subTab={filmSubTab} onSubTab={setFilmSubTab} />;
      case "camera-settings":
        return <CameraSettingsTab />;
      case "diagnostics":
        return <DiagnosticsTab />;
      case "about":
        return <AboutTab />;
    }
  };

  return (
    <ViewStateContext.Provider value={viewState}>
      {loading || !frame ? (
        <div id="settings-loading" className="settings-loading">
          Loading settings...
        </div>
      ) : (
        <SettingsContext.Provider value={frame}>
          <div id="settings-view" className="settings-view">
            <div className="settings-tabs" role="tablist">
              {SETTINGS_TABS.map(({ id, caption }) => (
                <TabButton
                  key={id}
                  selected={tab === id}
                  className={`settings-tab${tab === id ? " settings-tab--active" : ""}`}
                  onSelect={() => setTab(id)}
                >
                  {TAB_ICONS[id] ? (
                    <img
                      src={TAB_ICONS[id]!}
                      alt=""
                      className={`settings-tab__icon${id === "general" ? " settings-tab__icon--white" : ""}`}
                    />
                  ) : (
                    <span className="settings-tab__info" aria-hidden="true">
                      i
                    </span>
                  )}
                  {caption}
                </TabButton>
              ))}
            </div>
            <div key={tab} className="settings-tab-content" role="tabpanel">
              {content()}
            </div>
          </div>
        </SettingsContext.Provider>
      )}
      <AlertModal {...alert} />
    </ViewStateContext.Provider>
  );
}
