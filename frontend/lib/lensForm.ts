// The single-lens form of the lenses step and the rules that turn it into the lens handed to
// the wizard: the manufacturer taken off the front of the model, a composed name, and a prime's
// range collapsed to its one focal length and aperture.
import type { LensPreset } from "../bridge/records";
import type { FilmstripLens, SingleLens } from "../models/records";
import { withUntoldLensParts } from "./rollTags/lens";
import { numberRefusal, type NumberKind } from "./numberText";

export type LensType = "prime" | "zoom";

/** A lens as its forms edit it, every member the text as typed or loaded: the per-frame
 * page's roll lens form is exactly this. */
export interface LensFields {
  name: string;
  manufacturer: string;
  model: string;
  focalMin: string;
  focalMax: string;
  apertureMax: string;
  apertureMin: string;
  lensSerial: string;
}

export const EMPTY_LENS_FIELDS: Readonly<LensFields> = {
  name: "",
  manufacturer: "",
  model: "",
  focalMin: "",
  focalMax: "",
  apertureMax: "",
  apertureMin: "",
  lensSerial: "",
};

/** What the single-lens panel edits: the lens fields and the loaded preset's lens name. */
export interface LensForm extends LensFields {
  lensName: string;
}

export const EMPTY_LENS_FORM: Readonly<LensForm> = { ...EMPTY_LENS_FIELDS, lensName: "" };

const LENS_FIELD_KEYS = Object.keys(EMPTY_LENS_FIELDS) as (keyof LensFields)[];

/** The lens fields of a record that names them alike (a roll lens, a handed-back lens);
 * missing values as empty text. */
export function lensFieldsOf(record: Partial<Record<keyof LensFields, string | null>>): LensFields {
  const fields = { ...EMPTY_LENS_FIELDS };
  for (const key of LENS_FIELD_KEYS) fields[key] = record[key] ?? "";
  return fields;
}

/** The number fields of a lens form, each with what it holds. */
export const LENS_NUMBER_KINDS = {
  focalMin: "focalLength",
  focalMax: "focalLength",
  apertureMax: "aperture",
  apertureMin: "aperture",
} as const satisfies Partial<Record<keyof LensFields, NumberKind>>;

export type LensNumberField = keyof typeof LENS_NUMBER_KINDS;

/** Why each number field's text cannot be taken (numberRefusal), for the fields that have a
 * reason; empty when every one is a number or empty. */
export function lensNumberRefusals(
  fields: Pick<LensFields, LensNumberField>,
): Partial<Record<LensNumberField, string>> {
  const refusals: Partial<Record<LensNumberField, string>> = {};
  for (const [field, kind] of Object.entries(LENS_NUMBER_KINDS) as [LensNumberField, NumberKind][]) {
    const refusal = numberRefusal(fields[field], kind);
    if (refusal) refusals[field] = refusal;
  }
  return refusals;
}

/** Digits with at most one decimal point anywhere; "" and a lone "." pass too. */
export function isLensNumberText(text: string): boolean {
  return /^\d*\.?\d*$/.test(text);
}

/** A zoom when the long end is given and differs from the short end. */
export function isZoomRange(focalMin: string | null | undefined, focalMax: string | null | undefined): boolean {
  return !!focalMax && focalMax !== (focalMin ?? "");
}

/**
 * The model without the manufacturer's name at its front (compared ignoring case), then
 * trimmed and freed of a leading run of "-" and ":"; a model that is only the manufacturer's
 * name becomes empty. Both are taken trimmed; with either empty the model is kept as given.
 */
export function stripMakeFromModel(manufacturer: string, model: string): string {
  const make = manufacturer.trim();
  const trimmed = model.trim();
  if (!make || !trimmed) return model;
  if (trimmed.toLowerCase() === make.toLowerCase()) return "";
  if (trimmed.toLowerCase().startsWith(make.toLowerCase())) {
    return trimmed
      .slice(make.length)
      .trim()
      .replace(/^[-:]+/, "")
      .trim();
  }
  return trimmed;
}

/** The focal length as a name shows it: "<min>-<max>mm" for a zoom whose long end is given
 * and differs from the short end, else "<min>mm". */
function focalText(form: Pick<LensFields, "focalMin" | "focalMax">, type: LensType): string {
  const range = type === "zoom" && isZoomRange(form.focalMin, form.focalMax);
  return range ? `${form.focalMin}-${form.focalMax}mm` : `${form.focalMin}mm`;
}

/** The aperture likewise after `sign`: "<sign><max>-<min>" for a zoom whose aperture at the
 * long end is given and differs, else "<sign><max>". */
function apertureText(form: Pick<LensFields, "apertureMax" | "apertureMin">, type: LensType, sign: string): string {
  const range = type === "zoom" && !!form.apertureMin && form.apertureMin !== form.apertureMax;
  return range ? `${sign}${form.apertureMax}-${form.apertureMin}` : `${sign}${form.apertureMax}`;
}

/** "<make> <model> <focal> <aperture>" with white space runs folded, the aperture after `sign`
 * (a plain "f/" unless told otherwise); the model is freed of the make first. Make and model
 * that already tell the focal length or the aperture are not told it again. */
export function composedLensName(form: LensFields, type: LensType, sign: "f/" | "ƒ/" = "f/"): string {
  const model = stripMakeFromModel(form.manufacturer, form.model);
  const base = `${form.manufacturer} ${model}`.replace(/\s+/g, " ").trim();
  return withUntoldLensParts(base, ` ${focalText(form, type)}`, ` ${apertureText(form, type, sign)}`)
    .replace(/\s+/g, " ")
    .trim();
}

/** The form as handed over and saved: model stripped, a name composed when it has none, and
 * for a prime the long end and the aperture at the long end equal to the short end's. The
 * composed name writes its aperture "ƒ/", as the photos' lens name completes a saved lens's
 * name, so a typed lens is tagged alike whether or not it was saved first. */
export function normalizeLens(form: LensForm, type: LensType): LensForm {
  const prime = type === "prime";
  return {
    ...form,
    model: stripMakeFromModel(form.manufacturer, form.model),
    name: form.name || composedLensName(form, type, "ƒ/"),
    focalMax: prime ? form.focalMin : form.focalMax,
    apertureMin: prime ? form.apertureMax : form.apertureMin,
  };
}

/** Make and model as shown: the model alone when it already begins with the make. */
function makeAndModel(manufacturer: string, model: string): string {
  const make = manufacturer.trim();
  const name = model.trim();
  if (name.toLowerCase().startsWith(make.toLowerCase())) return name;
  return `${make} ${name}`;
}

// The range parts of a suggested name. A prime's disabled fields may still hold a range typed
// while it was a zoom; that range is not the lens's and stays out of the name.
function focalPart(form: LensForm, type: LensType): string {
  return form.focalMin ? ` ${focalText(form, type)}` : "";
}

function aperturePart(form: LensForm, type: LensType): string {
  return form.apertureMax ? ` ${apertureText(form, type, "ƒ/")}` : "";
}

/** The composed suggestion, or "" unless both manufacturer and model are given. */
export function suggestedLensName(form: LensForm, type: LensType): string {
  if (!form.manufacturer.trim() || !form.model.trim()) return "";
  return withUntoldLensParts(
    makeAndModel(form.manufacturer, form.model),
    focalPart(form, type),
    aperturePart(form, type),
  ).trim();
}

/** The lens name after a change of the form outside naming mode: the suggestion of the new
 * fields when there is one. Without one, a name that was the suggestion of the old fields goes
 * with them (it would name another lens); a name of any other origin stays. */
export function lensNameAfterChange(
  current: string,
  before: { form: LensForm; type: LensType },
  form: LensForm,
  type: LensType,
): string {
  const suggestion = suggestedLensName(form, type);
  if (suggestion) return suggestion;
  return current === suggestedLensName(before.form, before.type) ? "" : current;
}

/** The lens name while naming a new preset: the suggestion, else the loaded name with the
 * lens's range, else the name as it was. */
export function lensNameWhileNaming(current: string, form: LensForm, type: LensType): string {
  const suggestion = suggestedLensName(form, type);
  if (suggestion) return suggestion;
  if (!form.name) return current;
  return withUntoldLensParts(form.name.trim(), focalPart(form, type), aperturePart(form, type)).trim();
}

/** The lens of mode "single" from the normalised form and the step's lens name. */
export function toSingleLens(lens: LensForm, lensName: string): SingleLens {
  const single: SingleLens = {
    name: lensName || lens.name,
    lensName: lens.lensName,
    manufacturer: lens.manufacturer,
    model: lens.model,
    focalMin: lens.focalMin,
    focalMax: lens.focalMax,
    focalLength: lens.focalMin,
    focalLengthMin: lens.focalMin,
    focalLengthMax: lens.focalMax,
    apertureMax: lens.apertureMax,
    apertureMin: lens.apertureMin,
    maxAperture: lens.apertureMax,
    lensSerial: lens.lensSerial,
  };
  if (lensName) single.presetName = lensName;
  return single;
}

/** The form a handed-back lens reopens with. */
export function formFromSingleLens(lens: SingleLens | undefined): LensForm {
  return lens ? { ...lensFieldsOf(lens), lensName: lens.lensName ?? "" } : { ...EMPTY_LENS_FORM };
}

/** The form a stored preset loads into: its lens name, else its file name, shown as the name;
 * missing values as empty text. */
export function formFromPreset(preset: LensPreset): LensForm {
  return {
    name: preset.lens_name || preset.name || "",
    lensName: preset.lens_name ?? "",
    manufacturer: preset.manufacturer ?? "",
    model: preset.model ?? "",
    focalMin: preset.focal_min ?? "",
    focalMax: preset.focal_max ?? "",
    apertureMax: preset.aperture_max ?? "",
    apertureMin: preset.aperture_min ?? "",
    lensSerial: preset.lens_serial ?? "",
  };
}

/** Manufacturer, minimum focal length and largest aperture: what a usable lens needs. */
export function hasRequiredLensFields(form: Pick<LensForm, "manufacturer" | "focalMin" | "apertureMax">): boolean {
  return !!form.manufacturer && !!form.focalMin && !!form.apertureMax;
}

/** A roll lens named `name` with the given make, model, short end, largest aperture and
 * serial, and no range. */
export function rollLensWithoutRange(
  name: string,
  lens: Pick<LensFields, "manufacturer" | "model" | "focalMin" | "apertureMax" | "lensSerial">,
  icon: string,
): FilmstripLens {
  return {
    name,
    lens_name: name,
    manufacturer: lens.manufacturer,
    model: lens.model,
    focalMin: lens.focalMin,
    apertureMax: lens.apertureMax,
    lensSerial: lens.lensSerial,
    icon,
  };
}

/** The form's lens as the one lens of the per-frame page; a prime carries no range. */
export function toFilmstripLens(lens: LensForm, type: LensType, name: string, icon: string): FilmstripLens {
  const rollLens = rollLensWithoutRange(name, lens, icon);
  if (type === "zoom" && isZoomRange(lens.focalMin, lens.focalMax)) rollLens.focalMax = lens.focalMax;
  if (type === "zoom" && lens.apertureMin) rollLens.apertureMin = lens.apertureMin;
  return rollLens;
}
