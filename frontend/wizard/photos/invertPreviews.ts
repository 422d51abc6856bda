// The "invert previews" choice for negative scans, shared by every screen that shows a strip
// of previews. Storage that cannot be reached means off, and nothing is remembered.
export const INVERT_PREVIEWS_KEY = "filmstrip-invert-previews";

type Store = () => Pick<Storage, "getItem" | "setItem">;
const webStorage: Store = () => window.localStorage;

export function readInvertPreviews(storage: Store = webStorage): boolean {
  try {
    return storage().getItem(INVERT_PREVIEWS_KEY) === "true";
  } catch {
    return false;
  }
}

export function writeInvertPreviews(on: boolean, storage: Store = webStorage): void {
  try {
    storage().setItem(INVERT_PREVIEWS_KEY, on ? "true" : "false");
  } catch {
    // Not remembered; the switch still works for this showing.
  }
}
