// The lens preset records the lenses step sends: from the preset box ("Save Lens", "Update
// Lens Preset") and from Continue in naming mode, and the stored preset that a new one would
// duplicate.
import type { LensPreset } from "../../bridge/records";
import { lensUsageKey } from "../../presets/usageKeys";
import type { LensForm, LensType } from "../../lib/lensForm";
import { findSameNamedOrKeyed } from "../shared/presetMatch";

const orNull = (value: string): string | null => (value ? value : null);

/**
 * A record of the preset box. The box checks no field: an empty minimum focal length or
 * largest aperture is left out of the record, so the back end refuses it with its own text.
 * A prime's long end and long-end aperture are its short end's.
 */
export function boxPresetRecord(
  form: LensForm,
  type: LensType,
  meta: { id: string; name: string; icon: string; created: string; modified: string },
): LensPreset {
  const prime = type === "prime";
  const focalMax = prime ? form.focalMin : form.focalMax;
  const apertureMin = prime ? form.apertureMax : form.apertureMin;
  const record: Partial<LensPreset> = {
    id: meta.id,
    name: meta.name,
    lens_name: meta.name,
    manufacturer: orNull(form.manufacturer),
    model: orNull(form.model),
  };
  if (form.focalMin) record.focal_min = form.focalMin;
  record.focal_max = orNull(focalMax);
  record.focal_length_35mm = null;
  if (form.apertureMax) record.aperture_max = form.apertureMax;
  record.aperture_min = orNull(apertureMin);
  record.lens_serial = orNull(form.lensSerial);
  record.icon = meta.icon;
  record.created = meta.created;
  record.modified = meta.modified;
  return record as LensPreset;
}

/** The name "Update Lens Preset" saves under: the loaded lens name, else maker and model. */
export function updateName(form: LensForm): string {
  return form.lensName || `${form.manufacturer} ${form.model}`.trim();
}

/** The name "Save Lens" saves under: the typed lens name, else maker and model. */
export function saveName(form: LensForm, lensName: string): string {
  return lensName.trim() || `${form.manufacturer} ${form.model}`.trim();
}

/** The preset Continue saves in naming mode, from the normalised lens. */
export function continuePresetRecord(
  lens: LensForm,
  lensName: string,
  meta: { id: string; icon: string; now: string },
): LensPreset {
  return {
    id: meta.id,
    name: lensName,
    lens_name: lensName,
    manufacturer: orNull(lens.manufacturer),
    model: orNull(lens.model),
    focal_min: lens.focalMin,
    focal_max: orNull(lens.focalMax),
    focal_length_35mm: null,
    aperture_max: lens.apertureMax,
    aperture_min: orNull(lens.apertureMin),
    lens_serial: orNull(lens.lensSerial),
    icon: meta.icon,
    created: meta.now,
    modified: meta.now,
  };
}

/** The stored preset a new one named `lensName` would duplicate: the same name ignoring case,
 * else the same usage key (the same lens under its lens name and range). */
export function findDuplicatePreset(
  presets: readonly LensPreset[],
  lensName: string,
  lens: LensForm,
): LensPreset | undefined {
  const key = lensUsageKey({
    name: lens.lensName || lensName,
    focal_min: lens.focalMin,
    focal_max: lens.focalMax,
    aperture_max: lens.apertureMax,
  });
  return findSameNamedOrKeyed(presets, lensName, key, lensUsageKey) ?? undefined;
}
