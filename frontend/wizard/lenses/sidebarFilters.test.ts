import { describe, expect, it } from "vitest";
import {
  filterSidebarPresets,
  sidebarFilterOptions,
  sidebarFocalClass,
  type SidebarFocalClass,
} from "./sidebarFilters";

describe("sidebarFocalClass", () => {
  it.each([
    ["34.5", "wide"],
    ["35", "standard"],
    ["85", "standard"],
    ["85.5", "telephoto"],
    ["200mm", "telephoto"],
    [".5", "wide"],
    ["", null],
    ["about 50", null],
    [null, null],
  ] as const)("%j → %s", (focal, expected) => {
    expect(sidebarFocalClass(focal)).toBe(expected);
  });
});

const lens = (id: string, focal_min: string, focal_max: string | null = null) => ({ id, focal_min, focal_max });
const presets = [
  lens("ultra", "20"),
  lens("fifty", "50"),
  lens("zoom", "70", "200"),
  lens("tele", "135"),
  lens("none", ""),
];

describe("filterSidebarPresets", () => {
  it.each([
    ["all, no class", "all", [], ["ultra", "fifty", "zoom", "tele", "none"]],
    ["primes", "prime", [], ["ultra", "fifty", "tele", "none"]],
    ["zooms", "zoom", [], ["zoom"]],
    ["wide and telephoto hide the standard ones and the classless", "all", ["wide", "telephoto"], ["ultra", "tele"]],
    ["standard zooms", "zoom", ["standard"], ["zoom"]],
  ] as const)("%s", (_, type, classes, ids) => {
    const result = filterSidebarPresets(presets, type, new Set<SidebarFocalClass>(classes));
    expect(result.map((p) => p.id)).toEqual(ids);
  });
});

describe("sidebarFilterOptions", () => {
  it("offers only the chips some preset qualifies for, in the group's order", () => {
    const options = sidebarFilterOptions([lens("a", "135"), lens("b", "28")]);
    expect(options.types.map((o) => o.label)).toEqual(["Prime"]);
    expect(options.focalClasses.map((o) => o.label)).toEqual(["Wide (< 35mm)", "Telephoto (> 85mm)"]);
    expect(sidebarFilterOptions([])).toEqual({ types: [], focalClasses: [] });
  });
});
