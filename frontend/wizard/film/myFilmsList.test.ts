import { describe, expect, it } from "vitest";
import type { FilmPreset } from "../../bridge/records";
import { ALL, emptyFilmsText, filmCardSubtitle, filmChipValues, visibleFilms, type FilmFilters } from "./myFilmsList";

const film = (name: string, over: Partial<FilmPreset> = {}): FilmPreset => ({
  id: name,
  name,
  manufacturer: "Kodak",
  film_name: "Portra",
  film_stock_type: null,
  iso: "400",
  format: "35mm",
  icon: null,
  created: "",
  modified: "",
  ...over,
});

const LIST = [
  film("Tri-X", { film_name: "Tri-X", film_stock_type: "Black & White (Standard)" }),
  film("Portra 400 120", { format: "medium_format", film_stock_type: "Colour Negative (C-41)" }),
  film("Kodak Portra 400"),
  film("Portra 400"),
  film("HP5", { manufacturer: "Ilford", film_name: "HP5 Plus", film_stock_type: "Black & White (Standard)" }),
];
const names = (list: FilmPreset[]) => list.map((f) => f.name);
const filters = (over: Partial<FilmFilters> = {}): FilmFilters => ({ query: "", format: ALL, type: ALL, ...over });

describe("the films listed", () => {
  it.each([
    ["no filter: by name", filters(), ["HP5", "Kodak Portra 400", "Portra 400", "Portra 400 120", "Tri-X"]],
    [
      "a search ranks the exact name first, ties by name",
      filters({ query: "portra 400" }),
      ["Portra 400", "Portra 400 120", "Kodak Portra 400"],
    ],
    ["the format chip", filters({ format: "medium_format" }), ["Portra 400 120"]],
    ["the type chip", filters({ type: "Black & White (Standard)" }), ["HP5", "Tri-X"]],
    ["a film without type passes only All Types", filters({ type: "Colour Negative (C-41)" }), ["Portra 400 120"]],
    ["search and chip together", filters({ query: "ilford", type: "Black & White (Standard)" }), ["HP5"]],
    ["a word found nowhere", filters({ query: "portra velvia" }), []],
  ])("%s", (_, f, expected) => expect(names(visibleFilms(LIST, f))).toEqual(expected));

  it("chips list every value of the whole list, in character order", () => {
    expect(filmChipValues(LIST)).toEqual({
      formats: ["35mm", "medium_format"],
      types: ["Black & White (Standard)", "Colour Negative (C-41)"],
    });
  });
});

describe("the empty list's text", () => {
  it.each([
    [filters(), "No films saved yet"],
    [filters({ type: "Infrared B&W" }), "No films saved yet"],
    [filters({ query: "velvia" }), 'No films found matching "velvia"'],
    [
      filters({ query: "velvia", format: "medium_format" }),
      'No films found matching "velvia" with format "medium_format"',
    ],
    [filters({ format: "medium_format" }), 'No films found matching "" with format "medium_format"'],
  ])("%j → %s", (f, text) => expect(emptyFilmsText(f)).toBe(text));
});

describe("a card's second line", () => {
  it.each([
    [film("Kodak Portra"), null],
    [film("Portra 400"), "Kodak Portra"],
  ])("%j", (f, line) => expect(filmCardSubtitle(f)).toBe(line));
});
