// On/off choices kept in the web view's storage as "true" or "false". The storage may refuse
// to be reached (a locked-down web view); a choice then simply is not remembered.
export type FlagStore = () => Pick<Storage, "getItem" | "setItem">;

export const webStorage: FlagStore = () => window.localStorage;

/** Only "true" reads as on; `ifUnreadable` is what a refused read yields. */
export function readStoredFlag(key: string, storage: FlagStore = webStorage, ifUnreadable = false): boolean {
  try {
    return storage().getItem(key) === "true";
  } catch {
    return ifUnreadable;
  }
}

/** Stores the choice; a refused write goes to `onRefused`, never to the caller. */
export function writeStoredFlag(
  key: string,
  on: boolean,
  storage: FlagStore = webStorage,
  onRefused: (error: unknown) => void = () => {},
): void {
  try {
    storage().setItem(key, on ? "true" : "false");
  } catch (error) {
    onRefused(error);
  }
}
