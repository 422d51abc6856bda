// Which frames of the strip lie within a view's width of what the user sees. A long roll's
// previews arrive faster than the screen paints: the frames nobody can see yet take theirs
// once, as they come near, instead of a render each; a view's width ahead, so that a frame has
// its preview before it scrolls in.

type NearListener = (near: boolean) => void;

export class NearView {
  private observer: IntersectionObserver | null = null;
  private readonly listeners = new Map<Element, NearListener>();

  /** Starts telling the watched elements against `root`, the strip's scrolling area. Where the
   * web view cannot tell, every element stays near. */
  attach(root: HTMLElement): void {
    if (typeof IntersectionObserver !== "function") return;
    this.observer = new IntersectionObserver(
      (entries) => {
        for (const entry of entries) this.listeners.get(entry.target)?.(entry.isIntersecting);
      },
      { root, rootMargin: "0px 100%" },
    );
    for (const element of this.listeners.keys()) this.observer.observe(element);
  }

  detach(): void {
    this.observer?.disconnect();
    this.observer = null;
  }

  watch(element: Element, listener: NearListener): () => void {
    this.listeners.set(element, listener);
    this.observer?.observe(element);
    return () => {
      this.listeners.delete(element);
      this.observer?.unobserve(element);
    };
  }
}
