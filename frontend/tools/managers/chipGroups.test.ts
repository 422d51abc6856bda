import { describe, expect, it, vi } from "vitest";
import { chipGroups } from "./chipGroups";

const prime = { value: "prime", label: "Prime" };
const wide = { value: "wide", label: "Wide" };

describe("chipGroups", () => {
  it.each([
    ["both filters offer chips", [[prime], [wide]], ["Type", "Focal"]],
    ["the first offers none", [[], [wide]], ["Focal"]],
    ["neither offers any", [[], []], []],
  ])("keeps a row only for a filter with chips: %s", (_, [types, focals], labels) => {
    const choice = { chosen: { Type: new Set<string>(), Focal: new Set<string>() }, toggleChip: vi.fn() };
    const groups = chipGroups(choice, [
      { label: "Type", options: types, multiSelect: false },
      { label: "Focal", options: focals, multiSelect: true },
    ]);
    expect(groups.map((group) => group.label)).toEqual(labels);
  });

  it("shows the group's chosen chips and presses a chip with the group's own selection rule", () => {
    const chosen = { Type: new Set(["prime"]), Focal: new Set<string>() };
    const toggleChip = vi.fn();
    const [types, focals] = chipGroups({ chosen, toggleChip }, [
      { label: "Type", options: [prime], multiSelect: false },
      { label: "Focal", options: [wide], multiSelect: true },
    ]);
    expect(types.selectedValues).toBe(chosen.Type);
    types.onToggle("prime");
    focals.onToggle("wide");
    expect(toggleChip.mock.calls).toEqual([
      ["Type", "prime", false],
      ["Focal", "wide", true],
    ]);
  });
});
