import { describe, expect, it } from "vitest";
import type { LensPreset } from "../../bridge/records";
import {
  composedLensName,
  customLensNameOf,
  duplicateLens,
  EMPTY_LENS_MANAGER_FORM,
  focalClassOf,
  isNumberText,
  isZoomPreset,
  lensFilterLine,
  lensPresetToSave,
  lensSubtitle,
  lensSummary,
  withPrimeRule,
} from "./lensManagerRules";

const lens = (over: Partial<LensPreset> = {}): LensPreset => ({
  id: "/p/lens_x.txt",
  name: "Nikon 50mm ƒ/1.4",
  lens_name: "Nikon 50mm ƒ/1.4",
  manufacturer: "Nikon",
  model: null,
  focal_min: "50",
  focal_max: "50",
  focal_length_35mm: null,
  aperture_max: "1.4",
  aperture_min: null,
  lens_serial: null,
  icon: null,
  created: "2024-01-02T03:04:05Z",
  modified: "2024-01-02T03:04:05Z",
  ...over,
});

const form = (over: Partial<typeof EMPTY_LENS_MANAGER_FORM> = {}) => ({ ...EMPTY_LENS_MANAGER_FORM, ...over });

describe("prime, zoom and focal classes", () => {
  it.each([
    ["50", "50", false],
    ["50", "", false],
    ["50", null, false],
    ["24", "70", true],
  ])("%s–%s is a zoom: %s", (min, max, zoom) => {
    expect(isZoomPreset({ focal_min: min, focal_max: max })).toBe(zoom);
  });

  it.each([
    ["12", "wide"],
    ["34.9", "wide"],
    ["35", "standard"],
    ["85", "standard"],
    // The whole millimetres only: 85.5 is still standard here.
    ["85.5", "standard"],
    ["86", "telephoto"],
    [".5", null],
    ["", null],
    ["abc", null],
  ])("%j is %j", (min, cls) => {
    expect(focalClassOf(min)).toBe(cls);
  });

  it.each([
    [form({ focal_min: "50" }), "prime", "50"],
    [form({ focal_min: "50", focal_max: "135" }), "prime", "50"],
    [form({ focal_min: "", focal_max: "135" }), "prime", "135"],
    [form({ focal_min: "24", focal_max: "70" }), "zoom", "70"],
  ] as const)("%#: the prime rule sets the maximum to the minimum", (typed, type, max) => {
    expect(withPrimeRule(typed, type).focal_max).toBe(max);
  });

  it.each([
    ["", true],
    ["85", true],
    ["1.4", true],
    [".", true],
    ["1.4.", false],
    ["f2", false],
    ["-1", false],
  ])("%j is a number text: %s", (text, ok) => {
    expect(isNumberText(text)).toBe(ok);
  });
});

describe("names and texts", () => {
  it.each([
    [
      // A model that tells its focal length is not told it again.
      { manufacturer: "Sigma", model: "Sigma 85mm Art", focal_min: "85", aperture_max: "1.4" },
      "Sigma 85mm Art ƒ/1.4",
    ],
    [
      { manufacturer: "Voigtländer", model: "Color-Skopar 35mm f/2.5", focal_min: "35", aperture_max: "2.5" },
      "Voigtländer Color-Skopar 35mm f/2.5",
    ],
    [
      { manufacturer: " Zeiss ", model: "zeiss:- Planar", focal_min: "50", focal_max: "50", aperture_max: "2" },
      "Zeiss Planar 50mm ƒ/2",
    ],
    [
      {
        manufacturer: "Canon",
        model: "CANON",
        focal_min: "24",
        focal_max: "70",
        aperture_max: "2.8",
        aperture_min: "2.8",
      },
      "Canon 24-70mm ƒ/2.8",
    ],
    [
      { manufacturer: "Tamron", focal_min: "28", focal_max: "75", aperture_max: "3.5", aperture_min: "5.6" },
      "Tamron 28-75mm ƒ/3.5-5.6",
    ],
    [{}, null],
  ])("%#: composed name %j", (values, name) => {
    expect(composedLensName(values)).toBe(name);
  });

  it.each([
    [form(), null],
    [form({ focal_min: "50", aperture_max: "1.4" }), "50mm · ƒ/1.4"],
    [
      form({ focal_min: "24", focal_max: "70", aperture_max: "3.5", aperture_min: "5.6", lens_serial: "123" }),
      "24–70mm · ƒ/3.5–ƒ/5.6 · SN 123",
    ],
    [form({ focal_min: "50", focal_max: "50", aperture_max: "2", aperture_min: "2" }), "50mm · ƒ/2"],
  ])("%#: summary %j", (typed, text) => {
    expect(lensSummary(typed)).toBe(text);
  });

  it.each([
    [lens(), "50mm • ƒ/1.4"],
    [lens({ aperture_max: "" }), "50mm "],
  ])("%#: card subtitle", (preset, text) => {
    expect(lensSubtitle(preset)).toBe(text);
  });

  it.each([
    [lens(), null],
    [lens({ name: "Dad's fifty" }), "Dad's fifty"],
    // Stored before names stopped doubling their numbers: a name of its own now.
    [lens({ model: "Nikkor 50mm", name: "Nikon Nikkor 50mm 50mm ƒ/1.4" }), "Nikon Nikkor 50mm 50mm ƒ/1.4"],
    [lens({ model: "Nikkor 50mm", name: "Nikon Nikkor 50mm ƒ/1.4" }), null],
  ])("%#: the custom name an edit starts with", (preset, name) => {
    expect(customLensNameOf(preset)).toBe(name);
  });

  it.each([
    ["Wide", 'Preset "Nikon 50mm ƒ/1.4" matches Wide filter (50mm < 35mm)'],
    ["standard", 'Preset "Nikon 50mm ƒ/1.4" matches Standard filter (50mm between 35-85mm)'],
    ["TELEPHOTO", 'Preset "Nikon 50mm ƒ/1.4" matches Telephoto filter (50mm > 85mm)'],
    ["nikon", 'Preset "Nikon 50mm ƒ/1.4" matches text filter "nikon"'],
  ])("the debug line for the search %j", (search, line) => {
    expect(lensFilterLine(lens({ focal_min: "50.8" }), search)).toBe(line);
  });
});

describe("duplicates and the preset sent", () => {
  it.each([
    ["Nikon 50mm ƒ/1.4", form({ focal_min: "50", focal_max: "50", aperture_max: "1.4" }), true],
    ["nikon  50mm ƒ/1.4", form({ focal_min: "50", focal_max: "", aperture_max: "1.4" }), true],
    ["Nikon 50mm ƒ/1.4", form({ focal_min: "50", aperture_max: "2" }), false],
    ["Another name", form({ focal_min: "50", aperture_max: "1.4" }), false],
  ])("%j with %j repeats the stored lens: %s", (name, typed, repeats) => {
    expect(!!duplicateLens(name, typed, [lens()])).toBe(repeats);
  });

  const now = new Date("2025-06-07T08:09:10.111Z");

  it("stores the split model, absent optional values and the icon of the focal length", () => {
    const typed = form({
      manufacturer: "Sigma",
      model: "Sigma 85mm Art",
      focal_min: "85",
      focal_max: "85",
      aperture_max: "1.4",
    });
    expect(lensPresetToSave(typed, "Sigma 85mm Art 85mm ƒ/1.4", null, undefined, now)).toEqual({
      id: String(now.getTime()),
      name: "Sigma 85mm Art 85mm ƒ/1.4",
      lens_name: "Sigma 85mm Art 85mm ƒ/1.4",
      manufacturer: "Sigma",
      model: "85mm Art",
      focal_min: "85",
      focal_max: "85",
      focal_length_35mm: null,
      aperture_max: "1.4",
      aperture_min: null,
      lens_serial: null,
      icon: "lenses/lens-small.svg",
      created: now.toISOString(),
      modified: now.toISOString(),
    });
  });

  it("an edit keeps the id, the created time and the chosen icon", () => {
    const sent = lensPresetToSave(
      form({ manufacturer: "Leica", focal_min: "35", aperture_max: "2" }),
      "x",
      "lenses/tlr.svg",
      { id: "/p/l.txt", created: "2020-01-01T00:00:00Z" },
      now,
    );
    expect([sent.id, sent.created, sent.icon, sent.model]).toEqual([
      "/p/l.txt",
      "2020-01-01T00:00:00Z",
      "lenses/tlr.svg",
      null,
    ]);
  });
});
