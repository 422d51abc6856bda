// The previews of the photo step's current pass, held outside React state: each frame and
// the progress pill subscribe to their own part, so a preview arriving redraws one frame and
// the pill, never the whole strip of a long roll.

export interface PassProgress {
  done: number;
  total: number;
}

type Listener = () => void;

export class PreviewStore {
  private urls = new Map<string, string>();
  private missing = new Set<string>();
  private progressValue: PassProgress | null = null;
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
    this.setProgress(progress);
  }

  private setProgress(progress: PassProgress | null): void {
    const now = this.progressValue;
    if (now === progress || (now && progress && now.done === progress.done && now.total === progress.total)) return;
    this.progressValue = progress;
    for (const listener of [...this.progressListeners]) listener();
  }

  private notifyPath(path: string): void {
    for (const listener of [...(this.byPath.get(path) ?? [])]) listener();
  }
}
