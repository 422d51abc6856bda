import { describe, expect, it } from "vitest";
import type { LensAssignments, LensData } from "../../models/records";
import {
  formatLabel,
  lensLabel,
  lensSubtitle,
  methodLine,
  resultLine,
  summarizeAssignedLenses,
  withoutLensLine,
} from "./summaryTexts";
import { counterOnly, SETTINGS, singleLens, singleLensData, stripLens } from "../../lib/rollTags/testRoll";

describe("formatLabel", () => {
  it.each([
    ["medium_format", "Medium Format"],
    ["35mm", "35mm"],
    ["large_format", "Large Format"],
    ["my_own_big_film", "My Own_big_film"],
    ["", ""],
  ])("%s", (format, expected) => {
    expect(formatLabel(format)).toBe(expected);
  });
});

describe("lensSubtitle", () => {
  it.each([
    [{ focalMin: "28", focalMax: "80", apertureMax: "3.5", apertureMin: "5.6" }, "28-80mm • f/3.5-5.6"],
    [{ focalLength: "50", maxAperture: "1.8" }, "50mm • f/1.8"],
    [{ focalLength: "50.", maxAperture: "1.8" }, "50mm • f/1.8"],
    [{ focalMin: "28.", focalMax: "80.", apertureMax: ".95", apertureMin: "5.6" }, "28-80mm • f/0.95-5.6"],
    [{ focalLength: "50", focalMax: "50", apertureMax: "2", apertureMin: "2" }, "50mm • f/2"],
    [{ apertureMax: "2" }, "f/2"],
    [{}, ""],
  ])("%o gives %s", (lens, expected) => {
    expect(lensSubtitle(singleLens(lens))).toBe(expected);
  });

  it("tells a stored 35 mm equivalent", () => {
    expect(lensSubtitle({ ...singleLens({ focalLength: "80" }), focal_length_35mm: "44" } as never)).toBe(
      "80mm • 44mm (35mm equiv.)",
    );
  });
});

describe("lensLabel", () => {
  it.each([
    [
      "make and model telling both",
      { manufacturer: "Nikon", model: "Nikkor 50mm f/1.8", focalMin: "50", apertureMax: "1.8" },
      "Nikon Nikkor 50mm f/1.8",
    ],
    ["a name alone", { name: "Helios 44-2", focalMin: "58", apertureMax: "2" }, "Helios 44-2 (58mm • f/2)"],
    [
      "model starting with the make",
      { manufacturer: "Canon", model: "Canon FD 50", focalMin: "50" },
      "Canon FD 50 (50mm)",
    ],
    [
      "a zoom",
      { name: "Vivitar", focalMin: "70", focalMax: "210", apertureMax: "4", apertureMin: "5.6" },
      "Vivitar (70-210mm • f/4-5.6)",
    ],
    ["nothing at all", {}, "Unknown"],
    ["only blanks", { manufacturer: "  " }, "Unknown"],
  ])("%s", (_what, lens, expected) => {
    expect(lensLabel(stripLens(lens))).toBe(expected);
  });
});

describe("summarizeAssignedLenses", () => {
  const a = stripLens({ id: "/p/a.lens", name: "A", focalMin: "50" });
  const b = stripLens({ name: "B", focalMin: "35" });
  const assign = (lenses: [number, ReturnType<typeof stripLens>][]): LensAssignments =>
    Object.fromEntries(lenses.map(([frame, lens]) => [String(frame), lens]));

  it("counts 36 frames of two lenses, most first", () => {
    const frames = Array.from({ length: 36 }, (_, i) => [i, i % 3 === 0 ? b : a] as [number, typeof a]);
    expect(summarizeAssignedLenses(assign(frames))).toEqual([
      { label: "A (50mm)", count: 24 },
      { label: "B (35mm)", count: 12 },
    ]);
  });

  it("keeps the first frame's order on equal counts and tells lenses by content without an id", () => {
    const bAgain = stripLens({ name: "B", focalMin: "35" });
    expect(
      summarizeAssignedLenses(
        assign([
          [10, b],
          [2, a],
          [11, bAgain],
        ]),
      ),
    ).toEqual([
      { label: "B (35mm)", count: 2 },
      { label: "A (50mm)", count: 1 },
    ]);
    expect(
      summarizeAssignedLenses(
        assign([
          [1, b],
          [0, a],
        ]),
      ),
    ).toEqual([
      { label: "A (50mm)", count: 1 },
      { label: "B (35mm)", count: 1 },
    ]);
  });

  it("is empty without assignments", () => {
    expect(summarizeAssignedLenses({})).toEqual([]);
  });
});

describe("withoutLensLine", () => {
  const a = stripLens({ name: "A", focalMin: "50" });
  const multiple = (lensAssignments: LensAssignments): LensData => ({
    mode: "multiple",
    availableLenses: [a],
    lensAssignments,
  });
  it.each<[string, LensData | null, number, string | null]>([
    ["every frame assigned", multiple({ "0": a, "1": a }), 2, null],
    ["one of five frames without a lens", multiple({ "0": a, "1": a, "3": a, "4": a }), 5, "No lens (1 photo)"],
    ["three frames without a lens", multiple({ "1": a }), 4, "No lens (3 photos)"],
    ["assignments past the roll's frames count for nothing", multiple({ "0": a, "7": a }), 2, "No lens (1 photo)"],
    ["a single lens takes every frame", singleLensData({ name: "A" }), 3, null],
    ["no lens step", { mode: "none", availableLenses: [], lensAssignments: {} }, 3, null],
    ["no lens data", null, 3, null],
  ])("%s", (_what, lensData, photoCount, expected) => {
    expect(withoutLensLine(lensData, photoCount)).toBe(expected);
  });
});

describe("methodLine and resultLine say what the batch does", () => {
  it.each([
    [{ destinationType: "copy" as const, destinationPath: "/out" }, "Copy to new location", "Copied to new location"],
    [
      { filenamePattern: counterOnly, useExistingFilenames: false },
      "Tagged copies beside the originals, with custom names",
      "Copied beside the originals",
    ],
    [
      { filenamePattern: counterOnly, useExistingFilenames: true },
      "Modify files in place (keep original names)",
      "Modified in place",
    ],
    [
      { destinationType: "copy" as const, filenamePattern: counterOnly, useExistingFilenames: false },
      "Copy to new location",
      "Copied to new location",
    ],
  ])("%o", (settings, method, result) => {
    const all = { ...SETTINGS, ...settings };
    expect(methodLine(all)).toBe(method);
    expect(resultLine(all)).toBe(result);
  });
});
