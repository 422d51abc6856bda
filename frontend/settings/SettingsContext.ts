// What the settings view hands its tabs: the configuration it loaded, the way to reload it
// after a change, and its one alert.
import { createContext, useContext } from "react";
import type { CurrentConfig } from "../presets/configStore";
import type { FrameSizeCache } from "../presets/frameSizeConfig";
import type { AlertType } from "../ui/dialogs/alerts";

export interface SettingsFrame {
  config: CurrentConfig;
  frameSizes: FrameSizeCache;
  /** Reloads the configuration; the tabs are rebuilt while "Loading settings..." shows. */
  reloadConfig: () => Promise<void>;
  showAlert: (message: string, type?: AlertType) => void;
}

export const SettingsContext = createContext<SettingsFrame | null>(null);

export function useSettings(): SettingsFrame {
  const frame = useContext(SettingsContext);
  if (!frame) throw new Error("useSettings outside the settings view");
  return frame;
}
