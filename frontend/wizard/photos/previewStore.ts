// The previews of the photo step's current pass, held outside React state: each frame and
// the progress pill subscribe to their own part, so a preview arriving redraws one frame and
// the pill, never the whole strip of a long roll.

export interface PassProgress {
  done: number;
  total: number;
}

type Listener = () => void;

/** Runs `publish` before the next paint; at once where the page has no frames to wait for. */
type FrameScheduler = (publish: () => void) => void;

const nextFrame: FrameScheduler = (publish) =>
  typeof requestAnimationFrame === "function" ? void requestAnimationFrame(publish) : publish();

export class PreviewStore {
  private urls = new Map<string, string>();
  private missing = new Set<string>();
  private progressValue: PassProgress | null = null;
  private pendingProgress: PassProgress | null = null;
  private publishScheduled = false;

  constructor(private readonly schedule: FrameScheduler = nextFrame) {}
  private byPath = new Map<string, Set<Listener>>();
  private progressListeners = new Set<Listener>();

  urlOf = (path: string): string | undefined => this.urls.get(path);
  isMissing = (path: string): boolean => this.missing.has(path);
  progress = (): PassProgress | null => this.progressValue;

  subscribePath(path: string, listener: Listener): () => void {
    const set = this.byPath.get(path) ?? new Set();
    this.byPath.set(path, set);
    set.add(listener);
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
    const touched = [...this.urls.keys(), ...this.missing];
    this.urls.clear();
    this.missing.clear();
    for (const path of touched) this.notifyPath(path);
    this.setProgress(progress);
  }

  /** What one callback of the pass reported for `path`. */
  report(path: string, url: string | null, progress: PassProgress): void {
    if (url) {
      if (this.urls.get(path) !== url) {
        this.urls.set(path, url);
        this.notifyPath(path);
      }
    } else if (!this.missing.has(path)) {
      this.missing.add(path);
      this.notifyPath(path);
    }
    // Previews of a long roll arrive faster than the screen paints: the pill shows the count
    // once per frame, and the finished pass at once.
    if (progress.done >= progress.total) {
      this.setProgress(progress);
      return;
    }
    this.pendingProgress = progress;
    if (this.publishScheduled) return;
    this.publishScheduled = true;
    this.schedule(() => {
      this.publishScheduled = false;
      const pending = this.pendingProgress;
      this.pendingProgress = null;
      if (pending) this.setProgress(pending);
    });
  }

  private setProgress(progress: PassProgress | null): void {
    this.pendingProgress = null;
    const now = this.progressValue;
    if (now === progress || (now && progress && now.done === progress.done && now.total === progress.total)) return;
    this.progressValue = progress;
    for (const listener of [...this.progressListeners]) listener();
  }

  private notifyPath(path: string): void {
    for (const listener of [...(this.byPath.get(path) ?? [])]) listener();
  }
}
