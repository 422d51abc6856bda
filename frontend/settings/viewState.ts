// State that a settings tab keeps in the view rather than in itself: every configuration
// change reloads the view and rebuilds its tabs, and what the user was doing must outlive that.
import { createContext, useCallback, useContext, useSyncExternalStore } from "react";

export interface ViewState {
  get(key: string): unknown;
  has(key: string): boolean;
  set(key: string, value: unknown): void;
  subscribe(listener: () => void): () => void;
}

export function createViewState(): ViewState {
  const values = new Map<string, unknown>();
  const listeners = new Set<() => void>();
  return {
    get: (key) => values.get(key),
    has: (key) => values.has(key),
    set: (key, value) => {
      if (values.get(key) === value) return;
      values.set(key, value);
      for (const listener of [...listeners]) listener();
    },
    subscribe: (listener) => {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
  };
}

/** Keys of what the view reads when it opens. */
export const APP_VERSION_KEY = "app-version";
export const UPDATE_PREFS_KEY = "update-prefs";

export const ViewStateContext = createContext<ViewState | null>(null);

type Update<T> = T | ((previous: T) => T);

/** Like useState, but the value lives in the settings view under `key`. */
export function useViewState<T>(key: string, initial: T): [T, (update: Update<T>) => void] {
  const store = useContext(ViewStateContext);
  if (!store) throw new Error("useViewState outside the settings view");
  const value = useSyncExternalStore(store.subscribe, () => (store.has(key) ? (store.get(key) as T) : initial));
  const set = useCallback(
    (update: Update<T>) => {
      const previous = store.has(key) ? (store.get(key) as T) : initial;
      store.set(key, typeof update === "function" ? (update as (p: T) => T)(previous) : update);
    },
    // `initial` only matters before the first set.
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [store, key],
  );
  return [value, set];
}
