// The texts of the review's summary and result cards.
import type { DestinationSettings, FilmstripLens, LensAssignments, LensData, SingleLens } from "../../models/records";
import { plural } from "../../lib/plural";
import { firstSet, formatFocalRange, isFrameWithoutLens, numberSet, type LooseLens } from "../../lib/rollTags/lens";
import { patternInUse } from "../../lib/rollTags/patternNames";
import { destinationCase } from "../../lib/rollTags/targets";

/** "medium_format" → "Medium Format"; "35mm" stays. */
export function formatLabel(format: string): string {
  return format
    .replace("_", " ")
    .split(" ")
    .map((word) => word.charAt(0).toUpperCase() + word.slice(1))
    .join(" ");
}

function apertureText(amax: string | null, amin: string | null): string {
  if (!amax) return "";
  return amin && amin !== amax ? `f/${amax}-${amin}` : `f/${amax}`;
}

/** Focal and aperture of the single lens: "28-80mm • f/3.5-5.6", "50mm", "". */
export function lensSubtitle(lens: SingleLens): string {
  const min = numberSet(lens, ["focalLength", "focalMin"]);
  const max = numberSet(lens, ["focalMax", "focalLengthMax"]);
  const focal = min ? (max && max !== min ? `${min}-${max}mm` : `${min}mm`) : "";
  const aperture = apertureText(numberSet(lens, ["maxAperture", "apertureMax"]), numberSet(lens, ["apertureMin"]));
  const equivalent = firstSet(lens, ["focalLength35mm", "focal_length_35mm"]);
  return [focal, aperture, equivalent ? `${equivalent}mm (35mm equiv.)` : ""].filter(Boolean).join(" • ");
}

const trimmed = (value: string | null) => (value ?? "").trim();

/** A lens as listed for the roll: its make and model (or name), with the focal range and the
 * aperture when the name does not already tell them. */
export function lensLabel(lens: LooseLens): string {
  const make = trimmed(firstSet(lens, ["manufacturer", "make"]));
  const model = trimmed(firstSet(lens, ["model"]));
  let base: string;
  if (make && model) base = model.toLowerCase().startsWith(make.toLowerCase()) ? model : `${make} ${model}`;
  else if (make || model) base = make || model;
  else base = trimmed(firstSet(lens, ["name", "lens_name", "lensName"])) || "Unknown";
  if (!base) base = "Unknown Lens";
  const aperture = apertureText(
    numberSet(lens, ["maxAperture", "apertureMax", "aperture_max"]),
    numberSet(lens, ["apertureMin", "aperture_min"]),
  );
  const lower = base.toLowerCase();
  const extras = [formatFocalRange(lens), aperture].filter((extra) => extra && !lower.includes(extra.toLowerCase()));
  return extras.length > 0 ? `${base} (${extras.join(" • ")})` : base;
}

const KEY_FIELDS = [
  "name",
  "lens_name",
  "lensName",
  "manufacturer",
  "model",
  "focalMin",
  "focal_min",
  "focalLength",
  "focalMax",
  "focal_max",
  "apertureMax",
  "aperture_max",
  "apertureMin",
  "aperture_min",
];

function lensKey(lens: FilmstripLens): string {
  if (lens.id) return lens.id;
  const values = KEY_FIELDS.map((field) => firstSet(lens, [field])).filter((v): v is string => v !== null);
  return values.length > 0 ? values.join("|") : "unknown";
}

export interface LensLine {
  label: string;
  count: number;
}

/** The roll's lenses by the frames they took, most first; ties keep their first frame's order. */
export function summarizeAssignedLenses(assignments: LensAssignments | null | undefined): LensLine[] {
  const frames = Object.keys(assignments ?? {})
    .map(Number)
    .filter((frame) => Number.isInteger(frame))
    .sort((a, b) => a - b);
  const lines = new Map<string, LensLine>();
  for (const frame of frames) {
    const lens = assignments![String(frame)];
    if (!lens) continue;
    const key = lensKey(lens);
    const line = lines.get(key);
    if (line) line.count++;
    else lines.set(key, { label: lensLabel(lens), count: 1 });
  }
  return [...lines.values()].sort((a, b) => b.count - a.count);
}

/** The line under the roll's lenses for its frames left without one ("No lens (2 photos)"),
 * or null when every frame has its lens. Those photos get no lens tags. */
export function withoutLensLine(lensData: LensData | null | undefined, photoCount: number): string | null {
  let count = 0;
  for (let index = 0; index < photoCount; index++) {
    if (isFrameWithoutLens(lensData, index)) count++;
  }
  return count > 0 ? `No lens (${plural(count, "photo", "photos")})` : null;
}

export function methodLine(settings: DestinationSettings): string {
  if (settings.destinationType === "copy") return "Copy to new location";
  // The originals stay untouched there: the pattern names are new files beside them.
  if (destinationCase(settings) === "copy_beside") return "Tagged copies beside the originals, with custom names";
  return patternInUse(settings)
    ? "Modify files in place with custom names"
    : "Modify files in place (keep original names)";
}

/** The success card's value: where the tagged files went. */
export function resultLine(settings: DestinationSettings): string {
  if (settings.destinationType === "copy") return "Copied to new location";
  return destinationCase(settings) === "copy_beside" ? "Copied beside the originals" : "Modified in place";
}
