import { describe, expect, it } from "vitest";
import type { FilmstripLens, LensAssignments, LensData } from "../../../models/records";
import { assignedFrames, lensDataForRoll, matchAssignmentsToRoll, type RollMatch } from "./rollAssignments";

const lens = (name: string): FilmstripLens => ({
  name,
  lens_name: name,
  manufacturer: name,
  model: "",
  focalMin: "50",
  apertureMax: "2",
  lensSerial: "",
  icon: "lenses/lens-prime.svg",
});
const helios = lens("Гелиос");
const zenitar = lens("Зенитар");

// Frames 0 and 1 Helios, 2 none, 3 Zenitar.
const FIRST = ["/r/кадр 1.jpg", "/r/写真 2.jpg", "/r/zdjęcie 3.jpg", "/r/łódź 4.jpg"];
const [a, b, c, d] = FIRST;
const GIVEN: LensAssignments = { 0: helios, 1: helios, 3: zenitar };
const X = "/r/new.jpg";

describe("matching kept assignments to the roll as it is now, by path", () => {
  const cases: {
    name: string;
    assignments?: LensAssignments;
    madeFor: unknown;
    roll: string[];
    lenses: (FilmstripLens | null)[];
    match: RollMatch;
  }[] = [
    { name: "the same roll", madeFor: FIRST, roll: FIRST, lenses: [helios, helios, null, zenitar], match: "same" },
    {
      name: "a photo added before",
      madeFor: FIRST,
      roll: [X, a, b, c, d],
      lenses: [null, helios, helios, null, zenitar],
      match: "carried",
    },
    {
      name: "a photo added among the assigned frames",
      madeFor: FIRST,
      roll: [a, X, b, c, d],
      lenses: [helios, null, helios, null, zenitar],
      match: "carried",
    },
    {
      name: "a photo added after",
      madeFor: FIRST,
      roll: [a, b, c, d, X],
      lenses: [helios, helios, null, zenitar, null],
      match: "carried",
    },
    {
      name: "an assigned photo left out",
      madeFor: FIRST,
      roll: [a, c, d],
      lenses: [helios, null, zenitar],
      match: "carried",
    },
    {
      name: "the same photos in another order",
      madeFor: FIRST,
      roll: [d, c, b, a],
      lenses: [zenitar, null, helios, helios],
      match: "carried",
    },
    { name: "none of its photos", madeFor: FIRST, roll: [X], lenses: [null], match: "carried" },
    { name: "an empty roll", madeFor: FIRST, roll: [], lenses: [], match: "carried" },
    { name: "no roll named", madeFor: undefined, roll: FIRST, lenses: [null, null, null, null], match: "untold" },
    {
      name: "a roll that is no list of paths",
      madeFor: { 0: a },
      roll: FIRST,
      lenses: [null, null, null, null],
      match: "untold",
    },
    {
      name: "a frame number past the end of its roll",
      assignments: { 4: helios },
      madeFor: FIRST,
      roll: FIRST,
      lenses: [null, null, null, null],
      match: "untold",
    },
    {
      name: "an assigned photo twice in its roll",
      assignments: { 0: helios },
      madeFor: [a, a, b],
      roll: [a, b],
      lenses: [null, null],
      match: "untold",
    },
    {
      name: "an assigned photo twice in the new roll",
      assignments: { 0: helios },
      madeFor: [a, b],
      roll: [a, b, a],
      lenses: [null, null, null],
      match: "untold",
    },
    {
      name: "a photo without a lens twice in the new roll",
      assignments: { 0: helios },
      madeFor: [a, b],
      roll: [b, a, b],
      lenses: [null, helios, null],
      match: "carried",
    },
    {
      name: "nothing assigned, whatever the roll",
      assignments: {},
      madeFor: undefined,
      roll: [a],
      lenses: [null],
      match: "same",
    },
    {
      name: "keys that are no frame numbers",
      assignments: { "-1": helios, "01": helios, x: helios, 1: zenitar },
      madeFor: FIRST,
      roll: [b, a],
      lenses: [zenitar, null],
      match: "carried",
    },
  ];
  it.each(cases)("$name", ({ assignments = GIVEN, madeFor, roll, lenses, match }) => {
    const matched = matchAssignmentsToRoll(assignments, madeFor, roll);
    expect(matched.match).toBe(match);
    expect(roll.map((_, frame) => matched.assignments[String(frame)] ?? null)).toEqual(lenses);
    // Nothing past the roll's end is kept, so the frames counted are the roll's.
    expect(Object.keys(matched.assignments).every((key) => Number(key) < roll.length)).toBe(true);
    expect(assignedFrames(matched.assignments, roll.length)).toBe(lenses.filter(Boolean).length);
  });
});

describe("the frames of a roll that have a lens", () => {
  it.each([
    { name: "every kept frame on the roll", assignments: GIVEN, count: 4, assigned: 3 },
    // A frame past the roll's end is not one of its frames.
    { name: "a kept frame past the roll's end", assignments: GIVEN, count: 3, assigned: 2 },
    { name: "a key that is no frame number", assignments: { 0: helios, x: helios }, count: 2, assigned: 1 },
    { name: "an empty roll", assignments: {}, count: 0, assigned: 0 },
  ])("$name", ({ assignments, count, assigned }) => {
    expect(assignedFrames(assignments, count)).toBe(assigned);
  });
});

describe("the lens record over the roll as it is now", () => {
  const multiple = (changes: Partial<LensData>): LensData => ({
    mode: "multiple",
    availableLenses: [helios, zenitar],
    lensAssignments: GIVEN,
    ...changes,
  });
  it.each([
    { name: "numbered on this roll", data: multiple({ assignmentsRoll: FIRST }), photos: FIRST, keys: ["0", "1", "3"] },
    { name: "numbered on another roll", data: multiple({ assignmentsRoll: FIRST }), photos: [d, a], keys: ["0", "1"] },
    { name: "naming no roll, past its end", data: multiple({}), photos: [a, b, c], keys: ["0", "1"] },
  ])("$name", ({ data, photos, keys }) => {
    const now = lensDataForRoll(data, photos)!;
    expect(Object.keys(now.lensAssignments)).toEqual(keys);
    expect(now.assignmentsRoll).toEqual(photos);
    expect(now.availableLenses).toEqual([helios, zenitar]);
  });

  it("leaves a record of one lens or none as it is", () => {
    const none: LensData = { mode: "none", availableLenses: [], lensAssignments: {} };
    expect(lensDataForRoll(none, FIRST)).toBe(none);
    expect(lensDataForRoll(null, FIRST)).toBeNull();
  });
});
