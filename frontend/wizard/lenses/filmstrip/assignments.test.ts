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
import {
  ASSIGNMENTS_KEY,
  ASSIGNMENTS_ROLL_KEY,
  storedAssignmentsIfChanged,
  writeAssignments,
} from "./filmstripStorage";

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

  const ROLL = ["/r/a.jpg", "/r/b.jpg"];

  it("are taken back only when their JSON text differs", () => {
    const store = memory();
    const access = () => store;
    expect(storedAssignmentsIfChanged(access, {}, ROLL)).toBeNull();
    writeAssignments(access, { 0: fifty }, ROLL);
    expect(storedAssignmentsIfChanged(access, { 0: fifty }, ROLL)).toBeNull();
    expect(storedAssignmentsIfChanged(access, {}, ROLL)).toEqual({ 0: fifty });
  });

  it.each([
    ["another roll", JSON.stringify(["/r/x.jpg", "/r/a.jpg", "/r/b.jpg"])],
    ["the same photos in another order", JSON.stringify(["/r/b.jpg", "/r/a.jpg"])],
    ["one photo fewer", JSON.stringify(["/r/a.jpg"])],
    ["no roll named", null],
    ["a roll that is no list", '{"0":"/r/a.jpg"}'],
    ["a roll of bad JSON", "[not json"],
  ])("are not taken back when kept for %s", (_, roll) => {
    const store = memory();
    store.setItem(ASSIGNMENTS_KEY, JSON.stringify({ 0: fifty }));
    if (roll !== null) store.setItem(ASSIGNMENTS_ROLL_KEY, roll);
    expect(storedAssignmentsIfChanged(() => store, {}, ROLL)).toBeNull();
  });

  it.each([
    ["bad JSON", "{not json"],
    ["a list", "[1]"],
    ["null", "null"],
  ])("ignore %s", (_, raw) => {
    const store = memory();
    store.setItem(ASSIGNMENTS_KEY, raw);
    store.setItem(ASSIGNMENTS_ROLL_KEY, JSON.stringify(ROLL));
    expect(storedAssignmentsIfChanged(() => store, {}, ROLL)).toBeNull();
  });

  it("without storage nothing is read and writes are skipped", () => {
    const broken = () => {
      throw new Error("storage disabled");
    };
    expect(storedAssignmentsIfChanged(broken, {}, ROLL)).toBeNull();
    expect(() => writeAssignments(broken, {}, ROLL)).not.toThrow();
  });
});
