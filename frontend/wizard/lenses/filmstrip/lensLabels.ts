// Texts drawn on the film strips: the film label of the edge print and the header, and the
// short name, focal text and aperture text over a frame that has a lens. Assigned lenses may
// come from older records with other field names, so each text reads the names it knows.
import type { FilmData } from "../../../models/records";

type Loose = Record<string, unknown>;

const text = (value: unknown): string => (value === null || value === undefined ? "" : String(value));

function firstPresent(lens: Loose, fields: readonly string[]): string {
  for (const field of fields) {
    const value = text(lens[field]);
    if (value !== "") return value;
  }
  return "";
}

export const PRODUCT_NAME = "GrainLedger";

/** "<manufacturer> <film_name> • <iso> ISO • <format words>", or the product name. */
export function filmLabel(film: Partial<FilmData> | null | undefined): string {
  if (!film?.manufacturer) return PRODUCT_NAME;
  const format = text(film.format)
    .split("_")
    .map((part) => part.charAt(0).toUpperCase() + part.slice(1))
    .join(" ");
  return `${film.manufacturer} ${text(film.film_name)} • ${text(film.iso)} ISO • ${format}`;
}

/** The lens's maker and model, short: the model alone when it already names the maker. */
export function shortLensName(lens: object): string {
  const record = lens as Loose;
  const make = firstPresent(record, ["manufacturer", "make"]).trim();
  const model = text(record.model).trim();
  if (make && model) return model.toLowerCase().startsWith(make.toLowerCase()) ? model : `${make} ${model}`;
  if (make || model) return make || model;
  return firstPresent(record, ["name", "lens_name", "lensName"]) || "Unknown";
}

/** "<min>mm" or "<min>-<max>mm"; "" when the lens has no focal length. */
export function focalText(lens: object): string {
  const record = lens as Loose;
  const min = firstPresent(record, ["focalLengthMin", "focalMin", "focal_min", "focalLength", "focal_length"]);
  if (!min) return "";
  const max = firstPresent(record, ["focalLengthMax", "focalMax", "focal_max"]);
  return max && max !== min ? `${min}-${max}mm` : `${min}mm`;
}

/** "f/<max>" or "f/<max>-<min>"; "" when the lens has no aperture. */
export function apertureText(lens: object): string {
  const record = lens as Loose;
  const max = firstPresent(record, ["apertureMax", "aperture_max", "maxAperture"]);
  if (!max) return "";
  const min = firstPresent(record, ["apertureMin", "aperture_min"]);
  return min && min !== max ? `f/${max}-${min}` : `f/${max}`;
}

/** A frame's number as printed on the strip: index + 1, two digits at least. */
export function frameNumber(index: number): string {
  return String(index + 1).padStart(2, "0");
}
