// The lens manager's own rules: prime and zoom, the focal-length classes of its chips, the
// composed name and summary of the form, the duplicate check and the preset it stores.
import type { LensPreset } from "../../bridge/records";
import { lensIconForFocalLength } from "../../presets/presetIcons";
import { lensUsageKey } from "../../presets/usageKeys";
import { stripMakeFromModel } from "../../lib/lensForm";
import { withUntoldLensParts } from "../../lib/rollTags/lens";
import { findRepeat, recordStamps, type EditedRecord, storedTexts } from "../managers/presetRecords";

export type LensType = "prime" | "zoom";
export type FocalClass = "wide" | "standard" | "telephoto";

export interface LensManagerForm {
  manufacturer: string;
  model: string;
  focal_min: string;
  focal_max: string;
  aperture_max: string;
  aperture_min: string;
  lens_serial: string;
}

export const EMPTY_LENS_MANAGER_FORM: Readonly<LensManagerForm> = {
  manufacturer: "",
  model: "",
  focal_min: "",
  focal_max: "",
  aperture_max: "",
  aperture_min: "",
  lens_serial: "",
};

export function isZoomPreset(preset: Pick<LensPreset, "focal_min" | "focal_max">): boolean {
  return !!preset.focal_max && preset.focal_max !== preset.focal_min;
}

/** The class of the whole millimetres at the start of the text: this list ignores the
 * decimals, so 85.5 is still a standard lens here. */
export function focalClassOf(focalMin: string | null | undefined): FocalClass | null {
  const whole = /^\d+/.exec(focalMin ?? "");
  if (!whole) return null;
  const mm = Number(whole[0]);
  if (mm < 35) return "wide";
  if (mm <= 85) return "standard";
  return "telephoto";
}

export const FOCAL_CLASS_LABELS: Readonly<Record<FocalClass, string>> = {
  wide: "Wide (< 35mm)",
  standard: "Standard (35-85mm)",
  telephoto: "Telephoto (> 85mm)",
};

/** Manufacturer and model trimmed, the model without the manufacturer's name at its front. */
export function splitMakeModel(manufacturer: string, model: string): { manufacturer: string; model: string } {
  const make = manufacturer.trim();
  const rest = model.trim();
  return { manufacturer: make, model: make && rest ? stripMakeFromModel(make, rest) : rest };
}

export interface LensValues {
  manufacturer?: string | null;
  model?: string | null;
  focal_min?: string | null;
  focal_max?: string | null;
  aperture_max?: string | null;
  aperture_min?: string | null;
}

export function composedLensName(values: LensValues): string | null {
  const { manufacturer, model } = splitMakeModel(values.manufacturer ?? "", values.model ?? "");
  const min = values.focal_min ?? "";
  const max = values.focal_max ?? "";
  const widest = values.aperture_max ?? "";
  const atLong = values.aperture_min ?? "";
  const base = model ? `${manufacturer} ${model}` : manufacturer;
  const focal = min ? (max && max !== min ? ` ${min}-${max}mm` : ` ${min}mm`) : "";
  const aperture = widest ? (atLong && atLong !== widest ? ` ƒ/${widest}-${atLong}` : ` ƒ/${widest}`) : "";
  const name = withUntoldLensParts(base, focal, aperture);
  return name === "" ? null : name;
}

/** The preview's summary line, or null before a minimum focal length is typed. */
export function lensSummary(form: LensManagerForm): string | null {
  if (!form.focal_min) return null;
  const focal =
    form.focal_max && form.focal_max !== form.focal_min
      ? `${form.focal_min}–${form.focal_max}mm`
      : `${form.focal_min}mm`;
  let aperture = `ƒ/${form.aperture_max}`;
  if (form.aperture_min && form.aperture_min !== form.aperture_max) aperture += `–ƒ/${form.aperture_min}`;
  const serial = form.lens_serial ? ` · SN ${form.lens_serial}` : "";
  return `${focal} · ${aperture}${serial}`;
}

/** While the lens is a prime its maximum focal length follows the minimum. */
export function withPrimeRule(form: LensManagerForm, type: LensType): LensManagerForm {
  if (type === "prime" && form.focal_min && form.focal_max !== form.focal_min) {
    return { ...form, focal_max: form.focal_min };
  }
  return form;
}

export function duplicateLens(
  name: string,
  form: LensManagerForm,
  stored: readonly LensPreset[],
): LensPreset | undefined {
  const key = lensUsageKey({
    name,
    lens_name: name,
    focal_min: form.focal_min,
    focal_max: form.focal_max,
    aperture_max: form.aperture_max,
  });
  return findRepeat(stored, key, lensUsageKey);
}

export function lensPresetToSave(
  form: LensManagerForm,
  name: string,
  formIcon: string | null,
  editing: EditedRecord | undefined,
  now: Date,
): LensPreset {
  const { id, created, modified } = recordStamps(editing, now);
  const { manufacturer, model } = splitMakeModel(form.manufacturer, form.model);
  return {
    id,
    name,
    lens_name: name,
    manufacturer: manufacturer || null,
    model: model || null,
    focal_min: form.focal_min,
    focal_max: form.focal_max || null,
    focal_length_35mm: null,
    aperture_max: form.aperture_max,
    aperture_min: form.aperture_min || null,
    lens_serial: form.lens_serial || null,
    icon: formIcon ?? lensIconForFocalLength(form.focal_min),
    created,
    modified,
  };
}

export function lensFormOf(preset: LensPreset): LensManagerForm {
  return storedTexts(preset, [
    "manufacturer",
    "model",
    "focal_min",
    "focal_max",
    "aperture_max",
    "aperture_min",
    "lens_serial",
  ]);
}

/** The custom name an Edit starts with: the stored name when it is not the one the preset
 * would be given. */
export function customLensNameOf(preset: LensPreset): string | null {
  const would =
    composedLensName(preset) ??
    withUntoldLensParts(
      preset.lens_name,
      ` ${preset.focal_min}mm`,
      preset.aperture_max ? ` ƒ/${preset.aperture_max}` : "",
    );
  return preset.name !== would ? preset.name : null;
}

export function lensSubtitle(preset: LensPreset): string {
  return `${preset.focal_min}mm ${preset.aperture_max ? `• ƒ/${preset.aperture_max}` : ""}`;
}

/** The debug line of one listed preset under a search. */
export function lensFilterLine(preset: LensPreset, search: string): string {
  const x = /^\d+/.exec(preset.focal_min ?? "")?.[0] ?? "";
  const lead = `Preset "${preset.name}"`;
  switch (search.toLowerCase()) {
    case "wide":
      return `${lead} matches Wide filter (${x}mm < 35mm)`;
    case "standard":
      return `${lead} matches Standard filter (${x}mm between 35-85mm)`;
    case "telephoto":
      return `${lead} matches Telephoto filter (${x}mm > 85mm)`;
    default:
      return `${lead} matches text filter "${search}"`;
  }
}

/** A number text: empty, or digits with at most one decimal point anywhere. */
export const isNumberText = (text: string): boolean => /^\d*\.?\d*$/.test(text);
