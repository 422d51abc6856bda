// 35 mm equivalent focal lengths: the crop factor of each film format and frame size.
import { focalLengthValue } from "../numberText";
import { CROP_FACTORS } from "../photoFormats";
import type { CameraData } from "../../models/records";
import { firstSet, isZoomLens, lensFocalLength, type LooseLens } from "./lens";

export { CROP_FACTORS };

/** Medium and large format are only known together with their frame size. */
function cropKey(format: string, size: string | null | undefined): string {
  if (size && (format === "medium_format" || format === "large_format")) {
    return `${format}_${size.replace("×", "x")}`;
  }
  return format;
}

const hasFactor = (key: string) => Object.prototype.hasOwnProperty.call(CROP_FACTORS, key);

/** `focal` × the crop factor of the format (1 for one the table does not know), rounded to
 * whole millimetres with halves upward. */
export function equivalentFocalLength(focal: number, format: string, size?: string | null): number {
  const key = cropKey(format, size);
  const factor = hasFactor(key) ? CROP_FACTORS[key] : 1;
  return Math.floor(focal * factor + 0.5);
}

/** The camera's film format and frame size: named so in the record, else its camera type and
 * its one frame size. */
function cameraFormat(camera: CameraData | null | undefined): { format: string; size: string | null } | null {
  if (!camera) return null;
  const loose = camera as unknown as Record<string, unknown>;
  const format = typeof loose.film_format === "string" && loose.film_format ? loose.film_format : camera.camera_type;
  if (!format) return null;
  const named = typeof loose.format_size === "string" && loose.format_size ? loose.format_size : null;
  const sizes = camera.supported_frame_sizes ?? [];
  return { format, size: named ?? (sizes.length === 1 ? sizes[0] : null) };
}

/** The `focal_length_35mm` of a photo: none for a zoom; from the crop factor when the camera's
 * format (and, for medium and large format, its frame size) is in the table; else the lens's own
 * stored value. A format the table does not know writes no guess. */
export function focalLength35mm(
  lens: LooseLens | null | undefined,
  camera: CameraData | null | undefined,
): string | null {
  if (!lens || isZoomLens(lens)) return null;
  const focalText = lensFocalLength(lens);
  const focal = focalText === null ? NaN : focalLengthValue(focalText);
  const format = cameraFormat(camera);
  if (format && Number.isFinite(focal) && focal > 0 && hasFactor(cropKey(format.format, format.size))) {
    return String(equivalentFocalLength(focal, format.format, format.size));
  }
  return firstSet(lens, ["focalLength35mm", "focal_length_35mm"]);
}
