import { describe, expect, it } from "vitest";
import type { LensPreset } from "../../bridge/records";
import { EMPTY_LENS_FORM, normalizeLens, type LensForm } from "../../lib/lensForm";
import { storedLens } from "./lensFixtures";
import { boxPresetRecord, continuePresetRecord, findDuplicatePreset, saveName, updateName } from "./lensPresets";

const form = (fields: Partial<LensForm>): LensForm => ({ ...EMPTY_LENS_FORM, ...fields });
const meta = { id: "lens_1", name: "N", icon: "lenses/lens-prime.svg", created: "c", modified: "m" };

describe("boxPresetRecord", () => {
  it("gives a prime its short end as long end and its aperture as long-end aperture", () => {
    const record = boxPresetRecord(
      form({ manufacturer: "Sigma", focalMin: "85", focalMax: "135", apertureMax: "1.4", apertureMin: "2" }),
      "prime",
      meta,
    );
    expect(record).toMatchObject({ focal_min: "85", focal_max: "85", aperture_max: "1.4", aperture_min: "1.4" });
  });

  it("leaves out an empty minimum focal length and largest aperture, and nulls the rest", () => {
    const record = boxPresetRecord(form({ manufacturer: "Sigma" }), "zoom", meta);
    expect("focal_min" in record).toBe(false);
    expect("aperture_max" in record).toBe(false);
    expect(record).toMatchObject({
      model: null,
      focal_max: null,
      aperture_min: null,
      lens_serial: null,
      manufacturer: "Sigma",
    });
  });

  it.each([
    [
      "an update keeps the loaded lens name",
      updateName(form({ lensName: "Loaded", manufacturer: "A", model: "B" })),
      "Loaded",
    ],
    [
      "an update without one takes maker and model",
      updateName(form({ manufacturer: "Sigma", model: "Art" })),
      "Sigma Art",
    ],
    ["a new preset takes the typed name, trimmed", saveName(form({ manufacturer: "A" }), "  Typed "), "Typed"],
    [
      "a new preset without a typed name takes maker and model",
      saveName(form({ manufacturer: "Sigma" }), "  "),
      "Sigma",
    ],
  ])("%s", (_, name, expected) => {
    expect(name).toBe(expected);
  });
});

const stored = (fields: Partial<LensPreset>) => storedLens("A", fields);

describe("findDuplicatePreset", () => {
  const lens = normalizeLens(
    form({ manufacturer: "Sigma", model: "Art", focalMin: "85", apertureMax: "1.4" }),
    "prime",
  );
  const presets = [
    stored({ id: "/p/other.txt", name: "Other", lens_name: "Other" }),
    stored({
      id: "/p/same-lens.txt",
      name: "Renamed",
      lens_name: "Sigma Art 85mm ƒ/1.4",
      focal_min: "85",
      focal_max: "85",
      aperture_max: "1.4",
    }),
    stored({ id: "/p/named.txt", name: "SIGMA ART 85MM ƒ/1.4" }),
  ];

  it("finds the preset of the same name first, ignoring case", () => {
    expect(findDuplicatePreset(presets, "Sigma Art 85mm ƒ/1.4", lens)?.id).toBe("/p/named.txt");
  });

  it("else the preset of the same lens by its usage key", () => {
    expect(findDuplicatePreset(presets.slice(0, 2), "Sigma Art 85mm ƒ/1.4", lens)?.id).toBe("/p/same-lens.txt");
    expect(findDuplicatePreset(presets.slice(0, 1), "Sigma Art 85mm ƒ/1.4", lens)).toBeUndefined();
  });
});

describe("continuePresetRecord", () => {
  it("saves the normalised lens under the lens name", () => {
    const lens = normalizeLens(
      form({ manufacturer: "Sigma", model: "Sigma Art", focalMin: "85", focalMax: "135", apertureMax: "1.4" }),
      "prime",
    );
    expect(
      continuePresetRecord(lens, "Sigma Art 85mm ƒ/1.4", {
        id: "1700000000000",
        icon: "lenses/lens-small.svg",
        now: "2026-01-01T00:00:00.000Z",
      }),
    ).toEqual({
      id: "1700000000000",
      name: "Sigma Art 85mm ƒ/1.4",
      lens_name: "Sigma Art 85mm ƒ/1.4",
      manufacturer: "Sigma",
      model: "Art",
      focal_min: "85",
      focal_max: "85",
      focal_length_35mm: null,
      aperture_max: "1.4",
      aperture_min: "1.4",
      lens_serial: null,
      icon: "lenses/lens-small.svg",
      created: "2026-01-01T00:00:00.000Z",
      modified: "2026-01-01T00:00:00.000Z",
    });
  });
});
