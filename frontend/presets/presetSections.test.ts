import { describe, expect, it } from "vitest";
import type { UsageStore } from "../bridge/records";
import { buildPresetSections, EMPTY_USAGE_STORE } from "./presetSections";

interface P {
  id: string;
  key: string;
}
const p = (id: string, key = id): P => ({ id, key });
const keyOf = (preset: P) => preset.key;
const at = (day: number, count = 1) => ({ count, last_used: `2026-01-${String(day).padStart(2, "0")}T00:00:00+00:00` });

const shape = (sections: ReturnType<typeof buildPresetSections<P>>) =>
  sections.map((s) => [s.id, s.tone, s.label ?? null, s.items.map((i) => i.id).join(" ")]);

const store = (over: Partial<UsageStore>): UsageStore => ({ ...EMPTY_USAGE_STORE, ...over });

describe("buildPresetSections", () => {
  it("gives one 'all' section without a label for an empty store", () => {
    expect(shape(buildPresetSections([p("a"), p("b")], keyOf, EMPTY_USAGE_STORE, "film"))).toEqual([
      ["all", "all", null, "a b"],
    ]);
  });

  it("gives no section for an empty list", () => {
    expect(buildPresetSections([], keyOf, store({ pinned: { film: ["a"] } }), "film")).toEqual([]);
  });

  it("shows a pinned film used twice under Pinned only", () => {
    const usage = store({ pinned: { film: ["b"] }, usage: { film: { b: at(3, 2) } } });
    expect(shape(buildPresetSections([p("a"), p("b")], keyOf, usage, "film"))).toEqual([
      ["pinned", "pinned", "Pinned", "b"],
      ["all", "all", "All films", "a"],
    ]);
  });

  it("orders pinned by the stored order, frequent by count then last use, and skips keys without a preset", () => {
    const usage = store({
      pinned: { camera: ["gone", "c", "a", "c"] },
      usage: {
        camera: { a: at(9, 9), d: at(1, 3), e: at(5, 3), f: at(2, 7), g: at(8, 1), ghost: at(9, 50) },
      },
    });
    const list = ["a", "b", "c", "d", "e", "f", "g"].map((id) => p(id));
    expect(shape(buildPresetSections(list, keyOf, usage, "camera"))).toEqual([
      ["pinned", "pinned", "Pinned", "c a"],
      ["frequent", "frequent", "Frequently used", "f e d"],
      ["all", "all", "All cameras", "b g"],
    ]);
  });

  it("fills the frequent limit with presets of the list only", () => {
    const entries = Object.fromEntries(["x1", "a", "x2", "b", "c", "d", "e", "f"].map((k, i) => [k, at(1, 20 - i)]));
    const list = ["a", "b", "c", "d", "e", "f"].map((id) => p(id));
    const sections = buildPresetSections(list, keyOf, store({ usage: { lens: entries } }), "lens");
    expect(shape(sections)).toEqual([
      ["frequent", "frequent", "Frequently used", "a b c d e"],
      ["all", "all", "All lenses", "f"],
    ]);
    expect(
      shape(
        buildPresetSections(list, keyOf, store({ usage: { lens: entries } }), "lens", {
          frequentLimit: 2,
          minCount: 16,
        }),
      ),
    ).toEqual([
      ["frequent", "frequent", "Frequently used", "a b"],
      ["all", "all", "All lenses", "c d e f"],
    ]);
  });

  it("takes the six most recent lenses of the camera that are in the list", () => {
    const withCamera = Object.fromEntries(
      ["l1", "l2", "l3", "l4", "l5", "l6", "l7", "absent"].map((k, i) => [k, at(i + 1)]),
    );
    const usage = store({ camera_lens: { "nikon|f3|": withCamera }, usage: { lens: { l1: at(1, 5) } } });
    const list = ["l1", "l2", "l3", "l4", "l5", "l6", "l7"].map((id) => p(id));
    expect(
      shape(buildPresetSections(list, keyOf, usage, "lens", { cameraKey: "nikon|f3|", cameraName: "  Nikon F3 " })),
    ).toEqual([
      ["recent-camera", "recent", "Recently used with Nikon F3", "l7 l6 l5 l4 l3 l2"],
      ["frequent", "frequent", "Frequently used", "l1"],
    ]);
  });

  it.each([
    ["a blank camera name", { cameraKey: "cam", cameraName: "  " }, "recent-camera", "Recently used with this camera"],
    ["no camera key", { cameraKey: "", cameraName: "Nikon" }, "all", null],
  ])("recent section with %s", (_, options, firstId, label) => {
    const usage = store({ camera_lens: { cam: { a: at(2) }, "": { a: at(2) } } });
    const [first] = buildPresetSections([p("a")], keyOf, usage, "lens", options);
    expect([first.id, first.label ?? null]).toEqual([firstId, label]);
  });

  it("breaks ties of last use by count in the recent section", () => {
    const usage = store({ camera_lens: { cam: { a: at(4, 1), b: at(4, 3), c: at(5, 1) } } });
    const [recent] = buildPresetSections([p("a"), p("b"), p("c")], keyOf, usage, "lens", { cameraKey: "cam" });
    expect(recent.items.map((i) => i.id)).toEqual(["c", "b", "a"]);
  });

  it("has no recent section outside lens lists", () => {
    const usage = store({ camera_lens: { cam: { a: at(2) } } });
    expect(shape(buildPresetSections([p("a")], keyOf, usage, "film", { cameraKey: "cam" }))).toEqual([
      ["all", "all", null, "a"],
    ]);
  });

  it("promotes only the first preset of a repeated key, and never a preset without key", () => {
    const list = [p("first", "k"), p("second", "k"), p("keyless", "")];
    const usage = store({ pinned: { film: ["k", ""] }, usage: { film: { k: at(1, 9), "": at(1, 9) } } });
    expect(shape(buildPresetSections(list, keyOf, usage, "film"))).toEqual([
      ["pinned", "pinned", "Pinned", "first"],
      ["all", "all", "All films", "second keyless"],
    ]);
  });

  it("puts each preset in exactly one section", () => {
    const list = ["a", "b", "c", "d"].map((id) => p(id));
    const usage = store({
      camera_lens: { cam: { a: at(9), b: at(8) } },
      pinned: { lens: ["a", "c"] },
      usage: { lens: { a: at(1, 9), b: at(1, 8), c: at(1, 7), d: at(1, 6) } },
    });
    const sections = buildPresetSections(list, keyOf, usage, "lens", { cameraKey: "cam" });
    expect(shape(sections)).toEqual([
      ["recent-camera", "recent", "Recently used with this camera", "a b"],
      ["pinned", "pinned", "Pinned", "c"],
      ["frequent", "frequent", "Frequently used", "d"],
    ]);
  });
});
