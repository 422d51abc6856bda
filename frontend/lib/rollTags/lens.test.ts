import { describe, expect, it } from "vitest";
import { composeLensName, formatFocalRange, isZoomLens, photoLens } from "./lens";
import { singleLens, stripLens } from "./testRoll";

describe("composeLensName", () => {
  it.each([
    ["no lens", null, null],
    ["a lens without a name", { focalLength: "50" }, null],
    ["a prime with its aperture", { name: "Helios 44-2", focalLength: "58", maxAperture: "2" }, "Helios 44-2 58mm ƒ/2"],
    [
      "a zoom with both apertures",
      { name: "Zoom-Nikkor", focalMin: "28", focalMax: "80", apertureMax: "3.5", apertureMin: "5.6" },
      "Zoom-Nikkor 28-80mm ƒ/3.5-5.6",
    ],
    [
      "a zoom with one aperture",
      { name: "Zoom", focalMin: "28", focalMax: "80", apertureMax: "4", apertureMin: "4" },
      "Zoom 28-80mm ƒ/4",
    ],
    ["a zoom without aperture", { name: "Zoom", focalMin: "28", focalMax: "80" }, "Zoom 28-80mm"],
    ["equal ends are a prime", { name: "Lens", focalMin: "50", focalMax: "50", apertureMax: "2" }, "Lens 50mm ƒ/2"],
    ["a prime without aperture", { name: "Lens", focalLength: "35" }, "Lens 35mm"],
    ["marks stripped from the aperture", { name: "Lens", focalLength: "50", apertureMax: "ƒ/1.4" }, "Lens 50mm ƒ/1.4"],
    // A name that tells both is written as it was typed, its "f/" kept.
    [
      "a name that already tells both",
      { name: "Nikkor 50mm f/1.8", focalLength: "50", apertureMax: "1.8" },
      "Nikkor 50mm f/1.8",
    ],
    [
      "a make and model that tell both",
      { name: "Nikon Nikkor 50mm f/1.8 AI-S", focalLength: "50", apertureMax: "1.8" },
      "Nikon Nikkor 50mm f/1.8 AI-S",
    ],
    [
      "a zoom's name that tells both",
      { name: "Sigma 24-70mm f/2.8-4", focalMin: "24", focalMax: "70" },
      "Sigma 24-70mm f/2.8-4",
    ],
    ["a name already written with ƒ", { name: "Canon FD 50mm ƒ/1.8", focalLength: "50" }, "Canon FD 50mm ƒ/1.8"],
    ["upper case and spaces count", { name: "Lens 50 MM F / 2", focalLength: "50" }, "Lens 50 MM F / 2"],
    [
      "a name with only a focal length is completed",
      { name: "Lens 50mm", focalLength: "50", apertureMax: "2" },
      "Lens 50mm 50mm ƒ/2",
    ],
    ["no focal length: the name alone", { name: "Mystery", apertureMax: "2" }, "Mystery"],
    // The form takes "50." and ".95" as numbers: the name shows them in full.
    ["numbers typed with a bare point", { name: "Lens", focalLength: "50.", apertureMax: ".95" }, "Lens 50mm ƒ/0.95"],
    [
      "the film strip's record",
      stripLens({ name: "Summicron", focalMin: "50", apertureMax: "2" }),
      "Summicron 50mm ƒ/2",
    ],
  ])("%s", (_what, lens, expected) => {
    expect(composeLensName(lens)).toBe(expected);
  });
});

describe("isZoomLens and formatFocalRange", () => {
  it.each([
    ["a prime", { focalLength: "50" }, false, "50mm"],
    ["two ends", { focalMin: "28", focalMax: "80" }, true, "28-80mm"],
    ["equal ends", { focalMin: "50", focalMax: "50" }, false, "50mm"],
    ["a focal length typed with a bare point", { focalLength: "50." }, false, "50mm"],
    // Texts, not numbers, are compared.
    ["50 against 50.0", { focalLength: "50", focalLengthMax: "50.0" }, true, "50-50.0mm"],
    ["a range in the name only", { name: "Vivitar 70 - 210 MM", focalLength: "70" }, true, "70mm"],
    // Both ends given decide: a stale range in the name makes no zoom of a prime.
    [
      "a prime named with a range",
      { name: "Sigma Art 24-70mm ƒ/2.8-4", focalMin: "58", focalMax: "58" },
      false,
      "58mm",
    ],
    ["a zoom named without one", { name: "Zoom", focalMin: "28", focalMax: "80" }, true, "28-80mm"],
    ["a range in lens_name", { lens_name: "Zoom 24-70mm", name: "Zoom" }, true, ""],
    ["a model number is no range", { name: "Helios 44-2", focalLength: "58" }, false, "58mm"],
    ["preset field names", { focal_min: "24", focal_max: "70" }, true, "24-70mm"],
    ["nothing", {}, false, ""],
  ])("%s", (_what, lens, zoom, range) => {
    expect(isZoomLens(lens)).toBe(zoom);
    expect(formatFocalRange(lens)).toBe(range);
  });
});

describe("photoLens", () => {
  const one = singleLens({ name: "One" });
  const strip = stripLens({ name: "Strip" });
  it.each([
    ["none mode", { mode: "none" as const, singleLens: one, availableLenses: [], lensAssignments: {} }, 0, null],
    ["single mode", { mode: "single" as const, singleLens: one, availableLenses: [], lensAssignments: {} }, 2, one],
    ["single mode without its lens", { mode: "single" as const, availableLenses: [], lensAssignments: {} }, 0, null],
    [
      "an assigned frame",
      { mode: "multiple" as const, availableLenses: [strip], lensAssignments: { "1": strip } },
      1,
      strip,
    ],
    [
      "an unassigned frame",
      { mode: "multiple" as const, availableLenses: [strip], lensAssignments: { "1": strip } },
      0,
      null,
    ],
  ])("%s", (_what, lensData, index, expected) => {
    expect(photoLens(lensData, index)).toBe(expected);
  });
});
