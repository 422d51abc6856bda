// What the Film Settings tab makes of the user's typing, and which options it lists as the
// user's own. Film types and film formats are built alike; the texts and the option built
// are what differ.
import {
  DEFAULT_FILM_FORMATS,
  DEFAULT_FILM_TYPES,
  labelToValue,
  type FilmFormatOption,
  type FilmTypeOption,
  type FrameSizeOption,
} from "../../presets/filmConstants";
import type { FilmSubTab } from "../settingsTabs";

export const BLANK_LABEL_WARNING = "Please enter a label";

/** The icon of every format the user adds or edits here. */
export const CUSTOM_FORMAT_ICON = "film.svg";

/**
 * A value and label derived from a typed label (film formats, frame sizes): the value from the
 * text as typed, the label trimmed. Null when the label is blank, or when nothing of it
 * survives into the value ("×", "!!!"), since an option with an empty value cannot be told
 * apart from no choice at all.
 */
export function derivedOption(text: string | undefined): FrameSizeOption | null {
  const label = (text ?? "").trim();
  if (label === "") return null;
  const value = labelToValue(text!);
  return value === "" ? null : { value, label };
}

export type FilmOption = FilmTypeOption | FilmFormatOption;

/** The option an add builds from the typed text, or null when the text is refused. */
export function optionFromEntry(subTab: FilmSubTab, text: string): FilmOption | null {
  if (subTab === "film-types") {
    const label = text.trim();
    return label === "" ? null : { value: label, label };
  }
  const derived = derivedOption(text);
  return derived && { ...derived, icon: CUSTOM_FORMAT_ICON };
}

/** The option a "Save" stores: the edited texts as typed, unchecked. */
export function editedOption(subTab: FilmSubTab, value: string, label: string): FilmOption {
  return subTab === "film-types" ? { value, label } : { value, label, icon: CUSTOM_FORMAT_ICON };
}

/** The configuration's options that are the user's: those whose value no built-in one has. */
export function customOptions<T extends { value: string }>(
  options: readonly T[],
  builtIn: readonly { value: string }[],
): T[] {
  const builtInValues = new Set(builtIn.map((option) => option.value));
  return options.filter((option) => !builtInValues.has(option.value));
}

export interface FilmSubTabTexts {
  caption: string;
  placeholder: string;
  addFailed: string;
  builtInHeading: string;
  builtInCaption: string;
  customHeading: string;
  customCaption: string;
  emptyList: string;
  saveFailed: string;
  removeTitle: string;
  removeText: string;
  removed: string;
  removeFailed: string;
  /** What the console lines of the failures name. */
  noun: string;
}

export const FILM_SUB_TAB_TEXTS: Readonly<Record<FilmSubTab, FilmSubTabTexts>> = {
  "film-types": {
    caption: "Film Types",
    placeholder: "Label (e.g., Custom Type)",
    addFailed: "Failed to add film type. It may already exist.",
    builtInHeading: "Default Film Types",
    builtInCaption: "These are the built-in film types. They cannot be edited but can be used as templates.",
    customHeading: "User Custom Film Types",
    customCaption:
      "Add your own custom film types. These will appear alongside the defaults in the film selection wizard.",
    emptyList: 'No custom film types added yet. Use the "Add" button above to create custom film types.',
    saveFailed: "Failed to update film type. It may already exist.",
    removeTitle: "Remove Film Type",
    removeText: "Are you sure you want to remove this film type?",
    removed: "Film type removed successfully!",
    removeFailed: "Failed to remove film type.",
    noun: "film type",
  },
  "film-formats": {
    caption: "Film Formats",
    placeholder: "Label (e.g., Custom Format)",
    addFailed: "Failed to add film format. It may already exist.",
    builtInHeading: "Default Film Formats",
    builtInCaption: "These are the built-in film formats. They cannot be edited but can be used as templates.",
    customHeading: "User Custom Film Formats",
    customCaption:
      "Add your own custom film formats. These will appear alongside the defaults in the film selection wizard.",
    emptyList: 'No custom film formats added yet. Use the "Add" button above to create custom film formats.',
    saveFailed: "Failed to update film format. It may already exist.",
    removeTitle: "Remove Film Format",
    removeText: "Are you sure you want to remove this film format?",
    removed: "Film format removed successfully!",
    removeFailed: "Failed to remove film format.",
    noun: "film format",
  },
};

export const BUILT_IN_OPTIONS: Readonly<Record<FilmSubTab, readonly FilmOption[]>> = {
  "film-types": DEFAULT_FILM_TYPES,
  "film-formats": DEFAULT_FILM_FORMATS,
};
