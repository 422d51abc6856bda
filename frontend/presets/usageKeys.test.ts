import { describe, expect, it } from "vitest";
import { cameraDisplayName, cameraUsageKey, filmUsageKey, lensUsageKey, normalizeKeyPart } from "./usageKeys";

describe("normalizeKeyPart", () => {
  it.each([
    [undefined, ""],
    [null, ""],
    [50, "50"],
    ["  Nikon \t F3  ", "nikon f3"],
    ["ƒ/2.8", "ƒ/2.8"],
  ])("%j → %j", (value, part) => {
    expect(normalizeKeyPart(value)).toBe(part);
  });
});

describe("usage keys", () => {
  it.each([
    ["a camera preset", { manufacturer: "Nikon", model: "F3  HP", serial: "123" }, "nikon|f3 hp|123"],
    ["make when the manufacturer is empty", { manufacturer: "", make: "Leica", model: "M6" }, "leica|m6|"],
    ["only a model", { model: "Hasselblad 500C/M" }, "|hasselblad 500c/m|"],
    ["no make, no model", { manufacturer: " ", model: "", serial: "9" }, ""],
    ["nothing", null, ""],
  ])("camera: %s", (_, camera, key) => {
    expect(cameraUsageKey(camera)).toBe(key);
  });

  it.each([
    [
      "a film preset",
      { manufacturer: "Kodak", film_name: "Portra", iso: "400", format: "35mm" },
      "kodak|portra|400|35mm",
    ],
    [
      "the wizard's film record",
      { make: "Ilford", filmName: "HP5 Plus", iso: 400, format: "120" },
      "ilford|hp5 plus|400|120",
    ],
    ["type as the last film-name field", { manufacturer: "Foma", type: "Ortho" }, "foma|ortho||"],
    ["film_name wins over filmName", { manufacturer: "A", film_name: "One", filmName: "Two" }, "a|one||"],
    ["no make, no film name", { iso: "400", format: "35mm" }, ""],
    ["nothing", undefined, ""],
  ])("film: %s", (_, film, key) => {
    expect(filmUsageKey(film)).toBe(key);
  });

  it.each([
    [
      "a zoom preset",
      { lens_name: "Nikkor  Zoom", focal_min: "24", focal_max: "70", aperture_max: "2.8" },
      "nikkor zoom|24|70|2.8",
    ],
    [
      "a prime whose max equals its min",
      { lens_name: "Planar", focal_min: "50", focal_max: "50", aperture_max: "1.4" },
      "planar|50||1.4",
    ],
    ["a prime record without max", { lens_name: "Planar", focal_min: "50", aperture_max: "1.4" }, "planar|50||1.4"],
    ["the assignment page's lens", { presetName: "Hexar", focalLength: 35, aperture: "2" }, "hexar|35||2"],
    [
      "preset_name before name",
      { preset_name: "P", name: "N", focalMin: "28", focalMax: "", apertureMax: "3.5" },
      "p|28||3.5",
    ],
    [
      "make and model when no name",
      { manufacturer: " Zeiss", model: "Biogon ", focal_length: "21" },
      "zeiss biogon|21||",
    ],
    ["model alone", { model: "Elmar", focalLengthMax: "90", focal_min: "50" }, "elmar|50|90|"],
    ["no name, no min", { aperture_max: "2" }, ""],
    ["nothing", null, ""],
  ])("lens: %s", (_, lens, key) => {
    expect(lensUsageKey(lens)).toBe(key);
  });
});

describe("cameraDisplayName", () => {
  it.each([
    [{ manufacturer: "Nikon", model: "Nikon F3" }, "Nikon F3"],
    [{ manufacturer: "nikon", model: "NIKON F3" }, "NIKON F3"],
    [{ manufacturer: "Nikon", model: "F3" }, "Nikon F3"],
    [{ make: " Leica ", model: "" }, "Leica"],
    [{ model: " M6 " }, "M6"],
    [null, ""],
  ])("%j → %j", (camera, name) => {
    expect(cameraDisplayName(camera)).toBe(name);
  });
});
