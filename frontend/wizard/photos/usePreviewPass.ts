// The previews of the photo step's current list. Each new list starts a pass; callbacks of an
// older pass (or of a pass ended by Clear All) change nothing.
import { useCallback, useEffect, useRef, useState, useSyncExternalStore } from "react";
import type { Platform } from "../../bridge/platform";
import type { DebugLogClient } from "../../lib/debugLogClient";
import { loadPreviews, THUMBNAIL_PX } from "../../lib/previewsClient";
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

/** The preview state of one frame. */
export function useFramePreview(store: PreviewStore, path: string): { url: string | undefined; missing: boolean } {
  const subscribe = useCallback((listener: () => void) => store.subscribePath(path, listener), [store, path]);
  const url = useSyncExternalStore(subscribe, () => store.urlOf(path));
  const missing = useSyncExternalStore(subscribe, () => store.isMissing(path));
  return { url, missing };
}

export function usePassProgress(store: PreviewStore) {
  return useSyncExternalStore(store.subscribeProgress, store.progress);
}
