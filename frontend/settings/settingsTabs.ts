// The tabs of the settings view, and what a "selectSettingsTab" detail chooses.
export type SettingsTab = "general" | "film-settings" | "camera-settings" | "diagnostics" | "about";
export type FilmSubTab = "film-types" | "film-formats";

export const SETTINGS_TABS: readonly { id: SettingsTab; caption: string }[] = [
  { id: "general", caption: "General" },
  { id: "film-settings", caption: "Film Settings" },
  { id: "camera-settings", caption: "Camera Settings" },
  { id: "diagnostics", caption: "Diagnostics" },
  { id: "about", caption: "About" },
];

export interface TabChoice {
  tab: SettingsTab;
  filmSubTab?: FilmSubTab;
}

/** The tab (and film sub-tab) a detail names, or null for one the view does not know. */
export function tabForDetail(detail: unknown): TabChoice | null {
  switch (detail) {
    case "general":
    case "film-settings":
    case "camera-settings":
    case "diagnostics":
    case "about":
      return { tab: detail };
    case "film-types":
    case "film-formats":
      return { tab: "film-settings", filmSubTab: detail };
    case "camera-sizes":
      return { tab: "camera-settings" };
    default:
      return null;
  }
}
