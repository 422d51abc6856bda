// The previews of the photo step's current list. Each new list starts a pass; callbacks of an
// older pass (or of a pass ended by Clear All) change nothing.
import { useCallback, useEffect, useLayoutEffect, useRef, useState, useSyncExternalStore, type RefObject } from "react";
import type { Platform } from "../../bridge/platform";
import type { DebugLogClient } from "../../lib/debugLogClient";
import { loadPreviews, THUMBNAIL_PX } from "../../lib/previewsClient";
import type { NearView } from "./nearView";
import { PreviewStore } from "./previewStore";

export function usePreviewPass(platform: Platform, log: DebugLogClient) {
  const [store] = useState(() => new PreviewStore());
  const pass = useRef({ n: 0 });

  // Leaving the step ends its pass.
  useEffect(() => {
    const counter = pass.current;
    return () => {
      counter.n += 1;
    };
  }, []);

  const start = useCallback(
    (paths: readonly string[]) => {
      const mine = ++pass.current.n;
      store.reset({ done: 0, total: paths.length });
      void loadPreviews(platform, paths, THUMBNAIL_PX, (path, entry, done, total) => {
        if (pass.current.n !== mine) return;
        store.report(path, entry.url, { done, total });
        if (entry.error) void log.debugLogInfo("PhotoSelection", `Preview issue for ${path}: ${entry.error}`);
      });
    },
    [platform, log, store],
  );

  const end = useCallback(() => {
    pass.current.n += 1;
    store.reset(null);
  }, [store]);

  return { store, start, end };
}

/** The preview state of one frame. While `live` is false the frame is not told of changes: it
 * shows what it last read until it is live again, and then reads the store anew. */
export function useFramePreview(
  store: PreviewStore,
  path: string,
  live = true,
): { url: string | undefined; missing: boolean } {
  const subscribe = useCallback(
    (listener: () => void) => (live ? store.subscribePath(path, listener) : () => {}),
    [store, path, live],
  );
  const url = useSyncExternalStore(subscribe, () => store.urlOf(path));
  const missing = useSyncExternalStore(subscribe, () => store.isMissing(path));
  return { url, missing };
}

/** Whether `element` is near the strip's view; near until `nearView` says otherwise. */
export function useNearView(element: RefObject<HTMLElement | null>, nearView: NearView): boolean {
  const [near, setNear] = useState(true);
  // Watching before the first paint, so the first answer comes with the first frame drawn.
  useLayoutEffect(() => {
    const target = element.current;
    return target ? nearView.watch(target, setNear) : undefined;
  }, [element, nearView]);
  return near;
}

export function usePassProgress(store: PreviewStore) {
  return useSyncExternalStore(store.subscribeProgress, store.progress);
}
