// The page's own events between screens that do not hold each other: a screen asks the
// settings or tools view to show a tab, or the preset screens to reload the configuration.
// They travel through the shell's context, never through a global.
import { useEffect, useRef } from "react";
import { useShell } from "./ShellContext";

export interface PageEventMap {
  selectSettingsTab: string;
  selectToolsTab: string;
  refreshToolsConfig: undefined;
  refreshFilmFormats: undefined;
  refreshFilmTypes: undefined;
}

export type PageEventName = keyof PageEventMap;

/** Delay that lets a screen mounted by the same action start listening first. */
export const PAGE_EVENT_DELAY_MS = 100;
const PAGE_EVENT_RETRY_MS = 50;
const PAGE_EVENT_RETRIES = 40;

type Detail<K extends PageEventName> = PageEventMap[K] extends undefined ? [] : [PageEventMap[K]];

export interface PageEvents {
  emit<K extends PageEventName>(name: K, ...detail: Detail<K>): void;
  /** Emits after `PAGE_EVENT_DELAY_MS`, for a listener that the same action mounts. */
  emitLater<K extends PageEventName>(name: K, ...detail: Detail<K>): void;
  on<K extends PageEventName>(name: K, handler: (detail: PageEventMap[K]) => void): () => void;
}

export function createPageEvents(
  schedule: (run: () => void, ms: number) => void = (run, ms) => void setTimeout(run, ms),
): PageEvents {
  const handlers = new Map<PageEventName, Set<(detail: unknown) => void>>();
  const emit = (name: PageEventName, detail: unknown) => {
    for (const handler of [...(handlers.get(name) ?? [])]) handler(detail);
  };
  // A screen mounted by the same action may not listen yet when the delay ends on a busy
  // machine: look again for a while before the event is given up.
  const deliverWhenHeard = (name: PageEventName, detail: unknown, triesLeft: number) => {
    if ((handlers.get(name)?.size ?? 0) > 0 || triesLeft === 0) emit(name, detail);
    else schedule(() => deliverWhenHeard(name, detail, triesLeft - 1), PAGE_EVENT_RETRY_MS);
  };
  return {
    emit: (name, ...detail) => emit(name, detail[0]),
    emitLater: (name, ...detail) =>
      schedule(() => deliverWhenHeard(name, detail[0], PAGE_EVENT_RETRIES), PAGE_EVENT_DELAY_MS),
    on: (name, handler) => {
      const set = handlers.get(name) ?? new Set();
      handlers.set(name, set);
      const h = handler as (detail: unknown) => void;
      set.add(h);
      return () => set.delete(h);
    },
  };
}

/** Calls `handler` for every `name` event while the component is shown. */
export function usePageEvent<K extends PageEventName>(
  name: K,
  handler: (detail: PageEventMap[K]) => void,
): void {
  const { events } = useShell();
  const latest = useRef(handler);
  latest.current = handler;
  useEffect(() => events.on(name, (detail) => latest.current(detail)), [events, name]);
}
