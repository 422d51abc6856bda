import { describe, expect, it } from "vitest";
import { DEFAULT_FILM_FORMATS, DEFAULT_FILM_TYPES } from "../../presets/filmConstants";
import { customOptions, derivedOption, editedOption, optionFromEntry } from "./filmEntries";

describe("optionFromEntry", () => {
  it.each([
    ["film-types", " Portra Push ", { value: "Portra Push", label: "Portra Push" }],
    ["film-formats", " Portra Push ", { value: "_portra_push_", label: "Portra Push", icon: "film.svg" }],
    ["film-formats", "XPan 6x4.5", { value: "xpan_6x45", label: "XPan 6x4.5", icon: "film.svg" }],
    ["film-formats", "Half  \t Frame", { value: "half_frame", label: "Half  \t Frame", icon: "film.svg" }],
    // A film type keeps its text as its value, so signs alone make a valid type.
    ["film-types", "×", { value: "×", label: "×" }],
    ["film-types", "Infrared B&W", { value: "Infrared B&W", label: "Infrared B&W" }],
  ] as const)("%s %j gives %j", (subTab, text, option) => {
    expect(optionFromEntry(subTab, text)).toEqual(option);
  });

  it.each([
    ["film-types", ""],
    ["film-types", " \t "],
    ["film-formats", ""],
    ["film-formats", "   "],
    ["film-formats", "×"],
    ["film-formats", "!!!"],
    ["film-formats", "é"],
  ] as const)("%s %j is refused", (subTab, text) => {
    expect(optionFromEntry(subTab, text)).toBeNull();
  });
});

describe("derivedOption", () => {
  it.each([
    ["XPAN", { value: "xpan", label: "XPAN" }],
    ["6×4.5", { value: "645", label: "6×4.5" }],
    [" wide ", { value: "_wide_", label: "wide" }],
    // Signs around a blank leave the blank's "_": a value, so not refused.
    ["× ×", { value: "_", label: "× ×" }],
    [undefined, null],
    ["", null],
    ["  ", null],
    ["××", null],
    ["!!!", null],
  ])("%j gives %j", (text, option) => {
    expect(derivedOption(text)).toEqual(option);
  });
});

describe("editedOption", () => {
  it.each([
    ["film-types", "a", "A", { value: "a", label: "A" }],
    ["film-formats", "a", "A", { value: "a", label: "A", icon: "film.svg" }],
    // Saved as typed, even empty.
    ["film-formats", "", "", { value: "", label: "", icon: "film.svg" }],
    ["film-types", " x ", "", { value: " x ", label: "" }],
  ] as const)("%s (%j, %j) saves %j", (subTab, value, label, option) => {
    expect(editedOption(subTab, value, label)).toEqual(option);
  });
});

describe("customOptions", () => {
  it("keeps the user's options in stored order and hides those with a built-in value", () => {
    const types = [
      ...DEFAULT_FILM_TYPES,
      { value: "Portra Push", label: "Portra Push" },
      { value: "Infrared B&W", label: "Mine" },
      { value: "infrared b&w", label: "lower" },
      { value: "Portra Push", label: "twice" },
    ];
    expect(customOptions(types, DEFAULT_FILM_TYPES)).toEqual([
      { value: "Portra Push", label: "Portra Push" },
      { value: "infrared b&w", label: "lower" },
      { value: "Portra Push", label: "twice" },
    ]);
  });

  it("lists nothing when the configuration holds only the built-in formats", () => {
    expect(customOptions(DEFAULT_FILM_FORMATS, DEFAULT_FILM_FORMATS)).toEqual([]);
  });
});
