import { describe, expect, it } from "vitest";
import type { LensPreset } from "../bridge/records";
import {
  formFromPreset,
  EMPTY_LENS_FORM,
  isLensNumberText,
  lensFieldsOf,
  lensNameAfterChange,
  lensNameWhileNaming,
  normalizeLens,
  stripMakeFromModel,
  suggestedLensName,
  toSingleLens,
  type LensForm,
  type LensType,
} from "./lensForm";

const form = (fields: Partial<LensForm>): LensForm => ({ ...EMPTY_LENS_FORM, ...fields });

describe("isLensNumberText", () => {
  it.each([
    ["", true],
    ["85", true],
    [".5", true],
    ["85.", true],
    ["1.4", true],
    [".", true],
    ["1.4.", false],
    ["..", false],
    ["f1.4", false],
    ["1,4", false],
    [" 85", false],
    ["-5", false],
  ])("%j → %s", (text, ok) => {
    expect(isLensNumberText(text)).toBe(ok);
  });
});

describe("stripMakeFromModel", () => {
  it.each([
    ["Sigma", "Sigma Art", "Art"],
    ["Sigma", "sigma", ""],
    ["SIGMA", "  Sigma  ", ""],
    ["Minolta", "Minolta: AF", "AF"],
    ["Nikon", "Nikon-Zoom-Nikkor", "Zoom-Nikkor"],
    ["Nikon", "Nikon - : Nikkor", ": Nikkor"],
    ["Zeiss", "Planar", "Planar"],
    ["", "  Art  ", "  Art  "],
    ["Sigma", "", ""],
  ])("%j, %j → %j", (make, model, stripped) => {
    expect(stripMakeFromModel(make, model)).toBe(stripped);
  });
});

interface NormaliseCase {
  name: string;
  form: Partial<LensForm>;
  type: LensType;
  expected: Partial<LensForm>;
}

const normaliseCases: NormaliseCase[] = [
  {
    name: "a prime drops the make from the model and collapses its range",
    form: { manufacturer: "Sigma", model: "Sigma Art", focalMin: "85", focalMax: "", apertureMax: "1.4" },
    type: "prime",
    expected: { model: "Art", focalMax: "85", apertureMin: "1.4", name: "Sigma Art 85mm ƒ/1.4" },
  },
  {
    name: "a prime whose disabled fields still hold a range is saved without it",
    form: { manufacturer: "Canon", model: "FD", focalMin: "50", focalMax: "70", apertureMax: "1.8", apertureMin: "4" },
    type: "prime",
    expected: { focalMax: "50", apertureMin: "1.8", name: "Canon FD 50mm ƒ/1.8" },
  },
  {
    // The sign the photos' lens name gives a saved "Sigma": one name whether saved or not.
    name: "a zoom without model gets a name with the written ƒ/",
    form: { manufacturer: "Sigma", focalMin: "24", focalMax: "70", apertureMax: "2.8", apertureMin: "4" },
    type: "zoom",
    expected: { model: "", name: "Sigma 24-70mm ƒ/2.8-4" },
  },
  {
    name: "a zoom with equal ends and a constant aperture is written as one value",
    form: {
      manufacturer: "Tamron",
      model: "SP",
      focalMin: "90",
      focalMax: "90",
      apertureMax: "2.8",
      apertureMin: "2.8",
    },
    type: "zoom",
    expected: { name: "Tamron SP 90mm ƒ/2.8", focalMax: "90" },
  },
  {
    name: "a model equal to the make becomes empty",
    form: { manufacturer: "Leica", model: "LEICA", focalMin: "35", apertureMax: "2" },
    type: "prime",
    expected: { model: "", name: "Leica 35mm ƒ/2" },
  },
  {
    name: "a model that tells its focal length and aperture is not told them again",
    form: { manufacturer: "Nikon", model: "Nikkor 50mm f/1.8 AI-S", focalMin: "50", apertureMax: "1.8" },
    type: "prime",
    expected: { name: "Nikon Nikkor 50mm f/1.8 AI-S" },
  },
  {
    name: "a model that tells only its focal length gets the aperture",
    form: { manufacturer: "Zeiss", model: "Sonnar 135 MM", focalMin: "135", apertureMax: "2.8" },
    type: "prime",
    expected: { name: "Zeiss Sonnar 135 MM ƒ/2.8" },
  },
  {
    name: "a loaded name is kept",
    form: { name: "My Fifty", manufacturer: "Nikon", model: "Nikkor", focalMin: "50", apertureMax: "1.4" },
    type: "prime",
    expected: { name: "My Fifty", model: "Nikkor" },
  },
];

describe("normalizeLens", () => {
  it.each(normaliseCases)("$name", ({ form: fields, type, expected }) => {
    expect(normalizeLens(form(fields), type)).toMatchObject(expected);
  });
});

interface NameCase {
  name: string;
  form: Partial<LensForm>;
  type: LensType;
  suggestion: string;
}

const nameCases: NameCase[] = [
  {
    name: "a zoom with both ranges",
    form: { manufacturer: "Sigma", model: "Art", focalMin: "24", focalMax: "70", apertureMax: "2.8", apertureMin: "4" },
    type: "zoom",
    suggestion: "Sigma Art 24-70mm ƒ/2.8-4",
  },
  {
    name: "a prime never carries the stale long end of its disabled fields",
    form: {
      manufacturer: "Sigma",
      model: "Art",
      focalMin: "85",
      focalMax: "135",
      apertureMax: "1.4",
      apertureMin: "2",
    },
    type: "prime",
    suggestion: "Sigma Art 85mm ƒ/1.4",
  },
  {
    name: "a model that already begins with the make stands alone",
    form: { manufacturer: "Nikon", model: "nikon Nikkor-S", focalMin: "50", apertureMax: "1.4" },
    type: "prime",
    suggestion: "nikon Nikkor-S 50mm ƒ/1.4",
  },
  {
    name: "a model that tells both is not told them again",
    form: { manufacturer: "Nikon", model: "Nikkor 50mm f/1.8 AI-S", focalMin: "50", apertureMax: "1.8" },
    type: "prime",
    suggestion: "Nikon Nikkor 50mm f/1.8 AI-S",
  },
  {
    name: "a zoom's model that tells its range, in capitals, gets only the aperture",
    form: { manufacturer: "Tokina", model: "AT-X 28-70 MM", focalMin: "28", focalMax: "70", apertureMax: "2.8" },
    type: "zoom",
    suggestion: "Tokina AT-X 28-70 MM ƒ/2.8",
  },
  {
    name: "a model that tells only its aperture, with ƒ and spaces, gets the focal length",
    form: { manufacturer: "Leica", model: "Summilux ƒ / 1.4", focalMin: "35", apertureMax: "1.4" },
    type: "prime",
    suggestion: "Leica Summilux ƒ / 1.4 35mm",
  },
  {
    name: "no focal length or aperture yet",
    form: { manufacturer: "Zeiss", model: "Planar" },
    type: "prime",
    suggestion: "Zeiss Planar",
  },
  {
    name: "no model: no suggestion",
    form: { manufacturer: "Sigma", focalMin: "24", focalMax: "70", apertureMax: "2.8" },
    type: "zoom",
    suggestion: "",
  },
];

describe("suggestedLensName", () => {
  it.each(nameCases)("$name", ({ form: fields, type, suggestion }) => {
    expect(suggestedLensName(form(fields), type)).toBe(suggestion);
  });

  const sigmaZoom = form({ manufacturer: "Sigma", model: "Art", focalMin: "24", focalMax: "70", apertureMax: "2.8" });
  it.each([
    ["a typed name stays without a suggestion", "Typed", form({}), form({ manufacturer: "Sigma" }), "Typed"],
    [
      "a suggestion replaces a typed name",
      "Typed",
      form({}),
      form({ manufacturer: "Sigma", model: "Art" }),
      "Sigma Art",
    ],
    [
      "a suggestion follows its fields",
      "Sigma Art 24-70mm ƒ/2.8",
      sigmaZoom,
      { ...sigmaZoom, focalMax: "105" },
      "Sigma Art 24-105mm ƒ/2.8",
    ],
    // The old suggestion named the fields before: once none can be made, it goes too.
    ["a suggestion goes with its model", "Sigma Art 24-70mm ƒ/2.8", sigmaZoom, { ...sigmaZoom, model: "" }, ""],
    ["a typed name survives the model going", "My Zoom", sigmaZoom, { ...sigmaZoom, model: "" }, "My Zoom"],
  ] as const)("outside naming mode: %s", (_, current, before, after, expected) => {
    expect(lensNameAfterChange(current, { form: before, type: "zoom" }, after, "zoom")).toBe(expected);
  });

  it.each([
    [
      "a loaded name with a zoom's range",
      { name: "Old Zoom", focalMin: "35", focalMax: "70", apertureMax: "3.5", apertureMin: "4.5" },
      "zoom",
      "Old Zoom 35-70mm ƒ/3.5-4.5",
    ],
    [
      "a loaded name as a prime",
      { name: "Old Zoom", focalMin: "35", focalMax: "70", apertureMax: "3.5" },
      "prime",
      "Old Zoom 35mm ƒ/3.5",
    ],
    [
      "make and model win over the loaded name",
      { name: "Old", manufacturer: "Pentax", model: "SMC", focalMin: "50", apertureMax: "1.7" },
      "prime",
      "Pentax SMC 50mm ƒ/1.7",
    ],
    [
      "a loaded name that tells both stays as it is",
      { name: "Sigma 85mm F1.4 / Art 85 mm f/1.4", focalMin: "85", apertureMax: "1.4" },
      "prime",
      "Sigma 85mm F1.4 / Art 85 mm f/1.4",
    ],
    [
      "a loaded name that tells its focal length",
      { name: "Jupiter-9 85mm", focalMin: "85", apertureMax: "2" },
      "prime",
      "Jupiter-9 85mm ƒ/2",
    ],
    ["nothing to go on keeps the typed name", {}, "prime", "Typed"],
  ] as const)("while naming: %s", (_, fields, type, expected) => {
    expect(lensNameWhileNaming("Typed", form(fields), type)).toBe(expected);
  });
});

describe("toSingleLens", () => {
  it("hands over the lens name as name and presetName, the normalised values beside it", () => {
    const lens = normalizeLens(
      form({
        manufacturer: "Sigma",
        model: "Art",
        focalMin: "24",
        focalMax: "70",
        apertureMax: "2.8",
        apertureMin: "4",
        lensSerial: "51620342",
      }),
      "zoom",
    );
    expect(toSingleLens(lens, "Sigma Art 24-70mm ƒ/2.8-4")).toEqual({
      name: "Sigma Art 24-70mm ƒ/2.8-4",
      lensName: "",
      manufacturer: "Sigma",
      model: "Art",
      focalMin: "24",
      focalMax: "70",
      focalLength: "24",
      focalLengthMin: "24",
      focalLengthMax: "70",
      apertureMax: "2.8",
      apertureMin: "4",
      maxAperture: "2.8",
      lensSerial: "51620342",
      presetName: "Sigma Art 24-70mm ƒ/2.8-4",
    });
  });

  it("without a lens name falls back on the normalised name and has no presetName", () => {
    const lens = normalizeLens(
      form({ manufacturer: "Sigma", focalMin: "24", focalMax: "70", apertureMax: "2.8", apertureMin: "4" }),
      "zoom",
    );
    const single = toSingleLens(lens, "");
    expect(single.name).toBe("Sigma 24-70mm ƒ/2.8-4");
    expect("presetName" in single).toBe(false);
  });
});

describe("formFromPreset", () => {
  const stored: LensPreset = {
    id: "lens_1",
    name: "Nikkor file",
    lens_name: "Nikkor 50",
    manufacturer: "Nikon",
    model: "Ai-S",
    focal_min: "50",
    focal_max: null,
    focal_length_35mm: null,
    aperture_max: "1.4",
    aperture_min: null,
    lens_serial: null,
    icon: null,
    created: "",
    modified: "",
  };
  it.each([
    {
      what: "the lens name shows as the name; missing values are empty",
      preset: stored,
      name: "Nikkor 50",
      lensName: "Nikkor 50",
      focalMax: "",
      make: "Nikon",
    },
    {
      what: "without a lens name the file name shows",
      preset: { ...stored, lens_name: "" },
      name: "Nikkor file",
      lensName: "",
      focalMax: "",
      make: "Nikon",
    },
    {
      what: "a zoom keeps its range; a missing make is empty",
      preset: { ...stored, focal_max: "105", manufacturer: null },
      name: "Nikkor 50",
      lensName: "Nikkor 50",
      focalMax: "105",
      make: "",
    },
  ])("$what", ({ preset, name, lensName, focalMax, make }) => {
    expect(formFromPreset(preset)).toEqual({
      name,
      lensName,
      manufacturer: make,
      model: "Ai-S",
      focalMin: "50",
      focalMax,
      apertureMax: "1.4",
      apertureMin: "",
      lensSerial: "",
    });
  });
});

describe("lensFieldsOf", () => {
  it("takes the lens fields of a roll lens by their names, a prime's missing range as empty text", () => {
    const prime = {
      id: "/p/a.txt",
      name: "My Fifty",
      lens_name: "Canon FD 50mm",
      manufacturer: "Canon",
      model: "FD",
      focalMin: "50",
      apertureMax: "1.8",
      lensSerial: "",
      icon: "lenses/tlr.svg",
    };
    expect(lensFieldsOf(prime)).toEqual({
      name: "My Fifty",
      manufacturer: "Canon",
      model: "FD",
      focalMin: "50",
      focalMax: "",
      apertureMax: "1.8",
      apertureMin: "",
      lensSerial: "",
    });
  });
});
