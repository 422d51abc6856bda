import { describe, expect, it } from "vitest";
import { orderPresets, toggleChip, toggleValue } from "./presetOrder";

const fields = (p: { name: string }) => [p.name];
const presets = [
  { name: "Pentax 67", created: "2024-03-01T10:00:00.000Z" },
  { name: "canon AE-1", created: "2024-01-01T10:00:00.000Z" },
  { name: "Nikon F3" },
  { name: "Nikon FM2", created: "not a time" },
];
const names = (list: { name: string }[]) => list.map((p) => p.name);

describe("orderPresets", () => {
  it.each([
    ["name-asc", ["canon AE-1", "Nikon F3", "Nikon FM2", "Pentax 67"]],
    ["name-desc", ["Pentax 67", "Nikon FM2", "Nikon F3", "canon AE-1"]],
    // Without a readable time a preset counts as the start of the epoch.
    ["date-newest", ["Pentax 67", "canon AE-1", "Nikon F3", "Nikon FM2"]],
    ["date-oldest", ["Nikon F3", "Nikon FM2", "canon AE-1", "Pentax 67"]],
    ["something else", ["canon AE-1", "Nikon F3", "Nikon FM2", "Pentax 67"]],
  ])("without a search, by %s", (sort, expected) => {
    expect(names(orderPresets(presets, "  ", fields, sort))).toEqual(expected);
  });

  it("with a search, the best match first and ties by the sort", () => {
    const list = [{ name: "Nikon FM2" }, { name: "Nikon F3" }, { name: "F3 Nikon" }];
    expect(names(orderPresets(list, "nikon f3", fields, "name-desc"))).toEqual(["Nikon F3", "F3 Nikon", "Nikon FM2"]);
  });

  it("toggles a chip value in and out of the chosen set", () => {
    const once = toggleValue(new Set(["35mm"]), "110");
    expect([...once]).toEqual(["35mm", "110"]);
    expect([...toggleValue(once, "35mm")]).toEqual(["110"]);
  });

  it.each([
    ["adds to a multi-select group", ["35mm"], "110", true, ["35mm", "110"]],
    ["takes out of a multi-select group", ["35mm", "110"], "35mm", true, ["110"]],
    ["replaces the one chip of a single-select group", ["prime"], "zoom", false, ["zoom"]],
    ["empties a single-select group pressed again", ["zoom"], "zoom", false, []],
  ])("toggleChip %s", (_, before, value, multi, after) => {
    expect([...toggleChip(new Set(before), value, multi)]).toEqual(after);
  });
});
