// What the "My Cameras" sidebar lists: format and size chips from every camera, the cameras
// that pass the search and both chips (by name, then best match first), and the format the
// film step's choice preselects.
import type { CameraPreset } from "../../bridge/records";
import {
  cameraFormatFilterValues,
  cameraSubFormatFilterValues,
  frameSizeOfCameraFormat,
} from "../../presets/filmConstants";
import { cameraSearchFields, matchesPresetSearch, searchPresets } from "../../presets/presetSearch";

export const ALL = "all";

const CHIP_LABELS: Readonly<Record<string, string>> = {
  "35mm": "35mm",
  medium_format: "Medium Format",
  large_format: "Large Format",
  instant: "Instant",
  aps: "APS",
  "110": "110 Film",
};

export function cameraFormatChipLabel(value: string): string {
  return Object.prototype.hasOwnProperty.call(CHIP_LABELS, value) ? CHIP_LABELS[value] : value;
}

/** The main format a camera is filtered under. */
export function mainFormatOf(value: string): string {
  if (value.startsWith("medium_format")) return "medium_format";
  if (value.startsWith("large_format")) return "large_format";
  if (value.startsWith("aps_")) return "aps";
  return value;
}

const SIZED = ["35mm_", "medium_format_", "large_format_", "aps_"];

/** The size a camera is filtered under: the frame size of a combined key, else the value. */
export function sizeValueOf(value: string): string {
  return SIZED.some((prefix) => value.startsWith(prefix)) ? frameSizeOfCameraFormat(value) : value;
}

export interface CameraFilters {
  query: string;
  format: string;
  size: string;
}

export interface CameraChipValues {
  formats: string[];
  sizes: string[];
}

/** Chips come from the whole list; sizes only under a chosen format. */
export function cameraChipValues(presets: readonly CameraPreset[], format: string): CameraChipValues {
  return {
    formats: cameraFormatFilterValues(presets),
    sizes: format === ALL ? [] : cameraSubFormatFilterValues(presets, format),
  };
}

const byName = (a: CameraPreset, b: CameraPreset) => a.name.localeCompare(b.name);

export function visibleCameras(presets: readonly CameraPreset[], filters: CameraFilters): CameraPreset[] {
  const kept = presets.filter((p) => {
    const stored = p.film_format ?? "";
    return (
      matchesPresetSearch(filters.query, cameraSearchFields(p)) &&
      (filters.format === ALL || mainFormatOf(stored) === filters.format) &&
      (filters.format === ALL || filters.size === ALL || sizeValueOf(stored) === filters.size)
    );
  });
  return searchPresets([...kept].sort(byName), filters.query, cameraSearchFields);
}

/** The format chip the film's format selects, when some camera of the list has it; else null. */
export function formatFromFilm(filmFormat: string | undefined, presets: readonly CameraPreset[]): string | null {
  if (!filmFormat || presets.length === 0) return null;
  const main = filmFormat.startsWith("medium_format_")
    ? "medium_format"
    : filmFormat.startsWith("large_format_")
      ? "large_format"
      : filmFormat;
  return presets.some((p) => mainFormatOf(p.film_format ?? "") === main) ? main : null;
}
