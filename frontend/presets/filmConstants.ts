// The built-in film types, film formats and frame sizes, and the label and filter functions
// over them. Every table here is shared: callers treat them as read-only.

export interface FilmTypeOption {
  value: string;
  label: string;
}

export interface FilmFormatOption {
  value: string;
  label: string;
  icon: string;
}

export interface FrameSizeOption {
  value: string;
  label: string;
}

/** Camera type (a film format value) → frame sizes. */
export type FrameSizeTable = Record<string, FrameSizeOption[]>;

const sameValueAndLabel = (value: string): FilmTypeOption => ({ value, label: value });

export const DEFAULT_FILM_TYPES: readonly FilmTypeOption[] = [
  "Black & White (Standard)",
  "Chromogenic B&W (C-41)",
  "Orthochromatic B&W",
  "Infrared B&W",
  "Colour Negative (C-41)",
  "Colour Negative (ECN-2)",
  "Colour Reversal (Slide / E-6)",
  "Instant Film (Integral / Polaroid)",
].map(sameValueAndLabel);

export const DEFAULT_FILM_FORMATS: readonly FilmFormatOption[] = [
  { value: "35mm", label: "35mm", icon: "films/35mm.svg" },
  { value: "medium_format", label: "Medium Format", icon: "films/medium-format.svg" },
  { value: "large_format", label: "Large Format", icon: "films/large-format.svg" },
  { value: "instant", label: "Instant", icon: "films/instant.svg" },
  { value: "aps", label: "APS", icon: "films/aps.svg" },
  { value: "110", label: "110 Film", icon: "films/110.png" },
];

const sizes = (...pairs: [string, string][]): FrameSizeOption[] => pairs.map(([value, label]) => ({ value, label }));

export const DEFAULT_FRAME_SIZES: Readonly<FrameSizeTable> = {
  "35mm": sizes(["24x36", "Full Frame"], ["18x24", "Half Frame"]),
  medium_format: sizes(
    ["6x6", "6×6"],
    ["6x7", "6×7"],
    ["6x9", "6×9"],
    ["6x4.5", "6×4.5"],
    ["6x8", "6×8"],
    ["6x12", "6×12"],
    ["6x17", "6×17"],
  ),
  large_format: sizes(["4x5", "4×5"], ["5x7", "5×7"], ["8x10", "8×10"], ["11x14", "11×14"], ["16x20", "16×20"]),
  aps: sizes(["16x24", "16×24mm (H)"], ["16x30", "16×30mm (C)"], ["16x17", "16×17mm (P)"]),
  instant: sizes(
    ["8.5x10.8", "8.5×10.8cm (Polaroid)"],
    ["7.3x9.5", "7.3×9.5cm (Instax Wide)"],
    ["6.2x9.9", "6.2×9.9cm (Instax Mini)"],
  ),
  "110": sizes(["13x17", "13×17mm"]),
};

// Combined camera format keys of older presets: main format and frame size in one text.
const CAMERA_FORMAT_FRAME_SIZES: Readonly<Record<string, string>> = (() => {
  const table: Record<string, string> = {
    "35mm_24x36": "24x36",
    "35mm_18x24": "18x24",
    aps_16x24: "16x24",
    aps_16x30: "16x30",
    aps_16x17: "16x17",
  };
  const both = (main: string, size: string) => {
    table[`${main}_${size.replace(/[x.]/g, "_")}`] = size;
    table[`${main}_${size}`] = size;
  };
  for (const size of ["6x6", "6x7", "6x9", "6x4.5", "6x8", "6x12", "6x17"]) both("medium_format", size);
  for (const size of ["4x5", "5x7", "8x10", "11x14", "16x20"]) both("large_format", size);
  return table;
})();

export function isKnownFilmType(value: string, list: readonly FilmTypeOption[] = DEFAULT_FILM_TYPES): boolean {
  return value !== "" && list.some((option) => option.value === value);
}

export function filmTypeLabel(value: string, list: readonly FilmTypeOption[] = DEFAULT_FILM_TYPES): string {
  const entry = list.find((option) => option.value === value);
  if (entry) return entry.label;
  if (isKnownFilmType(value)) return value;
  return value ? `Unknown type (${value})` : "";
}

export function filmFormatLabel(value: string): string {
  return DEFAULT_FILM_FORMATS.find((format) => format.value === value)?.label ?? value;
}

export function defaultFrameSizesFor(cameraType: string): readonly FrameSizeOption[] {
  return Object.prototype.hasOwnProperty.call(DEFAULT_FRAME_SIZES, cameraType) ? DEFAULT_FRAME_SIZES[cameraType] : [];
}

export function frameSizeOfCameraFormat(key: string): string {
  return Object.prototype.hasOwnProperty.call(CAMERA_FORMAT_FRAME_SIZES, key) ? CAMERA_FORMAT_FRAME_SIZES[key] : key;
}

function distinctSorted(values: Iterable<string>): string[] {
  // Character-code order, as the filter chips list them.
  return [...new Set(values)].sort((a, b) => (a < b ? -1 : a > b ? 1 : 0));
}

function nonEmpty<T>(presets: readonly T[], pick: (preset: T) => string | null | undefined): string[] {
  const out: string[] = [];
  for (const preset of presets) {
    const value = pick(preset);
    if (typeof value === "string" && value !== "") out.push(value);
  }
  return out;
}

export function filmFormatFilterValues(presets: readonly { format?: string | null }[]): string[] {
  return distinctSorted(nonEmpty(presets, (p) => p.format));
}

export function filmTypeFilterValues(presets: readonly { film_stock_type?: string | null }[]): string[] {
  return distinctSorted(nonEmpty(presets, (p) => p.film_stock_type));
}

/** The main format a camera's stored format belongs to, for the format filter. */
function mainCameraFormat(value: string): string {
  if (value.startsWith("medium_format")) return "medium_format";
  if (value.startsWith("large_format")) return "large_format";
  // "aps_16x24" and its siblings are frame sizes of APS, filtered under it.
  if (value.startsWith("aps_")) return "aps";
  return value;
}

export function cameraFormatFilterValues(presets: readonly { film_format?: string | null }[]): string[] {
  return distinctSorted(nonEmpty(presets, (p) => p.film_format).map(mainCameraFormat));
}

const SUB_FORMAT_PREFIXES = ["35mm_", "medium_format_", "large_format_", "aps_"];

function belongsTo(value: string, main: string): boolean {
  switch (main) {
    case "35mm":
      return value === "35mm" || value.startsWith("35mm_");
    case "medium_format":
      return value.startsWith("medium_format_");
    case "large_format":
      return value.startsWith("large_format_");
    case "instant":
      return value === "instant";
    case "aps":
      return value === "aps" || value.startsWith("aps_");
    case "110":
      return value === "110";
    default:
      return false;
  }
}

export function cameraSubFormatFilterValues(
  presets: readonly { film_format?: string | null }[],
  mainFormat: string,
): string[] {
  return distinctSorted(
    nonEmpty(presets, (p) => p.film_format)
      .filter((value) => belongsTo(value, mainFormat))
      .map((value) =>
        SUB_FORMAT_PREFIXES.some((prefix) => value.startsWith(prefix)) ? frameSizeOfCameraFormat(value) : value,
      ),
  );
}

export function filterValueLabel(
  value: string,
  kind: string,
  filmTypes: readonly FilmTypeOption[] = DEFAULT_FILM_TYPES,
): string {
  switch (kind) {
    case "film_format":
      return filmFormatLabel(value);
    case "film_type":
      return filmTypeLabel(value, filmTypes);
    case "camera_format":
      return frameSizeOfCameraFormat(value);
    default:
      return value;
  }
}

/**
 * The value derived from a typed label for a new film format or frame size: lower case, only
 * a-z, 0-9 and white space kept, each run of white space one "_". A label of nothing but
 * other characters ("×", "!!!") gives an empty value, which callers refuse like a blank label.
 */
export function labelToValue(label: string): string {
  return label
    .toLowerCase()
    .replace(/[^a-z0-9\s]/g, "")
    .replace(/\s+/g, "_");
}
