import { afterEach, describe, expect, it, vi } from "vitest";
import { PREVIEW_PROGRESS_POP_MS } from "../shared/PreviewProgress";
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

describe("PreviewStore tells the pill a count once a pop", () => {
  afterEach(() => vi.useRealTimers());

  it("holds the counts that come while the pill's pop plays, then tells the latest; a new pass and the end at once", () => {
    vi.useFakeTimers();
    const frames: (() => void)[] = [];
    const store = new PreviewStore((publish) => frames.push(publish), null);
    const nextFrame = () => frames.splice(0).forEach((publish) => publish());
    const seen: string[] = [];
    store.subscribeProgress(() => seen.push(`${store.progress()?.done}/${store.progress()?.total}`));
    store.reset({ done: 0, total: 9 });
    store.report("/r/1.jpg", "u-1", { done: 1, total: 9 });
    nextFrame();
    for (const done of [2, 3, 4]) {
      store.report(`/r/${done}.jpg`, `u-${done}`, { done, total: 9 });
      nextFrame();
    }
    // The frames are told at once; the pill has its first count only.
    expect([seen, store.urlOf("/r/4.jpg")]).toEqual([["0/9", "1/9"], "u-4"]);
    vi.advanceTimersByTime(PREVIEW_PROGRESS_POP_MS);
    nextFrame();
    expect(seen).toEqual(["0/9", "1/9", "4/9"]);
    store.report("/r/5.jpg", "u-5", { done: 5, total: 9 });
    store.report("/r/9.jpg", "u-9", { done: 9, total: 9 });
    store.reset({ done: 0, total: 3 });
    store.report("/r/a.jpg", "u-a", { done: 1, total: 3 });
    nextFrame();
    expect(seen).toEqual(["0/9", "1/9", "4/9", "9/9", "0/3", "1/3"]);
    // Nothing is left waiting for a pass that is gone.
    vi.advanceTimersByTime(PREVIEW_PROGRESS_POP_MS);
    nextFrame();
    expect(seen).toHaveLength(6);
  });
});

describe("PreviewStore broken images", () => {
  const cases = [
    { name: "the shown URL fails", broken: "u-a", url: undefined, missing: true, notified: 1 },
    { name: "an older URL fails after a newer one came", broken: "u-old", url: "u-a", missing: false, notified: 0 },
  ];
  it.each(cases)("$name", ({ broken, url, missing, notified }) => {
    const store = new PreviewStore((publish) => publish());
    store.reset({ done: 0, total: 1 });
    store.report("/r/a.tif", "u-a", { done: 1, total: 1 });
    let calls = 0;
    store.subscribePath("/r/a.tif", () => (calls += 1));
    store.markBroken("/r/a.tif", broken);
    expect([store.urlOf("/r/a.tif"), store.isMissing("/r/a.tif"), calls]).toEqual([url, missing, notified]);
  });
});

describe("PreviewStore decoding before showing", () => {
  const cases = [
    {
      name: "a decoded image is shown once decoded",
      decodes: true,
      resetFirst: false,
      url: "u-a",
      missing: false,
      notified: 1,
    },
    {
      name: "an image the web view cannot decode is no preview",
      decodes: false,
      resetFirst: false,
      url: undefined,
      missing: true,
      notified: 1,
    },
    {
      name: "a decode finishing after a new pass shows nothing",
      decodes: true,
      resetFirst: true,
      url: undefined,
      missing: false,
      notified: 0,
    },
  ];
  it.each(cases)("$name", async ({ decodes, resetFirst, url, missing, notified }) => {
    let finish: (shown: boolean) => void = () => {};
    const store = new PreviewStore(
      (publish) => publish(),
      () => new Promise<boolean>((resolve) => (finish = resolve)),
    );
    store.reset({ done: 0, total: 1 });
    let calls = 0;
    store.subscribePath("/r/a.jpg", () => (calls += 1));
    store.report("/r/a.jpg", "u-a", { done: 1, total: 1 });
    // Not shown while decoding, but counted.
    expect([store.urlOf("/r/a.jpg"), calls, store.progress()]).toEqual([undefined, 0, { done: 1, total: 1 }]);
    if (resetFirst) store.reset({ done: 0, total: 1 });
    finish(decodes);
    await Promise.resolve();
    await Promise.resolve();
    expect([store.urlOf("/r/a.jpg"), store.isMissing("/r/a.jpg"), calls]).toEqual([url, missing, notified]);
  });
});

describe("PreviewStore leaves the previews of frames nobody watches undecoded", () => {
  const cases = [
    { name: "decoded once its frame comes near", reports: ["u-a"], resetFirst: false, decoded: ["u-a"], url: "u-a" },
    { name: "only the latest of several", reports: ["u-a", "u-b"], resetFirst: false, decoded: ["u-b"], url: "u-b" },
    { name: "forgotten by a new pass", reports: ["u-a"], resetFirst: true, decoded: [], url: undefined },
  ];
  it.each(cases)("$name", async ({ reports, resetFirst, decoded, url }) => {
    const asked: string[] = [];
    const store = new PreviewStore(
      (publish) => publish(),
      (next) => {
        asked.push(next);
        return Promise.resolve(true);
      },
    );
    store.reset({ done: 0, total: 1 });
    for (const next of reports) store.report("/r/a.jpg", next, { done: 1, total: 1 });
    // Counted, but neither loaded nor shown while no frame asks.
    expect([asked, store.urlOf("/r/a.jpg"), store.progress()]).toEqual([[], undefined, { done: 1, total: 1 }]);
    if (resetFirst) store.reset({ done: 0, total: 1 });
    let calls = 0;
    store.subscribePath("/r/a.jpg", () => (calls += 1));
    await Promise.resolve();
    await Promise.resolve();
    expect([asked, store.urlOf("/r/a.jpg"), calls]).toEqual([decoded, url, decoded.length]);
  });
});

describe("PreviewStore tells frames and pill once per frame", () => {
  const cases = [
    { name: "previews decoded between two frames", final: false },
    { name: "a preview decoded after the pass's last report", final: true },
  ];
  it.each(cases)("$name", async ({ final }) => {
    const frames: (() => void)[] = [];
    const decodes: ((shown: boolean) => void)[] = [];
    const store = new PreviewStore(
      (publish) => frames.push(publish),
      () => new Promise<boolean>((resolve) => decodes.push(resolve)),
    );
    store.reset({ done: 0, total: final ? 2 : 3 });
    const told: string[] = [];
    for (const path of ["/r/a.jpg", "/r/b.jpg"]) store.subscribePath(path, () => told.push(path));
    store.subscribeProgress(() => told.push(`pill ${store.progress()?.done}`));
    store.report("/r/a.jpg", "u-a", { done: 1, total: final ? 2 : 3 });
    store.report("/r/b.jpg", "u-b", { done: 2, total: final ? 2 : 3 });
    const beforeDecodes = [...told];
    decodes.forEach((finish) => finish(true));
    await Promise.resolve();
    await Promise.resolve();
    // Decoded, but not told before the screen's next frame.
    expect(told).toEqual(beforeDecodes);
    while (frames.length > 0) frames.shift()!();
    expect(told).toEqual(final ? ["pill 2", "/r/a.jpg", "/r/b.jpg"] : ["/r/a.jpg", "/r/b.jpg", "pill 2"]);
    expect([store.urlOf("/r/a.jpg"), store.urlOf("/r/b.jpg")]).toEqual(["u-a", "u-b"]);
  });
});
