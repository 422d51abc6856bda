import { describe, expect, it } from "vitest";
import {
  filmSearchFields,
  lensSearchFields,
  matchesPresetSearch,
  normalizeSearchText,
  scorePresetMatch,
  searchPresets,
  tokenizeSearchText,
} from "./presetSearch";

describe("normalizeSearchText", () => {
  it.each([
    ["Summicron ƒ/2", "summicron 2"],
    ["F/2.8 and f/ 4 and f/x", "2.8 and f/ 4 and f/x"],
    ["50 mm", "50"],
    ["50mm f/1.4", "50 1.4"],
    ["50mmx", "50mmx"],
    ["50mm_lens", "50mm_lens"],
    ["mm 5mm", "mm 5"],
    ["24-70MM", "24-70"],
    ['Kodak | "Portra", (400); [x]', "kodak portra 400 x"],
    ["it's", "it s"],
    ["  a \t\n b  ", "a b"],
  ])("%j → %j", (text, expected) => {
    expect(normalizeSearchText(text)).toBe(expected);
  });
});

describe("tokenizeSearchText", () => {
  it.each([
    ["24-70mm f/2.8", ["24", "70", "2.8"]],
    ["medium_format", ["medium_format"]],
    ["17–40 / L", ["17", "40", "l"]],
    [" -/ ", []],
    ["", []],
  ])("%j → %j", (text, tokens) => {
    expect(tokenizeSearchText(text)).toEqual(tokens);
  });
});

describe("scorePresetMatch", () => {
  const portra = {
    name: "Portra 400",
    manufacturer: "Kodak",
    film_name: "Portra",
    iso: "400",
    format: "35mm",
    film_stock_type: null,
  };
  const kodakPortra = { ...portra, name: "Kodak Portra 400" };
  const other = { ...portra, name: "Everyday colour" };

  it.each([
    ["the name equals the query", portra, 28],
    ["the name contains the query", kodakPortra, 13],
    ["the words are only in other fields", other, 8],
  ])("portra 400: %s scores %i", (_, film, score) => {
    expect(scorePresetMatch("portra 400", filmSearchFields(film))).toBe(score);
  });

  it.each([
    ["an empty query matches everything", "", ["x"], 1],
    ["a query of separators only", " / - ", ["x"], 1],
    ["equal token", "leica", ["Leica"], 4 + 20],
    ["prefix token", "sum", ["x", "Summicron"], 3],
    ["contained token", "micro", ["x", "Summicron"], 2],
    ["prefix beats contained", "sum", ["x", "asum sumo"], 3],
    ["prefix and contained marks add up", "4 5", ["x", "4.5"], 3 + 2],
    // Joined with a space, "5" and "mm" lose the unit; joined with " | " they keep it.
    ["the joined text alone holds the token", "mm", ["5", "mm"], 1],
    ["a token longer than every item token", "4.", ["x", "4"], 0],
    ["a word in no field", "portra 800", ["Portra 400"], 0],
    ["numbers taken as text", "400", [400, "Kodak"], 4 + 20],
    ["missing and empty fields dropped before the bonus", "kodak", [null, "", "Kodak"], 4 + 20],
    ["nothing to search", "a", [], 0],
    ["name begins with the query", "port", ["Portra", "x"], 3 + 10],
  ])("%s", (_, query, fields, score) => {
    expect(scorePresetMatch(query, fields)).toBe(score);
  });

  it.each([
    ["ƒ/1.4", { name: "Summilux", lens_name: "Summilux", aperture_max: "1.4", focal_min: "35" }, 4],
    ["50mm", { name: "Nifty", lens_name: "Nifty", focal_min: "50" }, 4],
    ["50mm", { name: "Planar 50 mm", lens_name: "Planar 50 mm", focal_min: "" }, 4 + 5],
  ])("lens query %j", (query, lens, score) => {
    expect(scorePresetMatch(query, lensSearchFields(lens))).toBe(score);
    expect(matchesPresetSearch(query, lensSearchFields(lens))).toBe(true);
  });

  it("reads field values alike only when their texts are alike", () => {
    expect(scorePresetMatch("a", ["b", "a"])).toBe(4);
    expect(scorePresetMatch("a", ['b","a'])).toBe(4 + 5);
    expect(scorePresetMatch("a", [null, "a", "b"])).toBe(24);
    expect(scorePresetMatch("a", ["a", "b"])).toBe(24);
  });

  it("takes the lens name as the first field when the preset name is empty", () => {
    expect(lensSearchFields({ name: "", lens_name: "Hexar" })[0]).toBe("Hexar");
    expect(scorePresetMatch("hexar", lensSearchFields({ name: "", lens_name: "Hexar" }))).toBe(4 + 20);
  });
});

describe("searchPresets", () => {
  const films = [
    { name: "Everyday colour", manufacturer: "Kodak", film_name: "Portra", iso: "400", format: "35mm" },
    { name: "Kodak Portra 400", manufacturer: "Kodak", film_name: "Portra", iso: "400", format: "35mm" },
    { name: "HP5", manufacturer: "Ilford", film_name: "HP5 Plus", iso: "400", format: "120" },
    { name: "Portra 400", manufacturer: "Kodak", film_name: "Portra", iso: "400", format: "35mm" },
  ];

  it("ranks best first and drops what does not match", () => {
    expect(searchPresets(films, "portra 400", filmSearchFields).map((f) => f.name)).toEqual([
      "Portra 400",
      "Kodak Portra 400",
      "Everyday colour",
    ]);
  });

  it("keeps the caller's order for equal scores", () => {
    // "35mm" reads as 35: three films score 4 each, and none earns a name bonus.
    expect(searchPresets(films, "35", filmSearchFields).map((f) => f.name)).toEqual([
      "Everyday colour",
      "Kodak Portra 400",
      "Portra 400",
    ]);
  });

  it.each(["", "   "])("returns the list untouched for the query %j", (query) => {
    const result = searchPresets(films, query, filmSearchFields);
    expect(result).toEqual(films);
  });

  it("follows a preset whose fields changed since the last keystroke", () => {
    const list = [{ name: "Alpha" }, { name: "Beta" }];
    const fields = (p: { name: string }) => [p.name];
    expect(searchPresets(list, "alpha", fields)).toEqual([list[0]]);
    list[0].name = "Gamma";
    expect(searchPresets(list, "alpha", fields)).toEqual([]);
    expect(searchPresets(list, "gamma", fields)).toEqual([list[0]]);
  });

  it("scores as scorePresetMatch does, list or no list", () => {
    const queries = ["kodak", "hp5 plus", "120", "por 40", "ilford portra"];
    for (const query of queries) {
      const expected = films
        .map((film, index) => ({ film, index, score: scorePresetMatch(query, filmSearchFields(film)) }))
        .filter((e) => e.score > 0)
        .sort((a, b) => b.score - a.score || a.index - b.index)
        .map((e) => e.film);
      expect(searchPresets(films, query, filmSearchFields)).toEqual(expected);
    }
  });
});
