// What the "My Films" sidebar lists: the chips' values from every film, the films that pass
// the search and both chips (by name, then best match first), and the empty-list text.
import type { FilmPreset } from "../../bridge/records";
import { filmFormatFilterValues, filmTypeFilterValues } from "../../presets/filmConstants";
import { filmSearchFields, matchesPresetSearch, searchPresets } from "../../presets/presetSearch";

export const ALL = "all";

export interface FilmFilters {
  query: string;
  format: string;
  type: string;
}

export interface FilmChipValues {
  formats: string[];
  types: string[];
}

/** Chips come from the whole list, so a search never hides one. */
export function filmChipValues(presets: readonly FilmPreset[]): FilmChipValues {
  return { formats: filmFormatFilterValues(presets), types: filmTypeFilterValues(presets) };
}

const byName = (a: FilmPreset, b: FilmPreset) => a.name.localeCompare(b.name);

export function visibleFilms(presets: readonly FilmPreset[], filters: FilmFilters): FilmPreset[] {
  const kept = presets.filter(
    (p) =>
      matchesPresetSearch(filters.query, filmSearchFields(p)) &&
      (filters.format === ALL || p.format === filters.format) &&
      (filters.type === ALL || p.film_stock_type === filters.type),
  );
  return searchPresets([...kept].sort(byName), filters.query, filmSearchFields);
}

/** The dashed box's text; the film type chip alone does not change it. */
export function emptyFilmsText(filters: FilmFilters): string {
  if (filters.query === "" && filters.format === ALL) return "No films saved yet";
  const withFormat = filters.format === ALL ? "" : ` with format "${filters.format}"`;
  return `No films found matching "${filters.query}"${withFormat}`;
}

/** The second line of a card: only when the name is not exactly make and film name. */
export function filmCardSubtitle(preset: FilmPreset): string | null {
  const plain = `${preset.manufacturer} ${preset.film_name}`;
  return preset.name === plain ? null : plain;
}
