// The camera manager's own rules: the card labels, the name, the duplicate check and the
// preset it sends to be stored.
import type { CameraPreset } from "../../bridge/records";
import type { FilmFormatOption } from "../../presets/filmConstants";
import { cameraUsageKey } from "../../presets/usageKeys";
import { findRepeat, recordStamps, type EditedRecord } from "../managers/presetRecords";

export interface CameraForm {
  manufacturer: string;
  model: string;
  serial: string;
  camera_type: string;
  supported_frame_sizes: string[];
  interchangeable_backs: boolean;
}

export const EMPTY_CAMERA_FORM: Readonly<CameraForm> = {
  manufacturer: "",
  model: "",
  serial: "",
  camera_type: "",
  supported_frame_sizes: [],
  interchangeable_backs: false,
};

export function cameraFormatLabel(format: string | null | undefined): string {
  if (!format) return "Unknown";
  if (format.startsWith("35mm")) return "35mm";
  if (format.startsWith("medium_format")) return "Medium Format";
  if (format.startsWith("large_format")) return "Large Format";
  if (format.startsWith("aps")) return "APS";
  if (format === "110") return "110";
  if (format === "instant") return "Instant";
  return format;
}

const FRAME_SIZE_LABELS: Readonly<Record<string, string>> = (() => {
  const table: Record<string, string> = {
    "24x36": "Full Frame",
    "18x24": "Half Frame",
    "24x24": "Square",
    "8.5x10.8": "8.5×10.8cm (Instant)",
    Classic: "APS Classic",
    High_Vision: "APS High Vision",
    Panoramic: "APS Panoramic",
  };
  const both = (size: string, label: string) => {
    table[size] = label;
    table[size.replace(/[x.]/g, "_")] = label;
  };
  for (const size of ["6x4.5", "6x6", "6x7", "6x8", "6x9", "6x12"]) both(size, `${size.replace("x", "×")}cm`);
  for (const size of ["4x5", "5x7", "8x10"]) both(size, `${size.replace("x", "×")} inches`);
  return table;
})();

export function cameraFrameSizeLabel(value: string): string {
  if (Object.hasOwn(FRAME_SIZE_LABELS, value)) return FRAME_SIZE_LABELS[value];
  if (value.includes("x")) return value.replace("x", "×").replace("_", "×");
  return value;
}

export function composedCameraName(form: Pick<CameraForm, "manufacturer" | "model">): string | null {
  return form.manufacturer && form.model ? `${form.manufacturer} ${form.model}` : null;
}

export function shownCameraName(customName: string | null, form: Pick<CameraForm, "manufacturer" | "model">) {
  return customName ? customName : composedCameraName(form);
}

/** The stored camera a new one would repeat: same make, model and serial, ignoring case and
 * runs of white space. */
export function duplicateCamera(form: CameraForm, stored: readonly CameraPreset[]): CameraPreset | undefined {
  const key = cameraUsageKey({ manufacturer: form.manufacturer, model: form.model, serial: form.serial || "" });
  return findRepeat(stored, key, cameraUsageKey);
}

export function cameraPresetToSave(
  form: CameraForm,
  name: string,
  editing: EditedRecord | undefined,
  now: Date,
): CameraPreset {
  const { id, created, modified } = recordStamps(editing, now);
  return {
    id,
    name,
    manufacturer: form.manufacturer,
    model: form.model,
    serial: form.serial || "",
    film_format: form.camera_type,
    supported_frame_sizes: form.supported_frame_sizes,
    interchangeable_backs: form.interchangeable_backs,
    created,
    modified,
  };
}

/** The form an Edit fills from a stored camera; its stored format is taken as it is. */
export function cameraFormOf(preset: CameraPreset): CameraForm {
  return {
    manufacturer: preset.manufacturer,
    model: preset.model,
    serial: preset.serial ?? "",
    camera_type: preset.film_format ?? "",
    supported_frame_sizes: preset.supported_frame_sizes ?? [],
    interchangeable_backs: preset.interchangeable_backs ?? false,
  };
}

/** The custom name an Edit starts with: the stored name when it is not the composed one. */
export function customNameOf(preset: CameraPreset): string | null {
  return preset.name !== `${preset.manufacturer} ${preset.model}` ? preset.name : null;
}

export function toggleFrameSize(sizes: readonly string[], value: string): string[] {
  return sizes.includes(value) ? sizes.filter((size) => size !== value) : [...sizes, value];
}

/** The format chips: the stored presets' distinct formats, labelled by their option. */
export function cameraFormatChips(
  presets: readonly CameraPreset[],
  formats: readonly FilmFormatOption[],
): { value: string; label: string }[] {
  const values = [...new Set(presets.map((p) => p.film_format ?? "").filter((v) => v !== ""))];
  return values
    .map((value) => ({ value, label: formats.find((f) => f.value === value)?.label ?? value }))
    .sort((a, b) => a.label.localeCompare(b.label));
}

export function cameraSubtitle(preset: CameraPreset): string {
  const format = cameraFormatLabel(preset.film_format);
  return preset.serial ? `${format} • S/N: ${preset.serial}` : format;
}
