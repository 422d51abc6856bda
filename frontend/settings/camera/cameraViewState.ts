// What the Camera Settings tab keeps in the settings view, since every change reloads the
// view and rebuilds the tab.
import { useViewState } from "../viewState";

/** The name the tab's failures carry in the debug log. */
export const CAMERA_SETTINGS = "CameraSettings";

export interface FrameSizeEditing {
  format: string;
  oldValue: string;
  value: string;
  label: string;
}

export interface FrameSizeRemoval {
  format: string;
  value: string;
}

/** Format value → the text typed in that format's add field. */
export const useNewEntries = () => useViewState<Readonly<Record<string, string>>>("camera:new-entries", {});
export const useFrameSizeEditing = () => useViewState<FrameSizeEditing | null>("camera:editing", null);
export const useFrameSizeRemoval = () => useViewState<FrameSizeRemoval | null>("camera:removing", null);
