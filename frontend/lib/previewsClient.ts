// The page's side of the preview cache: the previews of a whole list followed as they arrive,
// one large preview, and what to show when no preview can be made. Screens never show a
// scan file directly when a preview can stand in for it.
import { errorText, type Platform } from "../bridge/platform";
import type { PreviewCacheInfo } from "../bridge/records";
import { PREVIEW_RAW_EXTENSIONS } from "./photoFormats";

/** Longest side of the previews of a list. */
export const THUMBNAIL_PX = 800;
/** Longest side of the single large preview. */
export const LIGHTBOX_PX = 1600;

export { PREVIEW_RAW_EXTENSIONS };

/** True when the text after the last "." (the whole path when it has none), lower-cased, is
 * a camera-raw kind. */
export function isPreviewRaw(path: string): boolean {
  const dot = path.lastIndexOf(".");
  return PREVIEW_RAW_EXTENSIONS.includes(path.slice(dot + 1).toLowerCase());
}

export interface PreviewEntry {
  /** The preview's URL, the photo's own URL as a fallback, or null. */
  url: string | null;
  /** True when `url` is the photo file itself. */
  fallback: boolean;
  /** The back end's reason when no preview was made. */
  error?: string;
}

type PreviewPlatform = Pick<Platform, "invoke" | "listen" | "assetUrl">;

/** What to show for `path`: its preview, or for a file the web view can show, the file. */
export function previewEntry(
  assetUrl: (path: string) => string,
  path: string,
  previewPath: string | null,
  error: string | null,
): PreviewEntry {
  if (previewPath) return { url: assetUrl(previewPath), fallback: false };
  const reason = error ?? undefined;
  if (isPreviewRaw(path)) return { url: null, fallback: false, error: reason };
  return { url: assetUrl(path), fallback: true, error: reason };
}

/** A request's id: the time in base 36 and six random base-36 characters, so two requests
 * of the same millisecond differ. */
export function makeSessionId(now: number = Date.now()): string {
  const random = new Uint32Array(6);
  crypto.getRandomValues(random);
  return `${now.toString(36)}-${Array.from(random, (n) => (n % 36).toString(36)).join("")}`;
}

/** Runs `publish` before the next paint; at once where the page has no frames to wait for. */
export type FrameScheduler = (publish: () => void) => void;

/** Previews of a long list arrive faster than the screen paints: screens gather what arrived
 * and show it once per frame. */
export const nextFrame: FrameScheduler = (publish) =>
  typeof requestAnimationFrame === "function" ? void requestAnimationFrame(publish) : publish();

export type PreviewCallback = (path: string, entry: PreviewEntry, done: number, total: number) => void;

/** Asks for the previews of `paths` and calls `onEach` exactly once per list position (done
 * counts from 1 to the list's length), also when the command fails as a whole. Resolves with
 * the entries by path when the request is over. */
export async function loadPreviews(
  platform: PreviewPlatform,
  paths: readonly string[],
  targetPx: number,
  onEach?: PreviewCallback,
): Promise<Map<string, PreviewEntry>> {
  const entries = new Map<string, PreviewEntry>();
  if (paths.length === 0) return entries;
  const session = makeSessionId();
  const reported = new Set<number>();
  // Registered before the command, so not one event of this request can be missed.
  const unlisten = await platform.listen("preview-ready", (event) => {
    if (event.session !== session) return;
    // A position is reported once; the back end never repeats one, a stray copy is dropped.
    if (reported.has(event.done)) return;
    reported.add(event.done);
    const entry = previewEntry(platform.assetUrl, event.path, event.preview_path, event.error);
    entries.set(event.path, entry);
    onEach?.(event.path, entry, event.done, event.total);
  });
  try {
    await platform.invoke("generate_previews", { paths: [...paths], targetPx, session });
  } catch (error) {
    const text = errorText(error);
    let done = reported.size;
    paths.forEach((path, index) => {
      if (reported.has(index + 1)) return;
      reported.add(index + 1);
      const entry = previewEntry(platform.assetUrl, path, null, text);
      entries.set(path, entry);
      done += 1;
      onEach?.(path, entry, done, paths.length);
    });
  } finally {
    unlisten();
  }
  return entries;
}

/** The URL of the large preview of `path`, or null on any failure (the screen keeps what it
 * showed). */
export async function getLightboxPreview(
  platform: Pick<Platform, "invoke" | "assetUrl">,
  path: string,
  targetPx: number = LIGHTBOX_PX,
): Promise<string | null> {
  try {
    const previewPath = await platform.invoke("get_preview", { path, targetPx });
    return previewPath ? platform.assetUrl(previewPath) : null;
  } catch {
    return null;
  }
}

/** The preview cache's size, for Settings; failures pass through. */
export function getPreviewCacheInfo(platform: Pick<Platform, "invoke">): Promise<PreviewCacheInfo> {
  return platform.invoke("get_preview_cache_info", {});
}

/** Empties the preview cache and answers what was removed; failures pass through. */
export function clearPreviewCache(platform: Pick<Platform, "invoke">): Promise<PreviewCacheInfo> {
  return platform.invoke("clear_preview_cache", {});
}
