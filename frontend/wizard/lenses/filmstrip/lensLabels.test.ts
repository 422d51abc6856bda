import { describe, expect, it } from "vitest";
import { apertureText, filmLabel, focalText, frameNumber, shortLensName } from "./lensLabels";

describe("filmLabel", () => {
  it.each([
    [null, "GrainLedger"],
    [{ manufacturer: "" }, "GrainLedger"],
    [{ manufacturer: "Kodak", film_name: "Portra", iso: "400", format: "35mm" }, "Kodak Portra • 400 ISO • 35mm"],
    [
      { manufacturer: "Ilford", film_name: "HP5", iso: "400", format: "medium_format" },
      "Ilford HP5 • 400 ISO • Medium Format",
    ],
  ])("%j → %s", (film, label) => {
    expect(filmLabel(film)).toBe(label);
  });
});

describe("the texts over an assigned frame", () => {
  it.each([
    ["maker and model", { manufacturer: "Sigma", model: "Art" }, "Sigma Art"],
    ["a model that already names the maker", { manufacturer: "Nikon", model: "NIKON Nikkor" }, "NIKON Nikkor"],
    ["an older record's make", { make: "Canon", model: "FD" }, "Canon FD"],
    ["only a maker", { manufacturer: "Zeiss", model: "" }, "Zeiss"],
    ["only a name", { name: "Mystery 50" }, "Mystery 50"],
    ["an older record's lensName", { lensName: "Old One" }, "Old One"],
    ["nothing", {}, "Unknown"],
  ])("short name: %s", (_, lens, expected) => {
    expect(shortLensName(lens)).toBe(expected);
  });

  it.each([
    [{ focalMin: "50" }, "50mm"],
    [{ focalMin: "24", focalMax: "70" }, "24-70mm"],
    [{ focalMin: "85", focalMax: "85" }, "85mm"],
    [{ focal_min: "28", focal_max: "105" }, "28-105mm"],
    [{ focalLengthMin: "35", focalMin: "99" }, "35mm"],
    [{}, ""],
  ])("focal text of %j is %j", (lens, expected) => {
    expect(focalText(lens)).toBe(expected);
  });

  it.each([
    [{ apertureMax: "1.4" }, "f/1.4"],
    [{ apertureMax: "3.5", apertureMin: "4.5" }, "f/3.5-4.5"],
    [{ aperture_max: "2.8", aperture_min: "2.8" }, "f/2.8"],
    [{ maxAperture: "2" }, "f/2"],
    [{ apertureMin: "4" }, ""],
  ])("aperture text of %j is %j", (lens, expected) => {
    expect(apertureText(lens)).toBe(expected);
  });

  it("numbers frames with two digits at least", () => {
    expect([0, 8, 9, 99].map(frameNumber)).toEqual(["01", "09", "10", "100"]);
  });
});
