// The filter rows of a manager's list, from the kind's filters and the chips each one offers.
import type { FilterGroupData, FilterOption } from "../../ui/presets/FilterGroup";
import type { ChosenChips } from "./usePresetManager";

export interface ChipFilter {
  label: string;
  options: readonly FilterOption[];
  multiSelect: boolean;
}

export interface ChipChoice {
  chosen: ChosenChips;
  toggleChip: (group: string, value: string, multiSelect: boolean) => void;
}

/** A filter without chips to offer gets no row. */
export function chipGroups(choice: ChipChoice, filters: readonly ChipFilter[]): FilterGroupData[] {
  return filters
    .filter((filter) => filter.options.length > 0)
    .map(({ label, options, multiSelect }) => ({
      label,
      options,
      selectedValues: choice.chosen[label],
      onToggle: (value: string) => choice.toggleChip(label, value, multiSelect),
      multiSelect,
    }));
}
