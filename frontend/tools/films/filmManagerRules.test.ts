import { describe, expect, it } from "vitest";
import type { FilmPreset } from "../../bridge/records";
import { DEFAULT_FILM_FORMATS, DEFAULT_FILM_TYPES } from "../../presets/filmConstants";
import {
  customFilmIconOf,
  composedFilmName,
  customFilmNameOf,
  duplicateFilm,
  EMPTY_FILM_FORM,
  filmFormatCardLabel,
  filmFormatChips,
  filmPresetToSave,
  filmTypeChips,
  isCustomFormat,
} from "./filmManagerRules";

const formats = [...DEFAULT_FILM_FORMATS, { value: "half_roll", label: "Half Roll", icon: "films/aps.svg" }];

const film = (over: Partial<FilmPreset> = {}): FilmPreset => ({
  id: "/p/film_kodak_portra_400.txt",
  name: "Kodak Portra 400",
  manufacturer: "Kodak",
  film_name: "Portra",
  film_stock_type: "Colour Negative (C-41)",
  iso: "400",
  format: "35mm",
  icon: "films/35mm.svg",
  created: "2024-01-02T03:04:05Z",
  modified: "2024-01-02T03:04:05Z",
  ...over,
});

describe("the composed name", () => {
  it.each([
    ["all three", { manufacturer: "Kodak", film_name: "Portra", iso: "400" }, "Kodak Portra 400"],
    [
      "a film name that tells the ISO",
      { manufacturer: "Kodak", film_name: "Tri-X 400", iso: "400" },
      "Kodak Tri-X 400",
    ],
    [
      "an ISO inside a longer number",
      { manufacturer: "Ilford", film_name: "Delta 3200", iso: "320" },
      "Ilford Delta 3200 320",
    ],
    [
      "another ISO than the name's",
      { manufacturer: "Kodak", film_name: "Tri-X 400", iso: "1600" },
      "Kodak Tri-X 400 1600",
    ],
    ["no ISO", { manufacturer: "Kodak", film_name: "Gold", iso: "" }, null],
  ])("%s", (_, form, name) => expect(composedFilmName(form)).toBe(name));
});

describe("card labels and formats", () => {
  it.each([
    ["35mm", "35mm"],
    ["35 MM", "35mm"],
    ["APS-C", "APS"],
    ["110", "110"],
    ["Polaroid", "Instant"],
    ["medium format", "Medium Format"],
    ["120", "Medium Format"],
    ["220", "Medium Format"],
    ["large_format", "Large Format"],
    ["4x5", "Large Format"],
    ["8X10", "Large Format"],
    ["half_roll", "Half Roll"],
    ["something", "something"],
    ["", "35mm"],
  ])("%j reads %j", (format, label) => {
    expect(filmFormatCardLabel(format, formats)).toBe(label);
  });

  it.each([
    ["35mm", false],
    ["medium_format", false],
    ["110", false],
    ["half_roll", true],
    ["", false],
  ])("%j is a custom format: %s", (format, custom) => {
    expect(isCustomFormat(format)).toBe(custom);
  });
});

describe("duplicate check", () => {
  const stored = [film()];
  it.each([
    [{ manufacturer: " kodak", film_name: "PORTRA", iso: "400 ", format: "35mm" }, true],
    // No format chosen counts as 35mm.
    [{ manufacturer: "Kodak", film_name: "Portra", iso: "400", format: "" }, true],
    [{ manufacturer: "Kodak", film_name: "Portra", iso: "160", format: "35mm" }, false],
    [{ manufacturer: "Kodak", film_name: "Portra", iso: "400", format: "medium_format" }, false],
  ])("%j repeats the stored film: %s", (typed, repeats) => {
    expect(!!duplicateFilm({ ...EMPTY_FILM_FORM, ...typed }, stored)).toBe(repeats);
  });
});

describe("the preset sent", () => {
  const now = new Date("2025-06-07T08:09:10.111Z");
  const form = { ...EMPTY_FILM_FORM, manufacturer: "Ilford", film_name: "HP5", iso: "400" };

  it("a new film without a format is a 35mm film with the 35mm icon and no stock type", () => {
    expect(filmPresetToSave(form, "Ilford HP5 400", null, undefined, formats, now)).toEqual({
      id: String(now.getTime()),
      name: "Ilford HP5 400",
      manufacturer: "Ilford",
      film_name: "HP5",
      film_stock_type: null,
      iso: "400",
      format: "35mm",
      icon: "films/35mm.svg",
      created: now.toISOString(),
      modified: now.toISOString(),
    });
  });

  it.each([
    ["medium_format", null, "films/medium-format.svg"],
    ["half_roll", null, "films/aps.svg"],
    ["half_roll", "films/110.png", "films/110.png"],
    ["unknown_custom", null, "films/custom-film.svg"],
  ])("format %j with the chosen icon %j stores %j", (format, chosen, icon) => {
    expect(filmPresetToSave({ ...form, format }, "x", chosen, undefined, formats, now).icon).toBe(icon);
  });

  it("an edited film keeps its id and created time", () => {
    const sent = filmPresetToSave(form, "x", null, { id: "/p/f.txt", created: "2020-01-01T00:00:00Z" }, formats, now);
    expect([sent.id, sent.created, sent.modified]).toEqual(["/p/f.txt", "2020-01-01T00:00:00Z", now.toISOString()]);
  });

  it.each([
    [film(), null, null],
    [film({ name: "Portra for weddings" }), "Portra for weddings", null],
    // A film whose name tells its ISO is composed without it again.
    [film({ name: "Kodak Tri-X 400", film_name: "Tri-X 400" }), null, null],
    [film({ name: "Kodak Tri-X 400 400", film_name: "Tri-X 400" }), "Kodak Tri-X 400 400", null],
    [film({ format: "half_roll", icon: "films/110.png" }), null, "films/110.png"],
    [film({ format: "half_roll", icon: null }), null, null],
  ])("%#: an edit starts with the custom name and, for a custom format only, the icon", (preset, name, icon) => {
    expect([customFilmNameOf(preset), customFilmIconOf(preset)]).toEqual([name, icon]);
  });
});

it("chips: distinct values labelled by their options and sorted by label", () => {
  const presets = [
    film({ format: "medium_format", film_stock_type: null }),
    film({ format: "half_roll", film_stock_type: "Infrared B&W" }),
    film(),
    film({ format: "" }),
  ];
  expect(filmFormatChips(presets, formats)).toEqual([
    { value: "35mm", label: "35mm" },
    { value: "half_roll", label: "Half Roll" },
    { value: "medium_format", label: "Medium Format" },
  ]);
  expect(filmTypeChips(presets, DEFAULT_FILM_TYPES).map((c) => c.label)).toEqual([
    "Colour Negative (C-41)",
    "Infrared B&W",
  ]);
});
