// The previews of the photo step's current list. Each new list starts a pass; callbacks of an
// older pass (or of a pass ended by Clear All) change nothing.
import { useCallback, useEffect, useRef, useState } from "react";
import type { Platform } from "../../bridge/platform";
import type { DebugLogClient } from "../../shell/debugLogClient";
import { loadPreviews, THUMBNAIL_PX } from "../../shell/previews/previewsClient";

export interface PreviewProgressCount {
  done: number;
  total: number;
}

const NOTHING_MISSING: ReadonlySet<string> = new Set();

export function usePreviewPass(platform: Platform, log: DebugLogClient) {
  const pass = useRef({ n: 0 });
  const [urls, setUrls] = useState<Readonly<Record<string, string>>>({});
  const [missing, setMissing] = useState<ReadonlySet<string>>(NOTHING_MISSING);
  const [progress, setProgress] = useState<PreviewProgressCount | null>(null);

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
      setUrls({});
      setMissing(NOTHING_MISSING);
      setProgress({ done: 0, total: paths.length });
      void loadPreviews(platform, paths, THUMBNAIL_PX, (path, entry, done, total) => {
        if (pass.current.n !== mine) return;
        const url = entry.url;
        if (url) setUrls((prev) => (prev[path] === url ? prev : { ...prev, [path]: url }));
        else setMissing((prev) => (prev.has(path) ? prev : new Set(prev).add(path)));
        if (entry.error) void log.debugLogInfo("PhotoSelection", `Preview issue for ${path}: ${entry.error}`);
        setProgress({ done, total });
      });
    },
    [platform, log],
  );

  const end = useCallback(() => {
    pass.current.n += 1;
    setUrls({});
    setMissing(NOTHING_MISSING);
    setProgress(null);
  }, []);

  return { urls, missing, progress, start, end };
}
