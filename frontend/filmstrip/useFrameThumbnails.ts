// The thumbnails of the roll's frames: one preview load per photo list, each guarded by its
// generation so that a newer load silences the callbacks of an older one.
import { useEffect, useRef, useState } from "react";
import { loadPreviews, THUMBNAIL_PX } from "../shell/previews/previewsClient";
import { useShell } from "../shell/ShellContext";

export interface FrameThumbnails {
  thumbnails: Record<string, string>;
  missing: ReadonlySet<string>;
  progress: { done: number; total: number } | null;
  loadStarted: boolean;
}

const NONE: ReadonlySet<string> = new Set();

export function useFrameThumbnails(photos: readonly string[]): FrameThumbnails {
  const { platform, log } = useShell();
  const generation = useRef(0);
  const [state, setState] = useState<FrameThumbnails>({ thumbnails: {}, missing: NONE, progress: null, loadStarted: false });

  useEffect(() => {
    if (photos.length === 0) return;
    const current = ++generation.current;
    const paths = [...photos];
    void log.debugLog(`FilmstripPage: Starting preview load for ${paths.length} paths.`);
    setState({ thumbnails: {}, missing: NONE, progress: { done: 0, total: paths.length }, loadStarted: true });
    let withUrl = 0;
    void loadPreviews(platform, paths, THUMBNAIL_PX, (path, entry, done, total) => {
      if (generation.current !== current) return;
      if (entry.error) void log.debugLog(`FilmstripPage: Preview issue for ${path}: ${entry.error}`);
      const url = entry.url;
      if (url) withUrl += 1;
      setState((before) => ({
        ...before,
        thumbnails: url ? { ...before.thumbnails, [path]: url } : before.thumbnails,
        missing: url ? before.missing : new Set([...before.missing, path]),
        progress: { done, total },
      }));
    }).then(() => {
      if (generation.current !== current) return;
      void log.debugLog(`FilmstripPage: Preview load finished. Success=${withUrl}, Failed=${paths.length - withUrl}.`);
    });
  }, [photos, platform, log]);

  useEffect(
    () => () => {
      // Leaving the page outdates every load still running.
      generation.current += 1;
    },
    [],
  );

  return state;
}
