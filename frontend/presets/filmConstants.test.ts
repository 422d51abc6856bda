import { describe, expect, it } from "vitest";
import {
  cameraFormatFilterValues,
  cameraSubFormatFilterValues,
  DEFAULT_FILM_TYPES,
  defaultFrameSizesFor,
  filmFormatFilterValues,
  filmFormatLabel,
  filmTypeFilterValues,
  filmTypeLabel,
  filterValueLabel,
  frameSizeOfCameraFormat,
  isKnownFilmType,
  labelToValue,
} from "./filmConstants";

const cameras = (...formats: (string | null)[]) => formats.map((film_format) => ({ film_format }));

describe("labels", () => {
  const custom = [{ value: "ilford_ortho", label: "Ilford Ortho" }];

  it.each([
    ["Infrared B&W", undefined, "Infrared B&W"],
    ["ilford_ortho", custom, "Ilford Ortho"],
    // A built-in value keeps its words even with a list that lacks it.
    ["Infrared B&W", custom, "Infrared B&W"],
    ["mystery", undefined, "Unknown type (mystery)"],
    ["infrared b&w", undefined, "Unknown type (infrared b&w)"],
    ["", undefined, ""],
  ])("filmTypeLabel(%j) is %j", (value, list, label) => {
    expect(filmTypeLabel(value, list)).toBe(label);
  });

  it.each([
    ["Orthochromatic B&W", true],
    ["orthochromatic b&w", false],
    ["", false],
  ])("isKnownFilmType(%j) is %s", (value, known) => {
    expect(isKnownFilmType(value)).toBe(known);
  });

  it("knows an empty value in no list", () => {
    expect(isKnownFilmType("", [{ value: "", label: "blank" }])).toBe(false);
  });

  it.each([
    ["110", "110 Film"],
    ["medium_format", "Medium Format"],
    ["half_frame", "half_frame"],
  ])("filmFormatLabel(%j) is %j", (value, label) => {
    expect(filmFormatLabel(value)).toBe(label);
  });

  it.each([
    ["film_format", "aps", "APS"],
    ["film_type", "ilford_ortho", "Ilford Ortho"],
    ["camera_format", "medium_format_6x7", "6x7"],
    ["lens_kind", "medium_format_6x7", "medium_format_6x7"],
  ])("filterValueLabel for kind %s", (kind, value, label) => {
    expect(filterValueLabel(value, kind, [...DEFAULT_FILM_TYPES, ...custom])).toBe(label);
  });
});

describe("frame sizes", () => {
  it.each([
    ["medium_format_6_4_5", "6x4.5"],
    ["medium_format_6x4.5", "6x4.5"],
    ["medium_format_6_17", "6x17"],
    ["large_format_11_14", "11x14"],
    ["large_format_16x20", "16x20"],
    ["35mm_18x24", "18x24"],
    ["aps_16x30", "16x30"],
    ["instant", "instant"],
    ["medium_format_6_5", "medium_format_6_5"],
    ["toString", "toString"],
  ])("frameSizeOfCameraFormat(%j) is %j", (key, size) => {
    expect(frameSizeOfCameraFormat(key)).toBe(size);
  });

  it("lists the built-in sizes of a type, none for another", () => {
    expect(defaultFrameSizesFor("35mm")).toEqual([
      { value: "24x36", label: "Full Frame" },
      { value: "18x24", label: "Half Frame" },
    ]);
    expect(defaultFrameSizesFor("medium_format").map((s) => s.value)).toEqual([
      "6x6",
      "6x7",
      "6x9",
      "6x4.5",
      "6x8",
      "6x12",
      "6x17",
    ]);
    expect(defaultFrameSizesFor("half_frame")).toEqual([]);
    expect(defaultFrameSizesFor("constructor")).toEqual([]);
  });
});

describe("filter values", () => {
  it("lists distinct film formats and types in character-code order", () => {
    const films = [
      { format: "medium_format", film_stock_type: "Orthochromatic B&W" },
      { format: "35mm", film_stock_type: null },
      { format: "", film_stock_type: "Colour Negative (C-41)" },
      { format: "35mm", film_stock_type: "Orthochromatic B&W" },
      { format: "Zeta", film_stock_type: "" },
    ];
    expect(filmFormatFilterValues(films)).toEqual(["35mm", "Zeta", "medium_format"]);
    expect(filmTypeFilterValues(films)).toEqual(["Colour Negative (C-41)", "Orthochromatic B&W"]);
  });

  it.each([
    [
      ["medium_format_6x7", "35mm", "35mm_24x36"],
      ["35mm", "35mm_24x36", "medium_format"],
    ],
    [["aps_16x24", "aps", "aps_16x17", null, ""], ["aps"]],
    [
      ["large_format_4_5", "instant", "110", "half_frame"],
      ["110", "half_frame", "instant", "large_format"],
    ],
  ])("cameraFormatFilterValues(%j) is %j", (formats, expected) => {
    expect(cameraFormatFilterValues(cameras(...formats))).toEqual(expected);
  });

  const mixed = cameras(
    "35mm",
    "35mm_18x24",
    "35mm_24x36",
    "medium_format_6_7",
    "medium_format_6x7",
    "medium_format_6x4.5",
    "medium_format",
    "aps",
    "aps_16x24",
    "instant",
    "110",
    "half_frame",
  );

  it.each([
    ["35mm", ["18x24", "24x36", "35mm"]],
    ["medium_format", ["6x4.5", "6x7"]],
    ["aps", ["16x24", "aps"]],
    ["instant", ["instant"]],
    ["110", ["110"]],
    ["large_format", []],
    ["half_frame", []],
  ])("cameraSubFormatFilterValues under %s", (main, expected) => {
    expect(cameraSubFormatFilterValues(mixed, main)).toEqual(expected);
  });
});

describe("labelToValue", () => {
  it.each([
    ["Half Frame", "half_frame"],
    ["XPan 6x4.5", "xpan_6x45"],
    ["Wide ", "wide_"],
    ["  6×17  Pano", "_617_pano"],
    ["Über Format", "ber_format"],
    ["×", ""],
    ["!!!", ""],
    ["", ""],
  ])("%j → %j", (label, value) => {
    expect(labelToValue(label)).toBe(value);
  });
});
