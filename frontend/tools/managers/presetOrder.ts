// The order of a manager's list: with a search, best match first; ties, and everything
// without a search, by the chosen sort.
import { scorePresetMatch, type SearchFieldsOf } from "../../presets/presetSearch";

export type SortMode = "name-asc" | "name-desc" | "date-newest" | "date-oldest";

/** The search and the sort a manager's list is shown with. */
export interface ListQuery {
  search: string;
  setSearch: (search: string) => void;
  sort: SortMode;
  setSort: (sort: SortMode) => void;
}

export const SORT_OPTIONS: readonly { value: SortMode; label: string }[] = [
  { value: "name-asc", label: "Name (A-Z)" },
  { value: "name-desc", label: "Name (Z-A)" },
  { value: "date-newest", label: "Newest First" },
  { value: "date-oldest", label: "Oldest First" },
];

interface Sortable {
  name: string;
  created?: string | null;
}

/** A preset without a readable `created` counts as the start of the epoch. */
function createdMs(preset: Sortable): number {
  const ms = preset.created ? Date.parse(preset.created) : NaN;
  return Number.isNaN(ms) ? 0 : ms;
}

export function compareBySort(a: Sortable, b: Sortable, sort: string): number {
  switch (sort) {
    case "name-desc":
      return b.name.localeCompare(a.name);
    case "date-newest":
      return createdMs(b) - createdMs(a);
    case "date-oldest":
      return createdMs(a) - createdMs(b);
    default:
      return a.name.localeCompare(b.name);
  }
}

export function orderPresets<T extends Sortable>(
  presets: readonly T[],
  search: string,
  fieldsOf: SearchFieldsOf<T>,
  sort: string,
): T[] {
  const query = search.trim();
  if (query === "") return [...presets].sort((a, b) => compareBySort(a, b, sort));
  const scored = presets.map((preset) => ({ preset, score: scorePresetMatch(search, fieldsOf(preset)) }));
  scored.sort((a, b) => b.score - a.score || compareBySort(a.preset, b.preset, sort));
  return scored.map((entry) => entry.preset);
}

/** The chip values chosen in a multi-select group after pressing `value`. */
export function toggleValue(values: ReadonlySet<string>, value: string): Set<string> {
  const next = new Set(values);
  if (next.has(value)) next.delete(value);
  else next.add(value);
  return next;
}

/** The chips chosen in a group after pressing `value`: a single-select group holds one at most. */
export function toggleChip(values: ReadonlySet<string>, value: string, multiSelect: boolean): Set<string> {
  if (multiSelect) return toggleValue(values, value);
  return values.has(value) ? new Set() : new Set([value]);
}
