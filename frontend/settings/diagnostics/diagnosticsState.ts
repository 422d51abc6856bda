// What the Diagnostics tab shows, read when the settings view opens and again on demand. It
// lives in the view so that a configuration reload does not lose it.
import type { Platform } from "../../bridge/platform";
import type { PreviewCacheInfo } from "../../bridge/records";
import type { DebugLogClient } from "../../lib/debugLogClient";
import { plural } from "../../lib/plural";
import { getPreviewCacheInfo } from "../../lib/previewsClient";
import type { ViewState } from "../viewState";

export const DEBUG_ON_KEY = "diagnostics:debug-on";
export const EXIFTOOL_KEY = "diagnostics:exiftool";
export const PREVIEW_CACHE_KEY = "diagnostics:preview-cache";

export type ExifToolStatus = "Available" | "Error - Cannot get version" | "Not installed" | "";

export interface ExifToolState {
  path: string;
  version: string;
  status: ExifToolStatus;
}

export const NO_EXIFTOOL_STATE: ExifToolState = { path: "", version: "", status: "" };

type Backend = Pick<Platform, "invoke">;
type Log = Pick<DebugLogClient, "reportError">;

/** The name the tab's failures carry in the debug log. */
export const DIAGNOSTICS = "Diagnostics";

export async function readDebugState(backend: Backend, log: Log, view: ViewState): Promise<void> {
  try {
    view.set(DEBUG_ON_KEY, await backend.invoke("is_debug_enabled", {}));
  } catch (error) {
    log.reportError(DIAGNOSTICS, "Failed to load debug status:", error);
  }
}

export async function readExifToolState(backend: Backend): Promise<ExifToolState> {
  let path: string;
  try {
    path = await backend.invoke("check_exiftool", {});
  } catch {
    return { path: "Not found", version: "N/A", status: "Not installed" };
  }
  try {
    return { path, version: await backend.invoke("get_exiftool_version", {}), status: "Available" };
  } catch {
    return { path, version: "Unknown", status: "Error - Cannot get version" };
  }
}

export async function readPreviewCache(backend: Backend, log: Log, view: ViewState): Promise<void> {
  try {
    view.set(PREVIEW_CACHE_KEY, await getPreviewCacheInfo(backend));
  } catch (error) {
    view.set(PREVIEW_CACHE_KEY, null);
    log.reportError(DIAGNOSTICS, "Failed to read preview cache info:", error);
  }
}

/** The three reads the view starts when it opens, each on its own. */
export function startDiagnosticsReads(backend: Backend, log: Log, view: ViewState): void {
  void readDebugState(backend, log, view);
  void readExifToolState(backend).then((state) => view.set(EXIFTOOL_KEY, state));
  void readPreviewCache(backend, log, view);
}

export function clearedMessage(cleared: Pick<PreviewCacheInfo, "files">, size: string): string {
  return `Removed ${plural(cleared.files, "preview", "previews")} (${size}).`;
}
