// The rename tags a pattern may hold, the chips offered for them and the labels people see,
// and the DATE formats offered as presets.

/** Every tag key the page knows, the nine chips first, COUNTER last. */
export const TAG_KEYS = [
  "DATE",
  "CAMERA_MODEL",
  "LENS_NAME",
  "FILM_NAME",
  "FILM_SPEED",
  "FOCAL_LENGTH",
  "MAX_APERTURE",
  "ORIGINAL_FILENAME",
  "SPACE",
  "COUNTER",
] as const;

export type TagKey = (typeof TAG_KEYS)[number];

export const COUNTER_TAG = "COUNTER" satisfies TagKey;
export const SPACE_TAG = "SPACE" satisfies TagKey;

const LENS_TAGS: readonly string[] = ["LENS_NAME", "FOCAL_LENGTH", "MAX_APERTURE"];

/** True for the tags whose text comes from a frame's lens. */
export const isLensTag = (key: string) => LENS_TAGS.includes(key);

/** The chips under "Available Metadata Tags", in their order; COUNTER is always in the
 * pattern and has no chip. */
export const METADATA_TAGS: readonly TagKey[] = TAG_KEYS.filter((key) => key !== COUNTER_TAG);

const LABELS: Readonly<Record<TagKey, string>> = {
  DATE: "DATE",
  CAMERA_MODEL: "CAMERA MODEL",
  LENS_NAME: "LENS NAME",
  FILM_NAME: "FILM NAME",
  FILM_SPEED: "ISO",
  FOCAL_LENGTH: "FOCAL LENGTH",
  MAX_APERTURE: "MAX APERTURE",
  ORIGINAL_FILENAME: "ORIGINAL FILENAME",
  SPACE: "SPACE",
  COUNTER: "COUNTER",
};

export function isTagKey(key: string): key is TagKey {
  return Object.prototype.hasOwnProperty.call(LABELS, key);
}

/** The label of a chip and of a pattern item; a key the page does not know is its own label. */
export function tagLabel(key: string): string {
  return isTagKey(key) ? LABELS[key] : key;
}

export interface DateFormatPreset {
  label: string;
  format: string;
  /** The format applied to 17 October 2025. */
  example: string;
}

export const DATE_FORMAT_PRESETS: readonly DateFormatPreset[] = [
  { label: "YYYY-MM-DD", format: "YYYY-MM-DD", example: "2025-10-17" },
  { label: "YYYYMMDD", format: "YYYYMMDD", example: "20251017" },
  { label: "DD-MM-YYYY", format: "DD-MM-YYYY", example: "17-10-2025" },
  { label: "DDMMYYYY", format: "DDMMYYYY", example: "17102025" },
  { label: "MM-DD-YYYY", format: "MM-DD-YYYY", example: "10-17-2025" },
  { label: "MMDDYYYY", format: "MMDDYYYY", example: "10172025" },
  { label: "YYMMDD", format: "YYMMDD", example: "251017" },
  { label: "DDMMYY", format: "DDMMYY", example: "171025" },
];

export const DEFAULT_DATE_FORMAT = "YYYY-MM-DD";
