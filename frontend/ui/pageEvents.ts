// The page's own events between screens that do not hold each other: a screen asks the
// settings or tools view to show a tab, or the preset screens to reload the configuration.
// They travel through the shell's context, never through a global.

export interface PageEventMap {
  selectSettingsTab: string;
  selectToolsTab: string;
  refreshToolsConfig: undefined;
  refreshFilmFormats: undefined;
  refreshFilmTypes: undefined;
}

export type PageEventName = keyof PageEventMap;

/** Delay of `emitLater`, after the action that sends it has settled. An event reaches the
 * screens listening when it is delivered: a screen the action opens takes what it needs as
 * props instead. */
export const PAGE_EVENT_DELAY_MS = 100;

type Detail<K extends PageEventName> = PageEventMap[K] extends undefined ? [] : [PageEventMap[K]];

export interface PageEvents {
  emit<K extends PageEventName>(name: K, ...detail: Detail<K>): void;
  /** Emits after `PAGE_EVENT_DELAY_MS`, to the listeners there are then. */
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
  return {
    emit: (name, ...detail) => emit(name, detail[0]),
    emitLater: (name, ...detail) => schedule(() => emit(name, detail[0]), PAGE_EVENT_DELAY_MS),
    on: (name, handler) => {
      const set = handlers.get(name) ?? new Set();
      handlers.set(name, set);
      const h = handler as (detail: unknown) => void;
      set.add(h);
      return () => set.delete(h);
    },
  };
}
