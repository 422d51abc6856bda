// What differs between the three kinds of preset, written once per kind: the back end's
// commands, the usage key, the icons, the names the screens give the kind and the file
// extension of its backup archives, and the texts of the film and camera steps of the wizard.
// Everything else about a preset is the same for all three.
import cameras from "../assets/icons/cameras.svg";
import film from "../assets/icons/film.svg";
import lens from "../assets/icons/lens.svg";
import type { CameraPreset, FilmPreset, LensPreset, PresetKind } from "../bridge/records";
import { FILM_ICONS, GENERIC_FILM_ASSET, LENS_ICONS, type IconFolder, type PresetIcon } from "./presetIcons";
import { cameraUsageKey, filmUsageKey, lensUsageKey } from "./usageKeys";

/** The stored record of each kind. */
export interface PresetRecords {
  camera: CameraPreset;
  film: FilmPreset;
  lens: LensPreset;
}

export interface PresetCommands<K extends PresetKind> {
  load: `load_${K}_presets`;
  save: `save_${K}_preset`;
  remove: `delete_${K}_preset`;
}

/** The presets' own icons: the folder their keys name and the drawings the picker offers. */
export interface OwnIcons {
  folder: IconFolder;
  choices: readonly PresetIcon[];
  pickerTitle: string;
}

export interface PresetKindTraits<K extends PresetKind> {
  kind: K;
  commands: PresetCommands<K>;
  /** The preset named by its content: the key of its pins and usage counts. */
  usageKey: (preset: PresetRecords[K]) => string;
  /** The kind's drawing in the tools view's tabs and its manager's header. */
  toolIcon: string;
  /** Null where the presets keep no icon of their own. */
  ownIcons: OwnIcons | null;
  /** "Camera", as in "+ Add Camera". */
  singular: string;
  /** "Cameras", as in "Export Cameras". */
  plural: string;
  /** "cameras": the lower-case plural that names the kind in backups. */
  section: "cameras" | "films" | "lenses";
  /** The backup archive's file extension, without the dot. */
  archiveExtension: string;
  /** The line under the title of the kind's manager in the tools view. */
  managerSubtitle: string;
}

const commandsOf = <K extends PresetKind>(kind: K): PresetCommands<K> => ({
  load: `load_${kind}_presets`,
  save: `save_${kind}_preset`,
  remove: `delete_${kind}_preset`,
});

export const CAMERA_KIND: PresetKindTraits<"camera"> = {
  kind: "camera",
  commands: commandsOf("camera"),
  usageKey: cameraUsageKey,
  toolIcon: cameras,
  ownIcons: null,
  singular: "Camera",
  plural: "Cameras",
  section: "cameras",
  archiveExtension: "glcameras",
  managerSubtitle: "Manage your camera database with film format compatibility.",
};

export const FILM_KIND = {
  kind: "film" as const,
  commands: commandsOf("film"),
  usageKey: filmUsageKey,
  toolIcon: film,
  ownIcons: { folder: "films", choices: FILM_ICONS, pickerTitle: "Select Film Icon" },
  singular: "Film",
  plural: "Films",
  section: "films" as const,
  archiveExtension: "glfilms",
  managerSubtitle: "Manage your film stock database.",
} satisfies PresetKindTraits<"film">;

export const LENS_KIND = {
  kind: "lens" as const,
  commands: commandsOf("lens"),
  usageKey: lensUsageKey,
  toolIcon: lens,
  ownIcons: { folder: "lenses", choices: LENS_ICONS, pickerTitle: "Select Lens Icon" },
  singular: "Lens",
  plural: "Lenses",
  section: "lenses" as const,
  archiveExtension: "gllenses",
  managerSubtitle: "Manage your lens database.",
} satisfies PresetKindTraits<"lens">;

export const PRESET_KINDS: { [K in PresetKind]: PresetKindTraits<K> } = {
  camera: CAMERA_KIND,
  film: FILM_KIND,
  lens: LENS_KIND,
};

/** The kinds whose wizard step is a form beside a "My …" list. */
export type FormStepKind = "camera" | "film";

/** What such a step shows of its kind besides the kind's names. */
export interface FormStepTexts {
  /** Over the step's title, on its form card and on its list. */
  icon: string;
  iconAlt: string;
  subtitle: string;
  backLabel: string;
  continueLabel: string;
}

export const FORM_STEP_TEXTS: { [K in FormStepKind]: FormStepTexts } = {
  camera: {
    icon: cameras,
    iconAlt: "cameras",
    subtitle: "Choose the camera you used for this roll",
    backLabel: "← Back to Film",
    continueLabel: "Continue to Lenses →",
  },
  film: {
    icon: GENERIC_FILM_ASSET,
    iconAlt: "film",
    subtitle: "Choose the film stock you're using",
    backLabel: "← Back to Method",
    continueLabel: "Continue to Camera →",
  },
};
