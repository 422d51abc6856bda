// The "invert previews" choice for negative scans, shared by every screen that shows a strip
// of previews. Storage that cannot be reached means off, and nothing is remembered.
import { readStoredFlag, webStorage, writeStoredFlag, type FlagStore } from "./storedFlag";

export const INVERT_PREVIEWS_KEY = "filmstrip-invert-previews";

/** `ifUnreadable` lets a screen that follows the choice keep what it shows. */
export function readInvertPreviews(storage: FlagStore = webStorage, ifUnreadable = false): boolean {
  return readStoredFlag(INVERT_PREVIEWS_KEY, storage, ifUnreadable);
}

export function writeInvertPreviews(on: boolean, storage: FlagStore = webStorage): void {
  writeStoredFlag(INVERT_PREVIEWS_KEY, on, storage);
}
