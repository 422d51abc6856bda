import { describe, expect, it } from "vitest";
import type { PatternItem } from "../../models/records";
import {
  addCustomText,
  insertItem,
  makeCounterItem,
  makeTagItem,
  makeTextItem,
  moveItem,
  removeItem,
  startingPattern,
  type EditableItem,
} from "./patternItems";
import { applyDrop, chipDragId, insertionIndex, isChipDrag, PATTERN_ZONE_ID } from "./dragRules";
import { DATE_FORMAT_PRESETS, METADATA_TAGS, tagLabel } from "./tags";

const ids = { now: () => 1700000000000, random: () => 0.5 };
const tag = (id: string, value: string): EditableItem => ({ id, type: "tag", value });
const text = (id: string, value: string): EditableItem => ({ id, type: "text", value });
const values = (pattern: PatternItem[]) => pattern.map((p) => p.value);

const A = tag("a", "DATE");
const B = text("b", "_");
const C = tag("c", "COUNTER");
const base = [A, B, C];

describe("tag vocabulary", () => {
  it("offers nine chips in order, COUNTER not among them", () => {
    expect(METADATA_TAGS).toEqual([
      "DATE",
      "CAMERA_MODEL",
      "LENS_NAME",
      "FILM_NAME",
      "FILM_SPEED",
      "FOCAL_LENGTH",
      "MAX_APERTURE",
      "ORIGINAL_FILENAME",
      "SPACE",
    ]);
  });

  it.each([
    ["DATE", "DATE"],
    ["CAMERA_MODEL", "CAMERA MODEL"],
    ["FILM_SPEED", "ISO"],
    ["ORIGINAL_FILENAME", "ORIGINAL FILENAME"],
    ["COUNTER", "COUNTER"],
    ["SHUTTER", "SHUTTER"],
    ["constructor", "constructor"],
  ])("tagLabel(%s) is %s", (key, label) => {
    expect(tagLabel(key)).toBe(label);
  });

  it("labels every preset with its own format", () => {
    expect(DATE_FORMAT_PRESETS.map((p) => p.label)).toEqual(DATE_FORMAT_PRESETS.map((p) => p.format));
  });
});

describe("new items", () => {
  it("makes the ids of each kind", () => {
    expect(makeCounterItem(ids)).toEqual({ id: "counter-1700000000000", type: "tag", value: "COUNTER" });
    expect(makeTagItem("LENS_NAME", ids)).toEqual({
      id: "LENS_NAME-1700000000000-7fffffff",
      type: "tag",
      value: "LENS_NAME",
    });
    expect(makeTextItem("  Roll 12 ", ids)).toEqual({ id: "text-1700000000000", type: "text", value: "Roll 12" });
    expect(makeTextItem("   ", ids)).toBeNull();
  });

  it("gives tags added in the same millisecond different ids", () => {
    const first = makeTagItem("DATE", { now: () => 5 });
    const second = makeTagItem("DATE", { now: () => 5 });
    expect(first.id).not.toBe(second.id);
  });
});

describe("startingPattern", () => {
  it.each<[string, PatternItem[], string[]]>([
    ["empty: COUNTER alone", [], ["COUNTER"]],
    ["without COUNTER: one appended", [{ id: "x", type: "tag", value: "DATE" }], ["DATE", "COUNTER"]],
    [
      "with COUNTER: unchanged",
      [
        { id: "c", type: "tag", value: "COUNTER" },
        { id: "t", type: "text", value: "x" },
      ],
      ["COUNTER", "x"],
    ],
    ["a text COUNTER is not the tag", [{ id: "t", type: "text", value: "COUNTER" }], ["COUNTER", "COUNTER"]],
  ])("%s", (_name, pattern, expected) => {
    expect(values(startingPattern(pattern, ids))).toEqual(expected);
  });

  it("keeps given ids and gives missing or repeated ones new unique ids", () => {
    const out = startingPattern(
      [
        { id: "k", type: "tag", value: "DATE" },
        { type: "text", value: "_" },
        { id: "k", type: "tag", value: "COUNTER" },
      ],
      ids,
    );
    expect(out[0].id).toBe("k");
    expect(new Set(out.map((p) => p.id)).size).toBe(3);
  });
});

describe("list operations", () => {
  it.each([
    ["insert at 1", () => insertItem(base, 1, text("n", "N")), ["DATE", "N", "_", "COUNTER"]],
    ["insert past the end appends", () => insertItem(base, 9, text("n", "N")), ["DATE", "_", "COUNTER", "N"]],
    ["remove a text", () => removeItem(base, "b"), ["DATE", "COUNTER"]],
    ["remove never takes COUNTER", () => removeItem(base, "c"), ["DATE", "_", "COUNTER"]],
    ["remove of an unknown id", () => removeItem(base, "zz"), ["DATE", "_", "COUNTER"]],
    ["move first to last", () => moveItem(base, 0, 2), ["_", "COUNTER", "DATE"]],
    ["move last to first", () => moveItem(base, 2, 0), ["COUNTER", "DATE", "_"]],
    ["move out of range", () => moveItem(base, 0, 5), ["DATE", "_", "COUNTER"]],
    ["custom text trimmed", () => addCustomText(base, "  Roll 12 ", ids), ["DATE", "_", "COUNTER", "Roll 12"]],
    ["blank custom text ignored", () => addCustomText(base, "   ", ids), ["DATE", "_", "COUNTER"]],
  ])("%s", (_name, run, expected) => {
    expect(values(run())).toEqual(expected);
    expect(values(base)).toEqual(["DATE", "_", "COUNTER"]);
  });
});

describe("drops", () => {
  const chip = (t: string) => ({ activeId: chipDragId(t), data: { from: "available-tags", tag: t } });

  it.each([
    ["no target: no insertion point", null, null],
    ["the zone: after the last item", PATTERN_ZONE_ID, 3],
    ["the second item: before it", "b", 1],
    ["anything else: at the end", "elsewhere", 3],
  ])("insertionIndex over %s", (_name, over, expected) => {
    expect(insertionIndex(base, over)).toBe(expected);
  });

  it.each([
    [
      "chip on the second item lands before it",
      { ...chip("FILM_NAME"), overId: "b" },
      ["DATE", "FILM_NAME", "_", "COUNTER"],
    ],
    [
      "chip on the zone lands last",
      { ...chip("FILM_NAME"), overId: PATTERN_ZONE_ID },
      ["DATE", "_", "COUNTER", "FILM_NAME"],
    ],
    [
      "chip on an unknown target lands last",
      { ...chip("SPACE"), overId: "src-DATE" },
      ["DATE", "_", "COUNTER", "SPACE"],
    ],
    ["chip with no target: nothing", { ...chip("FILM_NAME"), overId: null }, ["DATE", "_", "COUNTER"]],
    ["item onto another item moves", { activeId: "a", overId: "c" }, ["_", "COUNTER", "DATE"]],
    ["item onto itself: nothing", { activeId: "a", overId: "a" }, ["DATE", "_", "COUNTER"]],
    ["item onto the zone stays", { activeId: "c", overId: PATTERN_ZONE_ID }, ["DATE", "_", "COUNTER"]],
    ["item dropped outside stays", { activeId: "b", overId: null }, ["DATE", "_", "COUNTER"]],
  ])("%s", (_name, drop, expected) => {
    const out = applyDrop(base, drop, ids);
    expect(values(out)).toEqual(expected);
    expect(out).toHaveLength(expected.length);
  });

  it("makes a tag id for a dropped chip", () => {
    const out = applyDrop(base, { ...chip("DATE"), overId: PATTERN_ZONE_ID }, ids);
    expect(out[3].id).toBe("DATE-1700000000000-7fffffff");
  });

  it.each([
    [{ from: "available-tags", tag: "DATE" }, true],
    [{ from: "pattern", tag: "DATE" }, false],
    [{ from: "available-tags" }, false],
    [undefined, false],
  ])("isChipDrag(%j) is %s", (data, expected) => {
    expect(isChipDrag(data)).toBe(expected);
  });
});
