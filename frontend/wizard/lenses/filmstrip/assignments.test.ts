import { describe, expect, it } from "vitest";
import type { FilmstripLens, LensAssignments } from "../../../models/records";
import {
  clearAllMessage,
  clickFrame,
  doubleClickFrame,
  filterFrames,
  relinkAssignments,
  removeLensFromFrames,
  replaceLensOnFrames,
  toggleFilter,
} from "./assignments";
import { ASSIGNMENTS_KEY, storedAssignmentsIfChanged, writeAssignments } from "./filmstripStorage";

const lens = (name: string, extra: Partial<FilmstripLens> = {}): FilmstripLens => ({
  name,
  lens_name: name,
  manufacturer: "",
  model: "",
  focalMin: "50",
  apertureMax: "2",
  lensSerial: "",
  icon: "lenses/lens-prime.svg",
  ...extra,
});

const fifty = lens("Fifty");
const wide = lens("Wide", { focalMin: "28" });
// Another roll lens with the same name counts as the same lens for toggling.
const fiftyAgain = lens("Fifty", { icon: "lenses/tlr.svg" });

describe("frame gestures", () => {
  it.each([
    ["a click with no lens selected changes nothing", { 0: fifty }, null, { 0: fifty }],
    ["a click gives an empty frame the selected lens", {}, wide, { 0: wide }],
    ["a click replaces a different lens", { 0: fifty }, wide, { 0: wide }],
    ["a click on the same-named lens removes it", { 0: fifty }, fiftyAgain, {}],
  ] as const)("%s", (_, before, selected, after) => {
    expect(clickFrame(before as LensAssignments, 0, selected)).toEqual(after);
  });

  it.each([
    ["with the frame's own lens selected", { 0: fifty }, fifty],
    ["with another lens selected", { 0: fifty }, wide],
    ["with no lens selected", { 0: fifty }, null],
    ["on an empty frame with a lens selected", {}, wide],
  ] as const)("a double-click ends without a lens %s", (_, before, selected) => {
    // The browser delivers two clicks, then the double-click.
    let state = before as LensAssignments;
    state = clickFrame(state, 0, selected);
    state = clickFrame(state, 0, selected);
    state = doubleClickFrame(state, 0);
    expect(state).toEqual({});
  });
});

describe("filters", () => {
  it.each([
    [
      "assigned off",
      { showAssigned: true, showUnassigned: true },
      "showAssigned",
      { showAssigned: false, showUnassigned: true },
    ],
    [
      "the last one off turns both on",
      { showAssigned: false, showUnassigned: true },
      "showUnassigned",
      { showAssigned: true, showUnassigned: true },
    ],
    [
      "back on",
      { showAssigned: false, showUnassigned: true },
      "showAssigned",
      { showAssigned: true, showUnassigned: true },
    ],
  ] as const)("%s", (_, before, which, after) => {
    expect(toggleFilter(before, which)).toEqual(after);
  });

  it("keeps the frames of the shown kinds in roll order", () => {
    const photos = ["a", "b", "c"];
    const assignments = { 1: fifty };
    expect(filterFrames(photos, assignments, { showAssigned: true, showUnassigned: false })).toEqual([
      { photo: "b", index: 1 },
    ]);
    expect(
      filterFrames(photos, assignments, { showAssigned: false, showUnassigned: true }).map((f) => f.index),
    ).toEqual([0, 2]);
    expect(filterFrames(photos, assignments, { showAssigned: true, showUnassigned: true })).toHaveLength(3);
  });
});

describe("roll lens changes on the frames", () => {
  const stored = lens("Stored 85", { id: "/presets/85.txt", focalMin: "85" });

  it("re-links by id, else by name, and drops lenses no longer on the roll", () => {
    const renamedStored = { ...stored, name: "Renamed 85", icon: "lenses/lens-small.svg" };
    const before = { 0: stored, 1: fifty, 2: wide };
    const relinked = relinkAssignments(before, [renamedStored, fiftyAgain]);
    expect(relinked).toEqual({ 0: renamedStored, 1: fiftyAgain });
  });

  it("removing a lens frees every frame that has its name", () => {
    expect(removeLensFromFrames({ 0: fifty, 1: wide, 2: fiftyAgain }, "Fifty")).toEqual({ 1: wide });
  });

  it("an edited lens replaces the frames with its old name and focal length only", () => {
    const fiftyAt35 = lens("Fifty", { focalMin: "35" });
    const edited = lens("Fifty Edited");
    const { assignments, changed } = replaceLensOnFrames({ 0: fifty, 1: fiftyAt35, 2: wide }, fifty, () => edited);
    expect(changed).toBe(true);
    expect(assignments).toEqual({ 0: edited, 1: fiftyAt35, 2: wide });
    const untouched = { 2: wide };
    expect(replaceLensOnFrames(untouched, fifty, () => edited)).toEqual({ assignments: untouched, changed: false });
  });

  it.each([
    [1, "Remove lens assignments from all 1 frame?"],
    [3, "Remove lens assignments from all 3 frames?"],
  ])("Clear All asks about %i", (n, message) => {
    expect(clearAllMessage(n)).toBe(message);
  });
});

describe("stored assignments", () => {
  const memory = () => {
    const items = new Map<string, string>();
    return {
      getItem: (k: string) => items.get(k) ?? null,
      setItem: (k: string, v: string) => void items.set(k, v),
      removeItem: (k: string) => void items.delete(k),
    };
  };

  it("are taken back only when their JSON text differs", () => {
    const store = memory();
    const access = () => store;
    expect(storedAssignmentsIfChanged(access, {})).toBeNull();
    writeAssignments(access, { 0: fifty });
    expect(storedAssignmentsIfChanged(access, { 0: fifty })).toBeNull();
    expect(storedAssignmentsIfChanged(access, {})).toEqual({ 0: fifty });
  });

  it.each([
    ["bad JSON", "{not json"],
    ["a list", "[1]"],
    ["null", "null"],
  ])("ignore %s", (_, raw) => {
    const store = memory();
    store.setItem(ASSIGNMENTS_KEY, raw);
    expect(storedAssignmentsIfChanged(() => store, {})).toBeNull();
  });

  it("without storage nothing is read and writes are skipped", () => {
    const broken = () => {
      throw new Error("storage disabled");
    };
    expect(storedAssignmentsIfChanged(broken, {})).toBeNull();
    expect(() => writeAssignments(broken, {})).not.toThrow();
  });
});
