// The film step's list of film types: a first entry that takes the type off, and a type this
// installation does not know shown as Review and the tags name it (filmTypeLabel).
import type { FilmTypeOption } from "../presets/filmConstants";
import { filmTypeLabel } from "../presets/filmConstants";

/** The value of the list's "no type" entry. No film type can hold a NUL (the tags refuse it), so
 * it meets no real type; the form itself keeps "" for no type, which shows the placeholder. */
const NO_TYPE_VALUE = "\u0000no film type";

export const NO_FILM_TYPE: Readonly<FilmTypeOption> = { value: NO_TYPE_VALUE, label: "No film type" };

/** The film step's list: the entry that takes the type off; when the form holds a type that
 * `known` does not list (a film from another installation, or a type since deleted here), that
 * one as it is shown, next, so it can be seen and taken off; then the types this installation
 * knows. */
export function filmTypeChoices(known: readonly FilmTypeOption[], current: string): FilmTypeOption[] {
  const unknown = current !== "" && !known.some((option) => option.value === current);
  return [NO_FILM_TYPE, ...(unknown ? [{ value: current, label: filmTypeLabel(current, known) }] : []), ...known];
}

/** The form's film type for an entry picked in the list: "" for the "no type" entry. */
export function filmTypeOfChoice(value: string): string {
  return value === NO_TYPE_VALUE ? "" : value;
}
