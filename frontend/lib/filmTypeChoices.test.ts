import { describe, expect, it } from "vitest";
import { DEFAULT_FILM_TYPES, type FilmTypeOption } from "../presets/filmConstants";
import { filmTypeChoices, filmTypeOfChoice, NO_FILM_TYPE } from "./filmTypeChoices";

const own: FilmTypeOption = { value: "delta_push", label: "Delta Push" };
const known = [...DEFAULT_FILM_TYPES, own];

describe("filmTypeChoices", () => {
  it.each<[string, string, FilmTypeOption[]]>([
    ["no type", "", [NO_FILM_TYPE, ...known]],
    ["a built-in type", "Colour Negative (C-41)", [NO_FILM_TYPE, ...known]],
    ["the user's own type", "delta_push", [NO_FILM_TYPE, ...known]],
    [
      "a type this installation does not know",
      "orwo-style-reversal",
      [NO_FILM_TYPE, { value: "orwo-style-reversal", label: "Unknown type (orwo-style-reversal)" }, ...known],
    ],
    [
      "a type in another script, unknown here",
      "фото_плёнка",
      [NO_FILM_TYPE, { value: "фото_плёнка", label: "Unknown type (фото_плёнка)" }, ...known],
    ],
  ])("with %s in the form lists the entry that takes it off first", (_what, current, choices) => {
    expect(filmTypeChoices(known, current)).toEqual(choices);
  });

  it("offers no entry whose value the form could keep for no type, so the placeholder shows", () => {
    expect(filmTypeChoices(known, "").some((choice) => choice.value === "")).toBe(false);
  });
});

describe("filmTypeOfChoice", () => {
  it.each([
    [NO_FILM_TYPE.value, ""],
    ["Colour Negative (C-41)", "Colour Negative (C-41)"],
    ["orwo-style-reversal", "orwo-style-reversal"],
    ["No film type", "No film type"],
  ])("takes %j as %j", (value, type) => {
    expect(filmTypeOfChoice(value)).toBe(type);
  });
});
