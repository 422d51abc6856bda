// Lens records the lens step's unit tests start from.
import type { LensPreset } from "../../bridge/records";

/** A stored My Lenses preset: a 50 mm ƒ/2 prime named `name`, with `fields` laid over it. */
export const storedLens = (name: string, fields: Partial<LensPreset> = {}): LensPreset => ({
  id: `/presets/lens_${name}.txt`,
  name,
  lens_name: name,
  manufacturer: null,
  model: null,
  focal_min: "50",
  focal_max: null,
  focal_length_35mm: null,
  aperture_max: "2",
  aperture_min: null,
  lens_serial: null,
  icon: null,
  created: "2026-01-01T00:00:00Z",
  modified: "2026-01-01T00:00:00Z",
  ...fields,
});
