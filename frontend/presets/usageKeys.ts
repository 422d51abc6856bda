// Usage keys: a preset named by its content, not its id, so that the same camera, film or
// lens is recognised in preset files, in the wizard's records and in batch records alike.
// An empty key means the preset takes no part in usage.

/** Any record: a preset, a wizard record or a batch record, read by field name. */
type Loose = object | null | undefined;
type Fields = Record<string, unknown>;

export function normalizeKeyPart(value: unknown): string {
  if (value === null || value === undefined) return "";
  return String(value).trim().toLowerCase().replace(/\s+/g, " ");
}

/** The first listed field whose value is neither missing nor an empty text. */
function firstOf(record: object, fields: readonly string[]): unknown {
  for (const field of fields) {
    const value = (record as Fields)[field];
    if (value !== null && value !== undefined && value !== "") return value;
  }
  return undefined;
}

const MAKE = ["manufacturer", "make"] as const;

export function cameraUsageKey(camera: Loose): string {
  if (!camera) return "";
  const make = normalizeKeyPart(firstOf(camera, MAKE));
  const model = normalizeKeyPart((camera as Fields).model);
  if (make === "" && model === "") return "";
  return [make, model, normalizeKeyPart((camera as Fields).serial)].join("|");
}

export function filmUsageKey(film: Loose): string {
  if (!film) return "";
  const make = normalizeKeyPart(firstOf(film, MAKE));
  const name = normalizeKeyPart(firstOf(film, ["film_name", "filmName", "type"]));
  if (make === "" && name === "") return "";
  return [make, name, normalizeKeyPart((film as Fields).iso), normalizeKeyPart((film as Fields).format)].join("|");
}

const text = (value: unknown): string => (value === null || value === undefined ? "" : String(value));

function lensNamePart(lens: object): string {
  const named = firstOf(lens, ["lens_name", "preset_name", "presetName", "name"]);
  if (named !== undefined) return normalizeKeyPart(named);
  return normalizeKeyPart(`${text(firstOf(lens, MAKE))} ${text((lens as Fields).model)}`);
}

export function lensUsageKey(lens: Loose): string {
  if (!lens) return "";
  const name = lensNamePart(lens);
  const min = normalizeKeyPart(firstOf(lens, ["focal_min", "focalMin", "focal_length", "focalLength"]));
  if (name === "" && min === "") return "";
  let max = normalizeKeyPart(firstOf(lens, ["focal_max", "focalMax", "focalLengthMax"]));
  if (max === min) max = "";
  const aperture = normalizeKeyPart(firstOf(lens, ["aperture_max", "apertureMax", "aperture"]));
  return [name, min, max, aperture].join("|");
}

/** A camera's name for section labels: the model alone when it already begins with the make. */
export function cameraDisplayName(camera: Loose): string {
  if (!camera) return "";
  const make = text(firstOf(camera, MAKE)).trim();
  const model = text((camera as Fields).model).trim();
  if (make && model && model.toLowerCase().startsWith(make.toLowerCase())) return model;
  return `${make} ${model}`.trim();
}
