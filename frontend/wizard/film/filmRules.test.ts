import { describe, expect, it } from "vitest";
import type { FilmPreset } from "../../bridge/records";
import { EMPTY_FILM, type FilmData } from "../../models/records";
import {
  canContinueFilm,
  canSaveFilm,
  digitsOnly,
  filmModificationLine,
  filmNameAfterEdit,
  filmNameForSaveAsNew,
  findMatchingFilm,
  formatLabelOf,
  mergeFilmFormats,
  newFilmPreset,
  pendingFilmPreset,
  suggestFilmName,
  updatedFilmPreset,
  type FilmField,
  type FormatOption,
} from "./filmRules";

const BUILT_IN: FormatOption[] = [
  { value: "35mm", label: "35mm", icon: "films/35mm.svg" },
  { value: "medium_format", label: "Medium Format", icon: "films/medium-format.svg" },
];
const CUSTOM: FormatOption[] = [{ value: "half_frame", label: "Half Frame", icon: "film.svg" }];

const film = (over: Partial<FilmData> = {}): FilmData => ({ ...EMPTY_FILM, ...over });
const PORTRA = film({ manufacturer: "Kodak", film_name: "Portra", iso: "400", format: "35mm" });

const preset = (over: Partial<FilmPreset> = {}): FilmPreset => ({
  id: "/data/presets/film-portra.txt",
  name: "Portra 400",
  manufacturer: "Kodak",
  film_name: "Portra",
  film_stock_type: null,
  iso: "400",
  format: "35mm",
  icon: "films/35mm.svg",
  created: "2026-01-01T00:00:00.000Z",
  modified: "2026-01-01T00:00:00.000Z",
  ...over,
});

describe("ISO as typed", () => {
  it.each([
    ["4a0", "40"],
    ["400", "400"],
    [" 1 600 ", "1600"],
    ["ISO", ""],
    ["3200/36°", "320036"],
  ])("%j → %j", (typed, kept) => expect(digitsOnly(typed)).toBe(kept));
});

describe("format labels", () => {
  it.each([
    ["35mm", "35mm"],
    ["medium_format", "Medium Format"],
    ["half_frame", "Half Frame"],
    ["gone_format", "gone_format"],
  ])("%s is labelled %s", (value, label) => expect(formatLabelOf(value, BUILT_IN, CUSTOM)).toBe(label));
});

describe("name suggestions", () => {
  it.each([
    ["all four", PORTRA, "35mm", "Kodak Portra 400 35mm"],
    ["format by its label", { ...PORTRA, format: "medium_format" }, "Medium Format", "Kodak Portra 400 Medium Format"],
    ["no format", { ...PORTRA, format: "" }, "", "Kodak Portra 400"],
    ["inner gaps stay, ends are trimmed", film({ manufacturer: "Kodak", iso: "400" }), "", "Kodak  400"],
    ["nothing to name by", film(), "", ""],
    [
      "a film name that tells the ISO is not told it twice",
      { ...PORTRA, manufacturer: "Kodak", film_name: "Tri-X 400" },
      "35mm",
      "Kodak Tri-X 400 35mm",
    ],
    [
      "an ISO only inside a longer number is told",
      { ...PORTRA, film_name: "T-Max 4000" },
      "35mm",
      "Kodak T-Max 4000 400 35mm",
    ],
  ])("%s", (_, form, label, name) => expect(suggestFilmName(form, label)).toBe(name));

  type Case = [string, FilmField, FilmData, boolean, { name: string; kind: string } | null];
  const cases: Case[] = [
    ["a naming field renews the name", "iso", PORTRA, false, { name: "Kodak Portra 400 35mm", kind: "live" }],
    ["the film type leaves a typed name", "film_stock_type", PORTRA, false, null],
    ["an emptied form leaves the name", "manufacturer", film(), false, null],
    [
      "while saving as new the film type renews it too",
      "film_stock_type",
      PORTRA,
      true,
      { name: "Kodak Portra 400 35mm", kind: "auto" },
    ],
    [
      "while saving as new an empty form is unnamed",
      "manufacturer",
      film(),
      true,
      { name: "Unnamed Film", kind: "auto" },
    ],
  ];
  it.each(cases)("%s", (_, field, form, saveAsNew, expected) =>
    expect(filmNameAfterEdit(field, form, form.format, saveAsNew)).toEqual(expected),
  );

  it("Save as New names the film by the whole suggestion", () => {
    expect(filmNameForSaveAsNew(PORTRA, "35mm")).toBe("Kodak Portra 400 35mm");
    expect(filmNameForSaveAsNew(film(), "")).toBe("Unnamed Film");
  });
});

describe("the modification rule", () => {
  type Case = [string, FilmField, string, FilmPreset | null, string | null];
  const cases: Case[] = [
    ["no film, only spaces", "manufacturer", "   ", null, null],
    ["no film, a letter", "manufacturer", "K", null, "No preset loaded and manufacturer entered - marking as modified"],
    ["no film, a format", "format", "35mm", null, "No preset loaded and format selected - marking as modified"],
    [
      "no film, a type",
      "film_stock_type",
      "Infrared B&W",
      null,
      "No preset loaded and Film Stock Type selected - marking as modified",
    ],
    ["loaded, same ISO", "iso", "400", preset(), null],
    ["loaded, other ISO", "iso", "800", preset(), "ISO differs from loaded preset - marking as modified"],
    [
      "loaded, a trailing space differs",
      "film_name",
      "Portra ",
      preset(),
      "Film name differs from loaded preset - marking as modified",
    ],
    ["loaded without type, none chosen", "film_stock_type", "", preset(), null],
    [
      "loaded without type, one chosen",
      "film_stock_type",
      "Colour Negative (C-41)",
      preset(),
      "Film Stock Type differs from loaded preset - marking as modified",
    ],
  ];
  it.each(cases)("%s", (_, field, value, loaded, line) =>
    expect(filmModificationLine(field, value, loaded)).toBe(line),
  );
});

describe("enable rules", () => {
  it.each([
    ["all four", PORTRA, true, true],
    ["no format", { ...PORTRA, format: "" }, true, false],
    ["a blank manufacturer", { ...PORTRA, manufacturer: "  " }, false, true],
    ["no ISO", { ...PORTRA, iso: "" }, false, false],
    ["an ISO that is no number", { ...PORTRA, iso: "1e3" }, false, false],
    ["an ISO above what the tag holds", { ...PORTRA, iso: "99999" }, false, false],
    ["an ISO with a trailing point", { ...PORTRA, iso: "400." }, true, true],
  ])("%s: Save Film %s, Continue %s", (_, form, save, go) => {
    expect(canSaveFilm(form)).toBe(save);
    expect(canContinueFilm(form)).toBe(go);
  });
});

describe("preset records", () => {
  const now = "2026-12-16T06:00:00.000Z";

  it("Update keeps the loaded film's id, name, icon and created time", () => {
    const form = { ...PORTRA, iso: "800", film_stock_type: "Colour Negative (C-41)" };
    expect(updatedFilmPreset(preset(), form, now)).toEqual({
      ...preset(),
      iso: "800",
      film_stock_type: "Colour Negative (C-41)",
      modified: now,
    });
  });

  it("Save Film names an unnamed preset by make and film name", () => {
    const saved = newFilmPreset("", PORTRA, 1765864800000, now);
    expect(saved).toMatchObject({
      id: "film_1765864800000",
      name: "Kodak Portra",
      icon: null,
      created: now,
      modified: now,
    });
    expect(newFilmPreset("Mine", PORTRA, 1, now).name).toBe("Mine");
  });

  it("finds a stored film by name ignoring case, then by content", () => {
    const key = (f: object) => {
      const r = f as FilmData;
      return r.manufacturer || r.film_name
        ? [r.manufacturer, r.film_name, r.iso, r.format].join("|").toLowerCase()
        : "";
    };
    const a = preset({ id: "a", name: "Portra 400" });
    const b = preset({ id: "b", name: "Other", manufacturer: "Ilford", film_name: "HP5", iso: "400" });
    expect(findMatchingFilm([a, b], "PORTRA 400", film(), key)?.id).toBe("a");
    expect(
      findMatchingFilm(
        [a, b],
        "new name",
        film({ manufacturer: "ilford", film_name: "hp5", iso: "400", format: "35mm" }),
        key,
      )?.id,
    ).toBe("b");
    expect(findMatchingFilm([a, b], "new name", film(), key)).toBeNull();
  });

  it("the update offered on Continue keeps the match's id, icon and created time", () => {
    const form = { ...PORTRA, film_stock_type: "" };
    expect(pendingFilmPreset(preset(), "portra 400", form, "films/35mm.svg", now)).toEqual({
      ...preset(),
      name: "portra 400",
      film_stock_type: null,
      modified: now,
    });
    const bare = pendingFilmPreset(preset({ icon: null, created: "" }), "x", form, "films/custom-film.svg", now);
    expect([bare.icon, bare.created]).toEqual(["films/custom-film.svg", now]);
  });
});

describe("format buttons from the configuration", () => {
  it("keeps built-in order, takes configured icons except film.svg, appends the user's formats", () => {
    const configured: FormatOption[] = [
      { value: "35mm", label: "35mm", icon: "films/aps.svg" },
      { value: "medium_format", label: "Medium Format", icon: "film.svg" },
      { value: "half_frame", label: "Half Frame", icon: "film.svg" },
    ];
    const { formats, lines } = mergeFilmFormats(BUILT_IN, configured);
    expect(formats).toEqual([
      { value: "35mm", label: "35mm", icon: "films/aps.svg" },
      BUILT_IN[1],
      { value: "half_frame", label: "Half Frame", icon: "film.svg" },
    ]);
    expect(lines).toEqual([
      "Updated format 35mm with custom icon: films/aps.svg",
      "Added new custom format: half_frame (Half Frame)",
    ]);
    expect(BUILT_IN[0].icon).toBe("films/35mm.svg");
  });
});
