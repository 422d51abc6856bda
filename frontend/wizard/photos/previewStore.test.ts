import { describe, expect, it } from "vitest";
import { PreviewStore } from "./previewStore";

describe("PreviewStore progress", () => {
  it("shows the count once per frame and the finished pass at once", () => {
    const frames: (() => void)[] = [];
    const store = new PreviewStore((publish) => frames.push(publish));
    const seen: (string | null)[] = [];
    store.subscribeProgress(() => {
      const p = store.progress();
      seen.push(p && `${p.done}/${p.total}`);
    });
    store.reset({ done: 0, total: 4 });
    store.report("/r/a.jpg", "u-a", { done: 1, total: 4 });
    store.report("/r/b.jpg", "u-b", { done: 2, total: 4 });
    expect(store.progress()).toEqual({ done: 0, total: 4 });
    expect(frames).toHaveLength(1);
    frames.shift()!();
    store.report("/r/c.jpg", null, { done: 3, total: 4 });
    store.report("/r/d.jpg", "u-d", { done: 4, total: 4 });
    // The frame asked for before the end has nothing left to show.
    frames.shift()!();
    expect(seen).toEqual(["0/4", "2/4", "4/4"]);
    expect([store.urlOf("/r/b.jpg"), store.isMissing("/r/c.jpg")]).toEqual(["u-b", true]);
  });
});
