// The roll lens panel's form and its records: the composed display name, the form's number
// and prime rules, roll lenses made from presets or from the form, preset records made from
// the form, and this panel's focal classes (a 35 mm lens is Wide here).
import type { LensPreset } from "../../../bridge/records";
import {
  composedLensName,
  EMPTY_LENS_FIELDS,
  lensNumberRefusals,
  isZoomRange,
  lensFieldsOf,
  rollLensWithoutRange,
  type LensFields,
  type LensType,
} from "../../../lib/lensForm";
import type { FilmstripLens } from "../../../models/records";

/** The roll lens panel's form: the lens fields, with no loaded preset's lens name. */
export type RollLensForm = LensFields;

export const EMPTY_ROLL_FORM: Readonly<RollLensForm> = EMPTY_LENS_FIELDS;

export const NUMBER_FIELDS = ["focalMin", "focalMax", "apertureMax", "apertureMin"] as const;
type NumberField = (typeof NUMBER_FIELDS)[number];

/** "<make> <model> <focal> <aperture>" with a plain "f/"; "" unless make, focal length and
 * largest aperture are all given. */
export function buildLensDisplayName(form: RollLensForm, type: LensType): string {
  if (!form.manufacturer.trim() || !form.focalMin.trim() || !form.apertureMax.trim()) return "";
  return composedLensName(form, type);
}

// The fields the composed name is made of; the serial is not one of them.
const NAMING_FIELDS: readonly (keyof RollLensForm)[] = ["manufacturer", "model", ...NUMBER_FIELDS];

/**
 * The form after one field edit, the text kept as typed (a number the rule refuses is said at
 * its field and keeps the form from being submitted). A prime keeps its long end equal to its
 * short end, and the name follows the fields it is made of.
 */
export function editRollForm(
  form: RollLensForm,
  type: LensType,
  field: keyof RollLensForm,
  value: string,
): RollLensForm {
  const next = { ...form, [field]: value };
  return NAMING_FIELDS.includes(field) ? withRules(next, type) : next;
}

/** The "Lens Name:" text after an edit of `field`: the new composed name when the edit made
 * one, else the text as the user left it. */
export function lensNameTextAfterEdit(current: string, field: keyof RollLensForm | "type", next: RollLensForm): string {
  const renames = field === "type" || NAMING_FIELDS.includes(field);
  return renames && next.name ? next.name : current;
}

/** The prime rule and the composed name applied to a form (after a type switch, too). */
export function withRules(form: RollLensForm, type: LensType): RollLensForm {
  const next = { ...form };
  if (type === "prime" && next.focalMin && next.focalMax !== next.focalMin) next.focalMax = next.focalMin;
  next.name = buildLensDisplayName(next, type);
  return next;
}

export function canSubmitRollForm(form: RollLensForm): boolean {
  return (
    !!form.name.trim() &&
    !!form.focalMin.trim() &&
    !!form.apertureMax.trim() &&
    Object.keys(lensNumberRefusals(form)).length === 0
  );
}

/** The form of a roll lens being edited; missing values as empty text. */
export function rollFormFromLens(lens: FilmstripLens): RollLensForm {
  return lensFieldsOf(lens);
}

export function rollLensType(lens: Pick<FilmstripLens, "focalMin" | "focalMax">): LensType {
  return isZoomRange(lens.focalMin, lens.focalMax) ? "zoom" : "prime";
}

export function rollLensFromPreset(preset: LensPreset, iconFor: (focal: string) => string): FilmstripLens {
  const lens: FilmstripLens = {
    id: preset.id,
    name: preset.lens_name,
    lens_name: preset.lens_name,
    manufacturer: preset.manufacturer ?? "",
    model: preset.model ?? "",
    focalMin: preset.focal_min,
    apertureMax: preset.aperture_max,
    lensSerial: preset.lens_serial ?? "",
    icon: preset.icon || iconFor(preset.focal_min),
  };
  if (preset.focal_max) lens.focalMax = preset.focal_max;
  if (preset.aperture_min) lens.apertureMin = preset.aperture_min;
  return lens;
}

/** What the lens being edited was when editing began: the roll lens it came from. */
export interface EditSnapshot {
  form: RollLensForm;
  id?: string;
  icon: string;
}

/**
 * The roll lens the form submits. A new lens gets the icon of its focal length and no id. An
 * edited one keeps the preset id it came from and its icon, unless that icon was the automatic
 * one of its old focal length and the focal length changed.
 */
export function rollLensFromForm(
  form: RollLensForm,
  lensName: string,
  snapshot: EditSnapshot | null,
  iconFor: (focal: string) => string,
): FilmstripLens {
  const name = lensName.trim() || form.name;
  let icon = iconFor(form.focalMin);
  if (snapshot) {
    const automatic = snapshot.icon === iconFor(snapshot.form.focalMin);
    const focalChanged = snapshot.form.focalMin !== form.focalMin;
    if (snapshot.icon && !(automatic && focalChanged)) icon = snapshot.icon;
  }
  const lens = rollLensWithoutRange(
    name,
    { ...form, manufacturer: form.manufacturer.trim(), model: form.model.trim() },
    icon,
  );
  if (snapshot?.id) lens.id = snapshot.id;
  if (form.focalMax) lens.focalMax = form.focalMax;
  if (form.apertureMin) lens.apertureMin = form.apertureMin;
  return lens;
}

const orNull = (value: string) => (value ? value : null);

/** The preset record of the save area: an update of `id`, or a new preset "lens_<ms>". */
export function presetFromRollForm(
  form: RollLensForm,
  options: { id: string; name: string; icon: string; now: Date },
): LensPreset {
  const stamp = options.now.toISOString();
  return {
    id: options.id,
    name: options.name,
    lens_name: options.name,
    manufacturer: orNull(form.manufacturer.trim()),
    model: orNull(form.model.trim()),
    focal_min: form.focalMin,
    focal_max: orNull(form.focalMax),
    focal_length_35mm: null,
    aperture_max: form.apertureMax,
    aperture_min: orNull(form.apertureMin),
    lens_serial: orNull(form.lensSerial),
    icon: options.icon,
    created: stamp,
    modified: stamp,
  };
}

export type RollFocalClass = "Wide" | "Standard" | "Telephoto";

/** Wide up to and including 35 mm, Standard to 85, Telephoto beyond; no number, no class. */
export function rollFocalClass(focalMin: string | null | undefined): RollFocalClass | null {
  const focal = Number.parseFloat(focalMin ?? "");
  if (!Number.isFinite(focal) || focal <= 0) return null;
  if (focal <= 35) return "Wide";
  if (focal <= 85) return "Standard";
  return "Telephoto";
}

export type RollTypeFilter = "all" | "prime" | "zoom";

/** A saved lens is already on the roll when its lens name, focal length and largest aperture
 * are a roll lens's. */
export function isOnRoll(preset: LensPreset, roll: readonly FilmstripLens[]): boolean {
  return roll.some(
    (lens) =>
      lens.name === preset.lens_name && lens.focalMin === preset.focal_min && lens.apertureMax === preset.aperture_max,
  );
}

/** The drawer's candidates before the search: off the roll, of the chosen type and classes. */
export function drawerCandidates(
  saved: readonly LensPreset[],
  roll: readonly FilmstripLens[],
  type: RollTypeFilter,
  classes: ReadonlySet<RollFocalClass>,
): LensPreset[] {
  return saved.filter((preset) => {
    if (isOnRoll(preset, roll)) return false;
    if (type !== "all" && (isZoomRange(preset.focal_min, preset.focal_max) ? "zoom" : "prime") !== type) return false;
    if (classes.size > 0) {
      const focalClass = rollFocalClass(preset.focal_min);
      if (!focalClass || !classes.has(focalClass)) return false;
    }
    return true;
  });
}

/** The chips of the drawer in order of first occurrence among all saved lenses. */
export function drawerChips(saved: readonly LensPreset[]): { types: LensType[]; classes: RollFocalClass[] } {
  const types: LensType[] = [];
  const classes: RollFocalClass[] = [];
  for (const preset of saved) {
    const type: LensType = isZoomRange(preset.focal_min, preset.focal_max) ? "zoom" : "prime";
    if (!types.includes(type)) types.push(type);
    const focalClass = rollFocalClass(preset.focal_min);
    if (focalClass && !classes.includes(focalClass)) classes.push(focalClass);
  }
  return { types, classes };
}

export type { NumberField };
