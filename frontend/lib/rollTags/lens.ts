// The lens of each frame and the texts made from it. Lens records reach the batch from the
// single-lens form, the film strip and stored presets, each with its own field names, so every
// value is looked up under all the names it may carry.
import type { LensData } from "../../models/records";
import { writtenNumber } from "../numberText";

/** A lens record of any origin, read by field name. */
export type LooseLens = object;

/** The first of `fields` whose value is set (neither missing nor an empty text), as text. */
export function firstSet(lens: LooseLens | null | undefined, fields: readonly string[]): string | null {
  if (!lens) return null;
  for (const field of fields) {
    const value = (lens as Record<string, unknown>)[field];
    if (value === null || value === undefined) continue;
    const text = String(value);
    if (text !== "") return text;
  }
  return null;
}

/** The lens that took photo `index`: the one lens of the single mode, the frame's assignment in
 * the multiple mode, otherwise none. */
export function photoLens(lensData: LensData | null | undefined, index: number): LooseLens | null {
  if (!lensData) return null;
  if (lensData.mode === "single" && lensData.singleLens) return lensData.singleLens;
  if (lensData.mode === "multiple" && lensData.lensAssignments) {
    return lensData.lensAssignments[String(index)] ?? null;
  }
  return null;
}

/** The first of `fields` that is set, as a number is shown (`writtenNumber`: "50." reads
 * "50"). */
export function numberSet(lens: LooseLens | null | undefined, fields: readonly string[]): string | null {
  const text = firstSet(lens, fields);
  return text === null ? null : writtenNumber(text);
}

/** True for photo `index` of a roll shot with several lenses when none is assigned to it: it
 * gets no lens tags, so its name tells of no lens either. */
export function isFrameWithoutLens(lensData: LensData | null | undefined, index: number): boolean {
  return lensData?.mode === "multiple" && !lensData.lensAssignments?.[String(index)];
}

/** An aperture as a bare f-number: "ƒ/2.8" and "f2.8" both give "2.8". */
export function bareAperture(value: string): string {
  return value.replace(/[ƒf/]/g, "");
}

/** "<min>-<max>mm", "<min>mm" or "". */
export function formatFocalRange(lens: LooseLens | null | undefined): string {
  const min = numberSet(lens, ["focalLength", "focalMin", "focal_min", "focalLengthMin"]);
  const max = numberSet(lens, ["focalLengthMax", "focalMax", "focal_max"]);
  if (!min) return "";
  if (max && max !== min) return `${min}-${max}mm`;
  return `${min}mm`;
}

/** The focal length written for a prime lens. */
export function lensFocalLength(lens: LooseLens | null | undefined): string | null {
  return firstSet(lens, ["focalLength", "focalMin", "focal_min"]);
}

const FOCAL_RANGE_IN_NAME = /\d+\s*-\s*\d+\s*mm/i;

/** A zoom by its two focal texts (so "50" against "50.0" counts as one); only a lens without
 * a long end is judged by a focal range in its name. Both ends given decide on their own, so a
 * prime's name that speaks of a range cannot keep its focal length out of the photos. */
export function isZoomLens(lens: LooseLens | null | undefined): boolean {
  if (!lens) return false;
  const shortest = lensFocalLength(lens);
  const longest = firstSet(lens, ["focalLengthMax", "focalMax", "focal_max"]);
  if (shortest && longest) return shortest !== longest;
  const name = firstSet(lens, ["lens_name", "name"]) ?? "";
  return FOCAL_RANGE_IN_NAME.test(name);
}

const FOCAL_IN_NAME = /\d+\s*mm/i;
const APERTURE_IN_NAME = /[ƒf]\s*\/\s*\d/i;

/** Whether a lens text already tells a focal length: digits, optional spaces, "mm". */
export function tellsFocalLength(text: string): boolean {
  return FOCAL_IN_NAME.test(text);
}

/** Whether a lens text already tells an aperture: "ƒ" or "f", optional spaces, "/", a digit. */
export function tellsAperture(text: string): boolean {
  return APERTURE_IN_NAME.test(text);
}

/** `base` followed by the focal part and the aperture part (each with its leading space, or
 * "") that it does not already tell, so no name carries its focal length or aperture twice. */
export function withUntoldLensParts(base: string, focalPart: string, aperturePart: string): string {
  const focal = tellsFocalLength(base) ? "" : focalPart;
  const aperture = tellsAperture(base) ? "" : aperturePart;
  return `${base}${focal}${aperture}`;
}

/** The `lens_name` written into a photo: the name as typed when it already tells both its
 * focal length and its aperture, else completed by them. Review and the success card show
 * this same text. */
export function composeLensName(lens: LooseLens | null | undefined): string | null {
  const name = firstSet(lens, ["name"]);
  if (!lens || !name) return null;
  if (tellsFocalLength(name) && tellsAperture(name)) return name;
  const min = numberSet(lens, ["focalLengthMin", "focalMin", "focalLength"]);
  const max = numberSet(lens, ["focalLengthMax", "focalMax"]);
  const rawMax = firstSet(lens, ["apertureMax", "maxAperture"]);
  const rawMin = firstSet(lens, ["apertureMin"]);
  const amax = rawMax === null ? "" : writtenNumber(bareAperture(rawMax));
  const amin = rawMin === null ? "" : writtenNumber(bareAperture(rawMin));
  if (min && max && min !== max) {
    if (amax && amin && amax !== amin) return `${name} ${min}-${max}mm ƒ/${amax}-${amin}`;
    if (amax) return `${name} ${min}-${max}mm ƒ/${amax}`;
    return `${name} ${min}-${max}mm`;
  }
  if (min) return amax ? `${name} ${min}mm ƒ/${amax}` : `${name} ${min}mm`;
  return name;
}
