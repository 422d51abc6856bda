// The camera step's rules: the stored format reduced to its main format, the frame sizes a
// loaded camera falls back to, the composed camera name, what an edit does to the state, and
// the preset records the step sends. No React here.
import type { CameraPreset } from "../../bridge/records";
import type { CameraData } from "../../models/records";
import { combineMakeModel } from "../../lib/paths";
import { findMatchingPreset, type MatchingPresetFinder } from "../shared/presetMatch";

/** The camera types the step offers, in button order. */
export const CAMERA_TYPES: readonly { value: string; label: string }[] = [
  { value: "35mm", label: "35mm" },
  { value: "medium_format", label: "Medium Format" },
  { value: "large_format", label: "Large Format" },
  { value: "instant", label: "Instant" },
  { value: "aps", label: "APS" },
  { value: "110", label: "110 Film" },
];

// Combined keys of older presets ("medium_format_6x7") carry a frame size after the main format.
const SUB_FORMAT_PREFIXES: readonly [string, string][] = [
  ["35mm_", "35mm"],
  ["medium_format_", "medium_format"],
  ["large_format_", "large_format"],
  ["aps_", "aps"],
];

/** A stored camera's format as the step works with it: the main format, "35mm" when none. */
export function reduceCameraFormat(value: string | null | undefined): string {
  if (!value) return "35mm";
  for (const [prefix, main] of SUB_FORMAT_PREFIXES) if (value.startsWith(prefix)) return main;
  return value;
}

export function reduceCameraPresets(presets: readonly CameraPreset[]): CameraPreset[] {
  return presets.map((p) => ({ ...p, film_format: reduceCameraFormat(p.film_format) }));
}

/** The stored cameras as My Cameras lists them: reduced as for the form, except that an APS
 * frame size ("aps_16x24") stays, so that the APS chip offers that size. */
export function camerasForSidebar(presets: readonly CameraPreset[]): CameraPreset[] {
  return presets.map((p) =>
    p.film_format?.startsWith("aps_") ? p : { ...p, film_format: reduceCameraFormat(p.film_format) },
  );
}

const FALLBACK_FRAME_SIZES: Readonly<Record<string, string>> = {
  "35mm": "24x36",
  medium_format: "6x6",
  large_format: "4x5",
  instant: "8.5x10.8",
  // Not one of the APS buttons: kept, but it lights none.
  aps: "Classic",
  "110": "13x17",
};

/** The frame size a camera stored without any is taken to support; none outside the six. */
export function fallbackFrameSizes(cameraType: string): string[] {
  return Object.prototype.hasOwnProperty.call(FALLBACK_FRAME_SIZES, cameraType)
    ? [FALLBACK_FRAME_SIZES[cameraType]]
    : [];
}

export interface LoadedCamera {
  cameraType: string;
  frameSizes: string[];
  /** True when the stored camera had no frame sizes and its type has a fall-back. */
  usedFallback: boolean;
  preset: CameraPreset;
}

/** What a click on a card puts in the form and keeps as the loaded camera. */
export function cameraForLoading(preset: CameraPreset): LoadedCamera {
  const cameraType = preset.film_format || "35mm";
  const stored = preset.supported_frame_sizes ?? [];
  const fallback = stored.length === 0 ? fallbackFrameSizes(cameraType) : [];
  const frameSizes = stored.length > 0 ? [...stored] : fallback;
  return {
    cameraType,
    frameSizes,
    usedFallback: fallback.length > 0,
    preset: { ...preset, film_format: cameraType, supported_frame_sizes: frameSizes },
  };
}

export function formOfCamera(loaded: LoadedCamera): CameraData {
  return {
    manufacturer: loaded.preset.manufacturer,
    model: loaded.preset.model,
    serial: loaded.preset.serial,
    camera_type: loaded.cameraType,
    supported_frame_sizes: loaded.frameSizes,
  };
}

export const UNNAMED_CAMERA = "Unnamed Camera";

export type CameraTextField = "manufacturer" | "model" | "serial";
export type CameraEdit = CameraTextField | "camera_type" | "supported_frame_sizes";

/**
 * What one edit does to the preset name, the form already changed; null keeps the name as
 * typed. Make and model feed the name; while saving as new, every edit renews it.
 */
export function cameraNameAfterEdit(edit: CameraEdit, form: CameraData, saveAsNew: boolean): string | null {
  const composed = combineMakeModel(form.manufacturer, form.model).trim();
  if (saveAsNew) return composed || UNNAMED_CAMERA;
  if ((edit === "manufacturer" || edit === "model") && composed) return composed;
  return null;
}

/** The name shown once "Save as New Camera" switches the name field on. */
export function cameraNameForSaveAsNew(form: CameraData): string {
  return combineMakeModel(form.manufacturer, form.model).trim() || UNNAMED_CAMERA;
}

/** The modification rule of a text field: any difference from the loaded camera, else any content. */
export function cameraTextMarksModified(field: CameraTextField, value: string, loaded: CameraPreset | null): boolean {
  if (loaded) return value !== (loaded[field] ?? "");
  return value.trim() !== "";
}

/** A frame size button: added at the end, or taken out when chosen already. */
export function toggleFrameSize(sizes: readonly string[], value: string): string[] {
  return sizes.includes(value) ? sizes.filter((s) => s !== value) : [...sizes, value];
}

/** Continue needs a make and a model; white space counts as content. */
export function canContinueCamera(form: CameraData): boolean {
  return form.manufacturer !== "" && form.model !== "";
}

/** "Update Camera Preset": the loaded camera's id, name and created time with the form. */
export function updatedCameraPreset(
  loaded: CameraPreset,
  form: CameraData,
  presets: readonly CameraPreset[],
  now: string,
): CameraPreset {
  return {
    id: loaded.id,
    name: loaded.name || `${form.manufacturer} ${form.model}`,
    manufacturer: form.manufacturer,
    model: form.model,
    serial: form.serial,
    film_format: form.camera_type || "35mm",
    supported_frame_sizes: [...form.supported_frame_sizes],
    interchangeable_backs: presets.find((p) => p.id === loaded.id)?.interchangeable_backs ?? false,
    created: loaded.created || now,
    modified: now,
  };
}

/** "Save as New Camera" from the name field: a preset not stored yet. */
export function newCameraPreset(name: string, form: CameraData, nowMs: number, now: string): CameraPreset {
  return {
    id: `camera_${nowMs}`,
    name: name || `${form.manufacturer} ${form.model}`,
    manufacturer: form.manufacturer,
    model: form.model,
    serial: form.serial,
    film_format: form.camera_type || "35mm",
    supported_frame_sizes: [...form.supported_frame_sizes],
    interchangeable_backs: false,
    created: now,
    modified: now,
  };
}

/** The preset Continue saves when no stored camera matches; no camera type stays absent. */
export function continueCameraPreset(name: string, form: CameraData, nowMs: number, now: string): CameraPreset {
  return {
    id: String(nowMs),
    name,
    manufacturer: form.manufacturer,
    model: form.model,
    serial: form.serial,
    film_format: form.camera_type || null,
    supported_frame_sizes: [...form.supported_frame_sizes],
    interchangeable_backs: false,
    created: now,
    modified: now,
  };
}

/** The stored camera Continue would overwrite: same name ignoring case, else same usage key. */
export const findMatchingCamera: MatchingPresetFinder<CameraPreset, CameraData> = findMatchingPreset;

/** The update Continue offers for a matching camera: its id, backs flag and created time kept. */
export function pendingCameraPreset(match: CameraPreset, name: string, form: CameraData, now: string): CameraPreset {
  return {
    ...continueCameraPreset(name, form, 0, now),
    id: match.id,
    interchangeable_backs: match.interchangeable_backs ?? false,
    created: match.created || now,
  };
}
