import { describe, expect, it } from "vitest";
import type { LensPreset } from "../../../bridge/records";
import type { FilmstripLens } from "../../../models/records";
import { storedLens } from "../lensFixtures";
import {
  buildLensDisplayName,
  canSubmitRollForm,
  drawerCandidates,
  drawerChips,
  editRollForm,
  EMPTY_ROLL_FORM,
  lensNameTextAfterEdit,
  rollFocalClass,
  rollLensFromForm,
  rollLensFromPreset,
  type RollFocalClass,
  type RollLensForm,
  withRules,
} from "./rollLensForm";

const form = (fields: Partial<RollLensForm>): RollLensForm => ({ ...EMPTY_ROLL_FORM, ...fields });
// A stand-in for the focal-length icon choice: the focal length in the key shows which was used.
const iconFor = (focal: string) => `lenses/auto-${focal}.svg`;

describe("buildLensDisplayName", () => {
  it.each([
    [
      "the zoom example",
      {
        manufacturer: "Nikon",
        model: "Nikon-Zoom-Nikkor",
        focalMin: "35",
        focalMax: "70",
        apertureMax: "3.5",
        apertureMin: "4.5",
      },
      "zoom",
      "Nikon Zoom-Nikkor 35-70mm f/3.5-4.5",
    ],
    [
      "a prime leaves out the disabled aperture",
      { manufacturer: "Minolta", model: "Minolta: AF", focalMin: "50", apertureMax: "1.7", apertureMin: "22" },
      "prime",
      "Minolta AF 50mm f/1.7",
    ],
    [
      "a model equal to the maker in another case is dropped",
      { manufacturer: "Leica", model: "LEICA", focalMin: "35", apertureMax: "2" },
      "prime",
      "Leica 35mm f/2",
    ],
    [
      "a constant-aperture zoom",
      { manufacturer: "Canon", focalMin: "70", focalMax: "200", apertureMax: "4" },
      "zoom",
      "Canon 70-200mm f/4",
    ],
    [
      "white space runs become one space",
      { manufacturer: " Carl   Zeiss ", model: "Planar  T*", focalMin: "80", apertureMax: "2.8" },
      "prime",
      "Carl Zeiss Planar T* 80mm f/2.8",
    ],
    ["no maker: empty", { model: "AF", focalMin: "50", apertureMax: "1.7" }, "prime", ""],
    ["no focal length: empty", { manufacturer: "Minolta", apertureMax: "1.7" }, "prime", ""],
    ["no aperture: empty", { manufacturer: "Minolta", focalMin: "50" }, "prime", ""],
  ] as const)("%s", (_, fields, type, name) => {
    expect(buildLensDisplayName(form(fields), type)).toBe(name);
  });
});

describe("editRollForm", () => {
  it.each([
    ["a letter", "focalMin", "5a"],
    ["a second point", "apertureMax", "1.4."],
    ["a comma", "apertureMin", "4,5"],
  ] as const)("keeps %s in a number field as typed and submits nothing", (_, field, value) => {
    const next = editRollForm(form({ name: "N", focalMin: "50", apertureMax: "2" }), "zoom", field, value);
    expect(next[field]).toBe(value);
    expect(canSubmitRollForm(next)).toBe(false);
  });
  it.each([
    ["50.", ".95"],
    ["50 mm", "1.4"],
  ])("submits %j and %j as typed", (focalMin, apertureMax) => {
    const next = editRollForm(form({ manufacturer: "Nikon", apertureMax }), "prime", "focalMin", focalMin);
    expect(next.focalMin).toBe(focalMin);
    expect(canSubmitRollForm(next)).toBe(true);
  });

  it("takes any text in the maker, model and serial", () => {
    expect(editRollForm(form({}), "prime", "lensSerial", "No. 5-a")?.lensSerial).toBe("No. 5-a");
  });

  it("keeps a prime's long end on its short end and names the lens as it goes", () => {
    const zoom = form({ manufacturer: "Canon", focalMin: "70", focalMax: "200", apertureMax: "4" });
    const prime = editRollForm(zoom, "prime", "focalMin", "85")!;
    expect(prime.focalMax).toBe("85");
    expect(prime.name).toBe("Canon 85mm f/4");
    expect(canSubmitRollForm(prime)).toBe(true);
    expect(canSubmitRollForm(editRollForm(prime, "prime", "manufacturer", "")!)).toBe(false);
  });
});

describe("the Lens Name: text after an edit", () => {
  const canon = form({ manufacturer: "Canon", focalMin: "50", apertureMax: "1.8", name: "Canon 50mm f/1.8" });
  it.each([
    ["the serial leaves a typed name alone", "lensSerial", "123", "My Fifty"],
    ["the focal length names the lens anew", "focalMin", "55", "Canon 55mm f/1.8"],
    ["the model names the lens anew", "model", "FD", "Canon FD 50mm f/1.8"],
    ["an edit that leaves no name keeps the typed one", "manufacturer", "", "My Fifty"],
  ] as const)("%s", (_, field, value, expected) => {
    const next = editRollForm(canon, "prime", field, value)!;
    expect(lensNameTextAfterEdit("My Fifty", field, next)).toBe(expected);
  });

  it("the serial does not touch the form's name", () => {
    expect(editRollForm({ ...canon, name: "Kept" }, "prime", "lensSerial", "9")!.name).toBe("Kept");
  });

  it("a switch of type names the lens anew", () => {
    const zoom = { ...canon, focalMax: "70" };
    expect(lensNameTextAfterEdit("My Fifty", "type", withRules(zoom, "zoom"))).toBe("Canon 50-70mm f/1.8");
  });
});

describe("rollFocalClass", () => {
  it.each([
    ["20", "Wide"],
    ["35", "Wide"],
    ["35.5", "Standard"],
    ["85", "Standard"],
    ["86", "Telephoto"],
    ["", null],
    ["0", null],
    ["wide", null],
  ] as const)("%j → %s", (focal, expected) => {
    expect(rollFocalClass(focal)).toBe(expected);
  });
});

const preset = (fields: Partial<LensPreset>) => storedLens("P", fields);

describe("roll lenses", () => {
  it("made from a preset carry its id, and its icon or the focal-length one", () => {
    const zoom = preset({
      id: "/p/z.txt",
      lens_name: "Zoom",
      manufacturer: "Canon",
      focal_min: "70",
      focal_max: "200",
      aperture_max: "4",
      aperture_min: "5.6",
      icon: "lenses/tlr.svg",
    });
    expect(rollLensFromPreset(zoom, iconFor)).toEqual({
      id: "/p/z.txt",
      name: "Zoom",
      lens_name: "Zoom",
      manufacturer: "Canon",
      model: "",
      focalMin: "70",
      focalMax: "200",
      apertureMax: "4",
      apertureMin: "5.6",
      lensSerial: "",
      icon: "lenses/tlr.svg",
    });
    const prime = rollLensFromPreset(preset({ focal_min: "28" }), iconFor);
    expect(prime.icon).toBe("lenses/auto-28.svg");
    expect("focalMax" in prime || "apertureMin" in prime).toBe(false);
  });

  const editedFrom = (icon: string, id?: string) => ({
    form: form({ name: "Canon 50mm f/2", manufacturer: "Canon", focalMin: "50", apertureMax: "2" }),
    id,
    icon,
  });

  it.each([
    [
      "keeps a chosen icon when the focal length changes",
      editedFrom("lenses/tlr.svg", "/p/c.txt"),
      "85",
      "lenses/tlr.svg",
      "/p/c.txt",
    ],
    [
      "keeps the automatic icon while the focal length stays",
      editedFrom("lenses/auto-50.svg", "/p/c.txt"),
      "50",
      "lenses/auto-50.svg",
      "/p/c.txt",
    ],
    [
      "recomputes the automatic icon for a new focal length",
      editedFrom("lenses/auto-50.svg"),
      "85",
      "lenses/auto-85.svg",
      undefined,
    ],
  ])("an edited lens %s", (_, snapshot, focal, icon, id) => {
    const edited = form({ ...snapshot.form, focalMin: focal });
    const lens = rollLensFromForm(edited, "", snapshot, iconFor);
    expect(lens.icon).toBe(icon);
    expect(lens.id).toBe(id);
  });

  it("a new lens takes the given name, trims maker and model and has no id", () => {
    const lens = rollLensFromForm(
      form({ name: "Canon 50mm f/2", manufacturer: " Canon ", model: " FD ", focalMin: "50", apertureMax: "2" }),
      "  My Canon ",
      null,
      iconFor,
    );
    expect(lens).toMatchObject({
      name: "My Canon",
      lens_name: "My Canon",
      manufacturer: "Canon",
      model: "FD",
      icon: "lenses/auto-50.svg",
    });
    expect("id" in lens).toBe(false);
  });
});

describe("the My Lenses drawer", () => {
  const saved = [
    preset({ id: "a", lens_name: "Tele", focal_min: "135" }),
    preset({ id: "b", lens_name: "Wide", focal_min: "35" }),
    preset({ id: "c", lens_name: "Zoom", focal_min: "24", focal_max: "70" }),
    preset({ id: "d", lens_name: "Odd", focal_min: "" }),
    preset({ id: "e", lens_name: "Normal", focal_min: "85" }),
  ];
  const onRoll: FilmstripLens[] = [rollLensFromPreset(saved[0], iconFor)];

  it.each([
    ["hides what is already on the roll", "all", [], ["b", "c", "d", "e"]],
    ["zooms only", "zoom", [], ["c"]],
    ["Wide holds 35 mm; the classless go once a class is chosen", "all", ["Wide"], ["b", "c"]],
    ["Standard holds 85 mm", "prime", ["Standard"], ["e"]],
  ] as const)("%s", (_, type, classes, ids) => {
    expect(drawerCandidates(saved, onRoll, type, new Set<RollFocalClass>(classes)).map((p) => p.id)).toEqual(ids);
  });

  it("offers chips in order of first occurrence among all saved lenses", () => {
    expect(drawerChips(saved)).toEqual({ types: ["prime", "zoom"], classes: ["Telephoto", "Wide", "Standard"] });
  });
});
