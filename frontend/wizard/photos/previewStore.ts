// The previews of the photo step's current pass, held outside React state: each frame and
// the progress pill subscribe to their own part, so a preview arriving redraws one frame and
// the pill, never the whole strip of a long roll. Frames and pill are told once per screen
// frame, together, so the page renders and lays out once per frame however many previews
// arrived in it; the pill gets a new count once per pop of its count, as it shows them.
import { nextFrame, type FrameScheduler } from "../../lib/previewsClient";
import { countWait } from "../shared/PreviewProgress";

export interface PassProgress {
  done: number;
  total: number;
}

type Listener = () => void;

/** Decodes the image at `url` away from the page: whether it can be shown, or null at once
 * where there is nothing to wait for. */
export type ImageDecoder = (url: string) => Promise<boolean> | null;

/** The web view's own decoder, off the main thread: a frame gets its image with its size known,
 * so the strip lays it out once instead of first as an empty image and again once loaded.
 * Null where the web view has none: a frame then shows its image as it loads. */
export const decodeImage: ImageDecoder | null =
  typeof Image === "function" && typeof Image.prototype.decode === "function"
    ? (url) => {
        const image = new Image();
        image.src = url;
        // A decoder that gives up on an image it has loaded all the same still shows it.
        return image.decode().then(
          () => true,
          () => image.complete && image.naturalWidth > 0,
        );
      }
    : null;

export class PreviewStore {
  private urls = new Map<string, string>();
  private missing = new Set<string>();
  /** The URL each path is being decoded for; a newer one or a new pass outdates it. */
  private decoding = new Map<string, string>();
  /** Previews of frames nobody watches (far from the view): decoded once a frame asks. */
  private undecoded = new Map<string, string>();
  private progressValue: PassProgress | null = null;
  private pendingProgress: PassProgress | null = null;
  /** Paths whose preview changed since the last publish. */
  private pendingPaths = new Set<string>();
  private publishScheduled = false;
  /** When the pill was last given a count of this pass, and the wait for its next one. */
  private countShownAt = Number.NEGATIVE_INFINITY;
  private countTimer: ReturnType<typeof setTimeout> | null = null;

  constructor(
    private readonly schedule: FrameScheduler = nextFrame,
    private readonly decode: ImageDecoder | null = decodeImage,
  ) {}
  private byPath = new Map<string, Set<Listener>>();
  private progressListeners = new Set<Listener>();

  urlOf = (path: string): string | undefined => this.urls.get(path);
  isMissing = (path: string): boolean => this.missing.has(path);
  progress = (): PassProgress | null => this.progressValue;

  subscribePath(path: string, listener: Listener): () => void {
    const set = this.byPath.get(path) ?? new Set();
    this.byPath.set(path, set);
    set.add(listener);
    const waiting = this.undecoded.get(path);
    if (waiting !== undefined) {
      this.undecoded.delete(path);
      this.showWhenDecoded(path, waiting);
    }
    return () => {
      set.delete(listener);
      if (set.size === 0) this.byPath.delete(path);
    };
  }

  subscribeProgress = (listener: Listener): (() => void) => {
    this.progressListeners.add(listener);
    return () => this.progressListeners.delete(listener);
  };

  /** A new pass (or none, for null): every preview is forgotten. */
  reset(progress: PassProgress | null): void {
    const touched = new Set([...this.urls.keys(), ...this.missing, ...this.pendingPaths]);
    this.decoding.clear();
    this.undecoded.clear();
    this.urls.clear();
    this.missing.clear();
    this.pendingPaths.clear();
    for (const path of touched) this.notifyPath(path);
    this.countShownAt = Number.NEGATIVE_INFINITY;
    this.setProgress(progress);
  }

  /** What one callback of the pass reported for `path`. */
  report(path: string, url: string | null, progress: PassProgress): void {
    if (url) {
      if (this.urls.get(path) !== url) this.showOrKeep(path, url);
    } else {
      this.decoding.delete(path);
      this.undecoded.delete(path);
      if (!this.missing.has(path)) {
        this.missing.add(path);
        this.pendingPaths.add(path);
      }
    }
    // Previews of a long roll arrive faster than the screen paints: the pill shows the count
    // once per frame, and the finished pass at once.
    this.pendingProgress = progress;
    if (progress.done >= progress.total) this.publish();
    else this.schedulePublish();
  }

  /** The image at `url` could not be shown for `path` (a file the web view cannot decode):
   * the frame shows "No preview" instead and no lightbox opens on it. A later URL of the
   * same path is left alone. */
  markBroken(path: string, url: string): void {
    if (this.urls.get(path) !== url) return;
    this.urls.delete(path);
    this.missing.add(path);
    this.notifyPath(path);
  }

  /** Loading and decoding an image costs the page's main thread, and a frame far from the view
   * is not drawn: a preview nobody watches waits until its frame comes near and asks for it. */
  private showOrKeep(path: string, url: string): void {
    if (this.byPath.has(path) || this.decode === null) {
      this.showWhenDecoded(path, url);
    } else {
      this.decoding.delete(path);
      this.undecoded.set(path, url);
    }
  }

  private showWhenDecoded(path: string, url: string): void {
    const decoded = this.decode?.(url) ?? null;
    if (decoded === null) {
      this.decoding.delete(path);
      this.urls.set(path, url);
      this.pendingPaths.add(path);
      return;
    }
    this.decoding.set(path, url);
    void decoded.then((shown) => {
      if (this.decoding.get(path) !== url) return;
      this.decoding.delete(path);
      if (shown) {
        this.urls.set(path, url);
      } else {
        this.urls.delete(path);
        this.missing.add(path);
      }
      this.pendingPaths.add(path);
      this.schedulePublish();
    });
  }

  private schedulePublish(): void {
    if (this.publishScheduled) return;
    this.publishScheduled = true;
    this.schedule(() => {
      this.publishScheduled = false;
      this.publish();
    });
  }

  /** Tells the frames whose previews changed, then the pill. */
  private publish(): void {
    const paths = [...this.pendingPaths];
    this.pendingPaths.clear();
    for (const path of paths) this.notifyPath(path);
    const pending = this.pendingProgress;
    if (!pending) return;
    // The pill rendered for a count it holds back would cost a render an event and show nothing.
    const shown = this.progressValue;
    const wait = countWait(this.countShownAt, Date.now());
    const finished = pending.done >= pending.total;
    const newPass = !shown || pending.total !== shown.total || pending.done < shown.done;
    if (finished || newPass || wait === 0) {
      if (!finished) this.countShownAt = Date.now();
      this.setProgress(pending);
    } else if (this.countTimer === null) {
      this.countTimer = setTimeout(() => {
        this.countTimer = null;
        this.schedulePublish();
      }, wait);
    }
  }

  private setProgress(progress: PassProgress | null): void {
    this.pendingProgress = null;
    if (this.countTimer !== null) clearTimeout(this.countTimer);
    this.countTimer = null;
    const now = this.progressValue;
    if (now === progress || (now && progress && now.done === progress.done && now.total === progress.total)) return;
    this.progressValue = progress;
    for (const listener of [...this.progressListeners]) listener();
  }

  private notifyPath(path: string): void {
    for (const listener of [...(this.byPath.get(path) ?? [])]) listener();
  }
}
