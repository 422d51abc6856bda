// The single-lens form of the lenses step and the rules that turn it into the lens handed to
// the wizard: the manufacturer taken off the front of the model, a composed name, and a prime's
// range collapsed to its one focal length and aperture.
import type { FilmstripLens, SingleLens } from "../records";

export type LensType = "prime" | "zoom";

/** What the single-lens panel edits; every member is the text as typed or loaded. */
export interface LensForm {
  name: string;
  lensName: string;
  manufacturer: string;
  model: string;
  focalMin: string;
  focalMax: string;
  apertureMax: string;
  apertureMin: string;
  lensSerial: string;
}

export const EMPTY_LENS_FORM: Readonly<LensForm> = {
  name: "",
  lensName: "",
  manufacturer: "",
  model: "",
  focalMin: "",
  focalMax: "",
  apertureMax: "",
  apertureMin: "",
  lensSerial: "",
};

export const LENS_FORM_KEYS = Object.keys(EMPTY_LENS_FORM) as (keyof LensForm)[];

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
    return trimmed.slice(make.length).trim().replace(/^[-:]+/, "").trim();
  }
  return trimmed;
}

const collapse = (text: string) => text.replace(/\s+/g, " ").trim();

/** The form as handed over and saved: model stripped, a name composed when it has none, and
 * for a prime the long end and the aperture at the long end equal to the short end's. */
export function normalizeLens(form: LensForm, type: LensType): LensForm {
  const model = stripMakeFromModel(form.manufacturer, form.model);
  const prime = type === "prime";
  const focal =
    prime || !form.focalMax || form.focalMax === form.focalMin
      ? `${form.focalMin}mm`
      : `${form.focalMin}-${form.focalMax}mm`;
  const aperture =
    prime || !form.apertureMin || form.apertureMin === form.apertureMax
      ? `f/${form.apertureMax}`
      : `f/${form.apertureMax}-${form.apertureMin}`;
  return {
    ...form,
    model,
    name: form.name || collapse(`${form.manufacturer} ${model} ${focal} ${aperture}`),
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
  if (!form.focalMin) return "";
  const zoom = type === "zoom" && isZoomRange(form.focalMin, form.focalMax);
  return zoom ? ` ${form.focalMin}-${form.focalMax}mm` : ` ${form.focalMin}mm`;
}

function aperturePart(form: LensForm, type: LensType): string {
  if (!form.apertureMax) return "";
  const range = type === "zoom" && !!form.apertureMin && form.apertureMin !== form.apertureMax;
  return range ? ` ƒ/${form.apertureMax}-${form.apertureMin}` : ` ƒ/${form.apertureMax}`;
}

/** The composed suggestion, or "" unless both manufacturer and model are given. */
export function suggestedLensName(form: LensForm, type: LensType): string {
  if (!form.manufacturer.trim() || !form.model.trim()) return "";
  return `${makeAndModel(form.manufacturer, form.model)}${focalPart(form, type)}${aperturePart(form, type)}`.trim();
}

/** The lens name after a change of the form outside naming mode: the suggestion when there
 * is one, else the name as it was. */
export function lensNameAfterChange(current: string, form: LensForm, type: LensType): string {
  return suggestedLensName(form, type) || current;
}

/** The lens name while naming a new preset: the suggestion, else the loaded name with the
 * lens's range, else the name as it was. */
export function lensNameWhileNaming(current: string, form: LensForm, type: LensType): string {
  const suggestion = suggestedLensName(form, type);
  if (suggestion) return suggestion;
  if (!form.name) return current;
  return `${`${form.name}${focalPart(form, type)}`.trim()}${aperturePart(form, type)}`;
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
  if (!lens) return { ...EMPTY_LENS_FORM };
  const form = { ...EMPTY_LENS_FORM };
  for (const key of LENS_FORM_KEYS) form[key] = lens[key] ?? "";
  return form;
}

/** Manufacturer, minimum focal length and largest aperture: what a usable lens needs. */
export function hasRequiredLensFields(form: Pick<LensForm, "manufacturer" | "focalMin" | "apertureMax">): boolean {
  return !!form.manufacturer && !!form.focalMin && !!form.apertureMax;
}

/** The form's lens as the one lens of the per-frame page; a prime carries no range. */
export function toFilmstripLens(lens: LensForm, type: LensType, name: string, icon: string): FilmstripLens {
  const rollLens: FilmstripLens = {
    name,
    lens_name: name,
    manufacturer: lens.manufacturer,
    model: lens.model,
    focalMin: lens.focalMin,
    apertureMax: lens.apertureMax,
    lensSerial: lens.lensSerial,
    icon,
  };
  if (type === "zoom" && isZoomRange(lens.focalMin, lens.focalMax)) rollLens.focalMax = lens.focalMax;
  if (type === "zoom" && lens.apertureMin) rollLens.apertureMin = lens.apertureMin;
  return rollLens;
}
