// The film manager's own rules: built-in and custom formats, the card label, the name, the
// duplicate check and the preset it sends to be stored.
import type { FilmPreset } from "../../bridge/records";
import { DEFAULT_FILM_FORMATS, type FilmFormatOption, type FilmTypeOption } from "../../presets/filmConstants";
import { filmIconForFormat } from "../../presets/presetIcons";
import { filmUsageKey } from "../../presets/usageKeys";
import { filmNameWithIso } from "../../lib/filmNames";
import { findRepeat, recordStamps, type EditedRecord, storedTexts } from "../managers/presetRecords";

export interface FilmForm {
  manufacturer: string;
  film_name: string;
  iso: string;
  format: string;
  film_stock_type: string;
}

export const EMPTY_FILM_FORM: Readonly<FilmForm> = {
  manufacturer: "",
  film_name: "",
  iso: "",
  format: "",
  film_stock_type: "",
};

/** A film without a format is a 35mm film. */
export const DEFAULT_FILM_FORMAT = "35mm";

const BUILT_IN_FORMATS: ReadonlySet<string> = new Set(DEFAULT_FILM_FORMATS.map((format) => format.value));

export const isCustomFormat = (format: string | null | undefined): boolean => !!format && !BUILT_IN_FORMATS.has(format);

const CARD_LABELS: Readonly<Record<string, string>> = {
  "35mm": "35mm",
  "35-mm": "35mm",
  aps: "APS",
  "aps-c": "APS",
  "110": "110",
  instant: "Instant",
  polaroid: "Instant",
  "medium-format": "Medium Format",
  medium_format: "Medium Format",
  "120": "Medium Format",
  "220": "Medium Format",
  "large-format": "Large Format",
  large_format: "Large Format",
  "4x5": "Large Format",
  "8x10": "Large Format",
};

export function filmFormatCardLabel(format: string | null | undefined, formats: readonly FilmFormatOption[]): string {
  const value = format || DEFAULT_FILM_FORMAT;
  const key = value.toLowerCase().replace(/\s+/g, "-");
  if (Object.hasOwn(CARD_LABELS, key)) return CARD_LABELS[key];
  return formats.find((option) => option.value === value)?.label ?? value;
}

export function composedFilmName(form: Pick<FilmForm, "manufacturer" | "film_name" | "iso">): string | null {
  return form.manufacturer && form.film_name && form.iso
    ? filmNameWithIso(form.manufacturer, form.film_name, form.iso)
    : null;
}

/** The stored film a new one would repeat: same maker, name, ISO and format (35mm when none
 * is chosen), ignoring case and runs of white space. */
export function duplicateFilm(form: FilmForm, stored: readonly FilmPreset[]): FilmPreset | undefined {
  const key = filmUsageKey({ ...form, format: form.format || DEFAULT_FILM_FORMAT });
  return findRepeat(stored, key, filmUsageKey);
}

export function filmPresetToSave(
  form: FilmForm,
  name: string,
  customIcon: string | null,
  editing: EditedRecord | undefined,
  formats: readonly FilmFormatOption[],
  now: Date,
): FilmPreset {
  const { id, created, modified } = recordStamps(editing, now);
  const format = form.format || DEFAULT_FILM_FORMAT;
  return {
    id,
    name,
    manufacturer: form.manufacturer,
    film_name: form.film_name,
    film_stock_type: form.film_stock_type || null,
    iso: form.iso,
    format,
    icon: customIcon ?? filmIconForFormat(format, formats),
    created,
    modified,
  };
}

export function filmFormOf(preset: FilmPreset): FilmForm {
  return storedTexts(preset, ["manufacturer", "film_name", "iso", "format", "film_stock_type"]);
}

export function customFilmNameOf(preset: FilmPreset): string | null {
  return preset.name !== filmNameWithIso(preset.manufacturer, preset.film_name, preset.iso) ? preset.name : null;
}

/** Only a film of a custom format keeps an icon of its own. */
export function customFilmIconOf(preset: FilmPreset): string | null {
  return preset.icon && isCustomFormat(preset.format) ? preset.icon : null;
}

interface Chip {
  value: string;
  label: string;
}

function chips(values: Iterable<string | null | undefined>, labelOf: (value: string) => string): Chip[] {
  const distinct = [...new Set([...values].filter((v): v is string => !!v))];
  return distinct.map((value) => ({ value, label: labelOf(value) })).sort((a, b) => a.label.localeCompare(b.label));
}

export function filmFormatChips(presets: readonly FilmPreset[], formats: readonly FilmFormatOption[]): Chip[] {
  return chips(
    presets.map((p) => p.format),
    (value) => formats.find((f) => f.value === value)?.label ?? value,
  );
}

export function filmTypeChips(presets: readonly FilmPreset[], types: readonly FilmTypeOption[]): Chip[] {
  return chips(
    presets.map((p) => p.film_stock_type),
    (value) => types.find((t) => t.value === value)?.label ?? value,
  );
}
