// The thumbnails of the roll's frames: one preview load per photo list, each guarded by its
// generation so that a newer load silences the callbacks of an older one. What arrives within
// one screen frame is applied at once: one new map and one render per frame, not per
// thumbnail, and a frame whose thumbnail did not change keeps its props.
import { useEffect, useRef, useState } from "react";
import { loadPreviews, nextFrame, THUMBNAIL_PX } from "../../../lib/previewsClient";
import { useShell } from "../../../ui/ShellContext";

export interface FrameThumbnails {
  thumbnails: Record<string, string>;
  missing: ReadonlySet<string>;
  progress: { done: number; total: number } | null;
  loadStarted: boolean;
}

const NONE: ReadonlySet<string> = new Set();

/** `before` with the thumbnails (a URL, or null for none) and the progress of one frame. */
export function withArrivals(
  before: FrameThumbnails,
  arrived: ReadonlyMap<string, string | null>,
  progress: { done: number; total: number },
): FrameThumbnails {
  let thumbnails = before.thumbnails;
  let missing = before.missing;
  for (const [path, url] of arrived) {
    if (url) {
      if (thumbnails === before.thumbnails) thumbnails = { ...thumbnails };
      thumbnails[path] = url;
    } else if (!missing.has(path)) {
      if (missing === before.missing) missing = new Set(missing);
      (missing as Set<string>).add(path);
    }
  }
  return { ...before, thumbnails, missing, progress };
}

export function useFrameThumbnails(photos: readonly string[]): FrameThumbnails {
  const { platform, log } = useShell();
  const generation = useRef(0);
  const [state, setState] = useState<FrameThumbnails>({
    thumbnails: {},
    missing: NONE,
    progress: null,
    loadStarted: false,
  });

  useEffect(() => {
    if (photos.length === 0) return;
    const current = ++generation.current;
    const paths = [...photos];
    void log.debugLog(`FilmstripPage: Starting preview load for ${paths.length} paths.`);
    setState({ thumbnails: {}, missing: NONE, progress: { done: 0, total: paths.length }, loadStarted: true });
    let withUrl = 0;
    let arrived = new Map<string, string | null>();
    let progress: { done: number; total: number } | null = null;
    let scheduled = false;
    const apply = () => {
      scheduled = false;
      if (generation.current !== current || !progress) return;
      const batch = arrived;
      const shown = progress;
      arrived = new Map();
      progress = null;
      setState((before) => withArrivals(before, batch, shown));
    };
    void loadPreviews(platform, paths, THUMBNAIL_PX, (path, entry, done, total) => {
      if (generation.current !== current) return;
      if (entry.error) void log.debugLog(`FilmstripPage: Preview issue for ${path}: ${entry.error}`);
      const url = entry.url;
      if (url) withUrl += 1;
      arrived.set(path, url);
      progress = { done, total };
      // The finished load is shown at once.
      if (done >= total) apply();
      else if (!scheduled) {
        scheduled = true;
        nextFrame(apply);
      }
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
