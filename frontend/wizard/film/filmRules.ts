// The film step's rules: what an edit does to the form's state, the preset-name suggestion,
// when the buttons are enabled, and the preset records the step sends. No React here.
import type { FilmPreset } from "../../bridge/records";
import type { FilmData } from "../../models/records";
import { filmNameWithIso } from "../../lib/filmNames";
import { numberRefusal } from "../../lib/numberText";
import { findMatchingPreset, type MatchingPresetFinder } from "../shared/presetMatch";

export type FilmField = keyof FilmData;

export interface FormatOption {
  value: string;
  label: string;
  icon: string;
}

/** ISO is a box speed: every character that is not a digit goes as it is typed. */
export function digitsOnly(text: string): string {
  return text.replace(/[^0-9]/g, "");
}

/** A format's label: the built-in one, else the user's format of that value, else the value. */
export function formatLabelOf(
  value: string,
  builtIn: readonly FormatOption[],
  custom: readonly FormatOption[],
): string {
  return builtIn.find((f) => f.value === value)?.label ?? custom.find((f) => f.value === value)?.label ?? value;
}

/** The name offered for a preset of the form; "" when the form has nothing to name it by. */
export function suggestFilmName(form: FilmData, formatLabel: string): string {
  const base = filmNameWithIso(form.manufacturer, form.film_name, form.iso);
  return (form.format ? `${base} ${formatLabel}` : base).trim();
}

export const UNNAMED_FILM = "Unnamed Film";

// Manufacturer, film name, ISO and format feed the name; the film type does not.
const NAMING_FIELDS: readonly FilmField[] = ["manufacturer", "film_name", "iso", "format"];

export interface NameChange {
  name: string;
  /** "live": the plain suggestion; "auto": the Save-as-New name (may be the "Unnamed" one). */
  kind: "live" | "auto";
}

/**
 * What one edit of `field` does to the preset name, the form already holding the new value;
 * null leaves the name as the user typed it.
 */
export function filmNameAfterEdit(
  field: FilmField,
  form: FilmData,
  formatLabel: string,
  saveAsNew: boolean,
): NameChange | null {
  const suggestion = suggestFilmName(form, formatLabel);
  if (saveAsNew) return { name: suggestion || UNNAMED_FILM, kind: "auto" };
  if (NAMING_FIELDS.includes(field) && suggestion) return { name: suggestion, kind: "live" };
  return null;
}

/** The name "Save as New Film" ends with: the full suggestion, or the "Unnamed" one. */
export function filmNameForSaveAsNew(form: FilmData, formatLabel: string): string {
  return suggestFilmName(form, formatLabel) || UNNAMED_FILM;
}

const FIELD_WORDS: Record<FilmField, { change: string; differs: string; fresh: string }> = {
  manufacturer: {
    change: "Manufacturer changed to: ",
    differs: "Manufacturer differs from loaded preset - marking as modified",
    fresh: "No preset loaded and manufacturer entered - marking as modified",
  },
  film_name: {
    change: "Film name changed to: ",
    differs: "Film name differs from loaded preset - marking as modified",
    fresh: "No preset loaded and film name entered - marking as modified",
  },
  iso: {
    change: "ISO changed to: ",
    differs: "ISO differs from loaded preset - marking as modified",
    fresh: "No preset loaded and ISO entered - marking as modified",
  },
  film_stock_type: {
    change: "Film Stock Type changed to: ",
    differs: "Film Stock Type differs from loaded preset - marking as modified",
    fresh: "No preset loaded and Film Stock Type selected - marking as modified",
  },
  format: {
    change: "Format changed to: ",
    differs: "Format differs from loaded preset - marking as modified",
    fresh: "No preset loaded and format selected - marking as modified",
  },
};

/** The debug line of an edit; the format's carries its label. */
export function filmChangeLine(field: FilmField, value: string, formatLabel = ""): string {
  const lead = FIELD_WORDS[field].change;
  return field === "format" ? `${lead}${value} (${formatLabel})` : `${lead}${value}`;
}

/**
 * The modification rule: the line to log when this edit marks the form as modified, else
 * null. With a film loaded any difference counts; with none only a value that is not blank.
 */
export function filmModificationLine(field: FilmField, value: string, loaded: FilmPreset | null): string | null {
  if (loaded) return value !== (loaded[field] ?? "") ? FIELD_WORDS[field].differs : null;
  return value.trim() !== "" ? FIELD_WORDS[field].fresh : null;
}

/** Why the ISO as typed is no film speed, shown at its field; null when it is one. */
export function isoRefusal(form: FilmData): string | null {
  return numberRefusal(form.iso, "iso");
}

/** "Save Film" needs the three texts, blanks not counting, and an ISO the rule takes. */
export function canSaveFilm(form: FilmData): boolean {
  return [form.manufacturer, form.film_name, form.iso].every((v) => v.trim() !== "") && !isoRefusal(form);
}

/** Continue needs the three texts and a format, white space counting as content here, and an
 * ISO the rule takes. */
export function canContinueFilm(form: FilmData): boolean {
  return [form.manufacturer, form.film_name, form.iso, form.format].every((v) => v !== "") && !isoRefusal(form);
}

export function filmDataLine(form: FilmData): string {
  return (
    `Manufacturer=${form.manufacturer}, Film Name=${form.film_name}, ` +
    `Film Stock Type=${form.film_stock_type}, Format=${form.format}, ISO=${form.iso}`
  );
}

/** The form of a loaded film: missing names and types read as empty. */
export function formOfFilm(preset: FilmPreset): FilmData {
  return {
    manufacturer: preset.manufacturer,
    film_name: preset.film_name ?? "",
    iso: preset.iso,
    format: preset.format,
    film_stock_type: preset.film_stock_type ?? "",
  };
}

const formFields = (form: FilmData) => ({
  manufacturer: form.manufacturer,
  film_name: form.film_name,
  iso: form.iso,
  format: form.format,
});

/** "Update Film Preset": the loaded film with the form's fields and a new modified time. */
export function updatedFilmPreset(loaded: FilmPreset, form: FilmData, now: string): FilmPreset {
  return { ...loaded, ...formFields(form), film_stock_type: form.film_stock_type, modified: now };
}

/** "Save Film": a preset not stored yet, named by the name field or the make and film name. */
export function newFilmPreset(name: string, form: FilmData, nowMs: number, now: string): FilmPreset {
  return {
    id: `film_${nowMs}`,
    name: name || `${form.manufacturer} ${form.film_name}`,
    ...formFields(form),
    film_stock_type: form.film_stock_type,
    icon: null,
    created: now,
    modified: now,
  };
}

/** The preset Continue saves when no stored film matches the name typed. */
export function continueFilmPreset(name: string, form: FilmData, icon: string, nowMs: number, now: string): FilmPreset {
  return {
    id: String(nowMs),
    name,
    ...formFields(form),
    film_stock_type: form.film_stock_type || null,
    icon,
    created: now,
    modified: now,
  };
}

/** The stored film that Continue would overwrite: same name ignoring case, else same usage key. */
export const findMatchingFilm: MatchingPresetFinder<FilmPreset, FilmData> = findMatchingPreset;

/** The update Continue offers for a matching film: its id, icon and created time kept. */
export function pendingFilmPreset(
  match: FilmPreset,
  name: string,
  form: FilmData,
  iconForFormat: string,
  now: string,
): FilmPreset {
  return {
    id: match.id,
    name,
    ...formFields(form),
    film_stock_type: form.film_stock_type || null,
    icon: match.icon || iconForFormat,
    created: match.created || now,
    modified: now,
  };
}

export interface MergedFormats {
  formats: FormatOption[];
  lines: string[];
}

/**
 * The format buttons: the built-in formats, a configured icon replacing the built-in one
 * (except the generic "film.svg" of formats added in Settings), then the user's formats.
 */
export function mergeFilmFormats(builtIn: readonly FormatOption[], configured: readonly FormatOption[]): MergedFormats {
  const formats = builtIn.map((f) => ({ ...f }));
  const lines: string[] = [];
  for (const format of configured) {
    const existing = formats.find((f) => f.value === format.value);
    if (existing) {
      if (format.icon !== "film.svg") {
        existing.icon = format.icon;
        lines.push(`Updated format ${format.value} with custom icon: ${format.icon}`);
      }
    } else {
      formats.push({ ...format });
      lines.push(`Added new custom format: ${format.value} (${format.label})`);
    }
  }
  return { formats, lines };
}
