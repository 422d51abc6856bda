// The one search of every preset list: forgiving tokens over a few fields of each preset,
// scored so that the preset whose name is what the user typed comes first.

export type SearchFieldValue = string | number | null | undefined;
export type SearchFieldsOf<T> = (preset: T) => readonly SearchFieldValue[];

interface CameraLike {
  name?: string | null;
  manufacturer?: string | null;
  model?: string | null;
  serial?: string | null;
  film_format?: string | null;
}

interface FilmLike {
  name?: string | null;
  manufacturer?: string | null;
  film_name?: string | null;
  iso?: string | number | null;
  format?: string | null;
  film_stock_type?: string | null;
}

interface LensLike {
  name?: string | null;
  lens_name?: string | null;
  manufacturer?: string | null;
  model?: string | null;
  focal_min?: string | number | null;
  focal_max?: string | number | null;
  aperture_max?: string | number | null;
  aperture_min?: string | number | null;
  lens_serial?: string | null;
}

export const cameraSearchFields = (c: CameraLike): SearchFieldValue[] => [
  c.name,
  c.manufacturer,
  c.model,
  c.serial,
  c.film_format,
];

export const filmSearchFields = (f: FilmLike): SearchFieldValue[] => [
  f.name,
  f.manufacturer,
  f.film_name,
  f.iso,
  f.format,
  f.film_stock_type,
];

export const lensSearchFields = (l: LensLike): SearchFieldValue[] => [
  l.name ? l.name : l.lens_name,
  l.lens_name,
  l.manufacturer,
  l.model,
  l.focal_min,
  l.focal_max,
  l.aperture_max,
  l.aperture_min,
  l.lens_serial,
];

export const MARK_EQUAL = 4;
export const MARK_PREFIX = 3;
export const MARK_CONTAINS = 2;
export const MARK_JOINED = 1;
export const BONUS_NAME_EQUAL = 20;
export const BONUS_NAME_PREFIX = 10;
export const BONUS_NAME_CONTAINS = 5;

export function normalizeSearchText(text: string): string {
  return text
    .toLowerCase()
    .replace(/ƒ/g, "f")
    .replace(/f\/(?=\d)/g, "")
    .replace(/(\d)\s*mm\b/g, "$1")
    .replace(/[|,;()[\]"']+/g, " ")
    .replace(/\s+/g, " ")
    .trim();
}

const TOKEN_SPLIT = /[\s/\-–]+/;

export function tokenizeSearchText(text: string): string[] {
  return normalizeSearchText(text)
    .split(TOKEN_SPLIT)
    .filter((token) => token !== "");
}

/** What matching needs of one preset, computed once per set of field values. */
interface Prepared {
  values: readonly SearchFieldValue[];
  tokens: string[];
  joined: string;
  first: string;
}

// Prepared field values by their text, for callers that hand over field values rather than
// presets (the screens filter with matchesPresetSearch on every keystroke). Bounded: a page
// holds a few thousand presets at most, so the map is simply emptied when it grows past that.
const PREPARED_LIMIT = 20_000;
const preparedByText = new Map<string, Prepared>();

function prepare(values: readonly SearchFieldValue[]): Prepared {
  const present: string[] = [];
  for (const value of values) {
    if (value === null || value === undefined || value === "") continue;
    present.push(String(value));
  }
  // Dropped values take no part in matching, so the present ones name the result.
  const text = JSON.stringify(present);
  const known = preparedByText.get(text);
  if (known) return known.values === values ? known : { ...known, values };
  const fresh: Prepared = {
    values,
    tokens: tokenizeSearchText(present.join(" ")),
    joined: normalizeSearchText(present.join(" | ")),
    first: normalizeSearchText(present[0] ?? ""),
  };
  if (preparedByText.size >= PREPARED_LIMIT) preparedByText.clear();
  preparedByText.set(text, fresh);
  return fresh;
}

function score(queryTokens: readonly string[], query: string, item: Prepared): number {
  if (queryTokens.length === 0) return 1;
  let total = 0;
  for (const token of queryTokens) {
    let best = 0;
    for (const candidate of item.tokens) {
      if (candidate === token) {
        best = MARK_EQUAL;
        break;
      }
      if (best < MARK_PREFIX && candidate.startsWith(token)) best = MARK_PREFIX;
      else if (best < MARK_CONTAINS && candidate.includes(token)) best = MARK_CONTAINS;
    }
    if (best === 0 && item.joined.includes(token)) best = MARK_JOINED;
    if (best === 0) return 0;
    total += best;
  }
  if (item.first === query) total += BONUS_NAME_EQUAL;
  else if (item.first.startsWith(query)) total += BONUS_NAME_PREFIX;
  else if (item.first.includes(query)) total += BONUS_NAME_CONTAINS;
  return total;
}

// The query of the current keystroke, read once for the whole list.
let lastQuery: { text: string; tokens: string[]; normalized: string } | null = null;

function readQuery(query: string): { tokens: string[]; normalized: string } {
  if (lastQuery?.text !== query) {
    lastQuery = { text: query, tokens: tokenizeSearchText(query), normalized: normalizeSearchText(query) };
  }
  return lastQuery;
}

export function scorePresetMatch(query: string, fieldValues: readonly SearchFieldValue[]): number {
  const { tokens, normalized } = readQuery(query);
  return score(tokens, normalized, prepare(fieldValues));
}

export function matchesPresetSearch(query: string, fieldValues: readonly SearchFieldValue[]): boolean {
  return scorePresetMatch(query, fieldValues) > 0;
}

// Tokens of each preset, kept while its field values stay the same, so that every keystroke
// over a long list only scores.
const preparedByPreset = new WeakMap<object, Prepared>();

function sameValues(a: readonly SearchFieldValue[], b: readonly SearchFieldValue[]): boolean {
  if (a.length !== b.length) return false;
  for (let i = 0; i < a.length; i += 1) if (a[i] !== b[i]) return false;
  return true;
}

function preparedFor<T>(preset: T, fieldsOf: SearchFieldsOf<T>): Prepared {
  const values = fieldsOf(preset);
  if (preset === null || typeof preset !== "object") return prepare(values);
  const known = preparedByPreset.get(preset);
  if (known && sameValues(known.values, values)) return known;
  const fresh = prepare(values);
  preparedByPreset.set(preset, fresh);
  return fresh;
}

export function searchPresets<T>(presets: readonly T[], query: string, fieldsOf: SearchFieldsOf<T>): T[] {
  if (query.trim() === "") return [...presets];
  const { tokens: queryTokens, normalized } = readQuery(query);
  const scored: { preset: T; score: number; index: number }[] = [];
  presets.forEach((preset, index) => {
    const value = score(queryTokens, normalized, preparedFor(preset, fieldsOf));
    if (value > 0) scored.push({ preset, score: value, index });
  });
  scored.sort((a, b) => b.score - a.score || a.index - b.index);
  return scored.map((entry) => entry.preset);
}
