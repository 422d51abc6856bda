// The roll wizard's state: seven steps reached only from their neighbours, the records each
// step hands over, and the switch between the wizard and the tools view.
import type { CameraData, DestinationSettings, FilmData, ImportMethod, LensData, ScanDates } from "../models/records";
import { PICKER_EXTENSIONS } from "../lib/photoFormats";

export type StepKey = "photos" | "method" | "film" | "camera" | "lenses" | "destination" | "review";

export const STEPS: readonly { key: StepKey; label: string }[] = [
  { key: "photos", label: "Photos" },
  { key: "method", label: "Method" },
  { key: "film", label: "Film" },
  { key: "camera", label: "Camera" },
  { key: "lenses", label: "Lenses" },
  { key: "destination", label: "Destination" },
  { key: "review", label: "Review" },
];

export interface StepLayout {
  hasSidebar: boolean;
  hasBottomNav: boolean;
}

export const STEP_LAYOUT: Readonly<Record<StepKey, StepLayout>> = {
  photos: { hasSidebar: false, hasBottomNav: false },
  method: { hasSidebar: false, hasBottomNav: false },
  film: { hasSidebar: true, hasBottomNav: true },
  camera: { hasSidebar: true, hasBottomNav: true },
  lenses: { hasSidebar: false, hasBottomNav: false },
  destination: { hasSidebar: false, hasBottomNav: true },
  review: { hasSidebar: false, hasBottomNav: true },
};

const NO_LAYOUT: StepLayout = { hasSidebar: false, hasBottomNav: false };

function layoutOf(step: string | null | undefined): StepLayout {
  return step && step in STEP_LAYOUT ? STEP_LAYOUT[step as StepKey] : NO_LAYOUT;
}

/** The animation flags of one rendering: true only when entering a step that has the part
 * from one that had none. */
export function layoutAnimation(
  current: string,
  previous: string | null,
): { animateSidebar: boolean; animateBottomNav: boolean } {
  const now = layoutOf(current);
  const before = layoutOf(previous);
  return {
    animateSidebar: now.hasSidebar && !before.hasSidebar,
    animateBottomNav: now.hasBottomNav && !before.hasBottomNav,
  };
}

export type Direction = "forward" | "backward";
export type View = "wizard" | "tools";

/** What every step shares: the view, the roll's photos and the records handed over so far.
 * A record stays when the user walks back, so that its step can offer it again. */
export interface WizardBase {
  view: View;
  transitionDirection: Direction;
  photos: string[];
  scanDates: ScanDates;
  method: ImportMethod | null;
  filmData: FilmData | null;
  cameraData: CameraData | null;
  lensData: LensData | null;
  destinationSettings: DestinationSettings | null;
  droppedFiles: string[];
  /** The rest of the drop that brought `droppedFiles`: folders and files that are no photos,
   * which the photo step names as left out. */
  droppedOthers: string[];
}

/** One variant per step: a step is reached only through the steps before it, so the records
 * those steps handed over are there. */
export type WizardState =
  | (WizardBase & { step: "photos" | "method" })
  | (WizardBase & { step: "film"; method: ImportMethod })
  | (WizardBase & { step: "camera"; method: ImportMethod; filmData: FilmData })
  | (WizardBase & {
      step: "lenses";
      method: ImportMethod;
      filmData: FilmData;
      cameraData: CameraData;
    })
  | (WizardBase & {
      step: "destination";
      method: ImportMethod;
      filmData: FilmData;
      cameraData: CameraData;
      lensData: LensData;
    })
  | (WizardBase & {
      step: "review";
      method: ImportMethod;
      filmData: FilmData;
      cameraData: CameraData;
      lensData: LensData;
      destinationSettings: DestinationSettings;
    });

export type StateAt<K extends StepKey> = Extract<WizardState, { step: K }>;

export const initialWizardState: WizardState = {
  view: "wizard",
  step: "photos",
  transitionDirection: "forward",
  photos: [],
  scanDates: {},
  method: null,
  filmData: null,
  cameraData: null,
  lensData: null,
  destinationSettings: null,
  droppedFiles: [],
  droppedOthers: [],
};

export type WizardAction =
  | { type: "photosSelected"; photos: string[]; scanDates?: ScanDates }
  | { type: "methodChosen"; method: ImportMethod }
  | { type: "filmCompleted"; filmData: FilmData }
  | { type: "cameraCompleted"; cameraData: CameraData }
  | { type: "lensesCompleted"; lensData: LensData }
  | { type: "destinationCompleted"; destinationSettings: DestinationSettings }
  | { type: "reviewCompleted" }
  | { type: "back" }
  | { type: "startOver" }
  | { type: "showTools" }
  | { type: "toolsBack" }
  | { type: "importPhotos" }
  | { type: "filesDropped"; paths: string[]; others?: string[] }
  | { type: "droppedFilesConsumed" };

const cleared = {
  photos: [] as string[],
  method: null,
  filmData: null,
  cameraData: null,
  lensData: null,
  destinationSettings: null,
};

function back(state: WizardState): WizardState {
  const moved = { transitionDirection: "backward" as const };
  switch (state.step) {
    case "photos":
      return state;
    case "method":
      return { ...state, ...moved, step: "photos" };
    case "film":
      return { ...state, ...moved, step: "method" };
    case "camera":
      return { ...state, ...moved, step: "film" };
    case "lenses":
      return { ...state, ...moved, step: "camera" };
    case "destination":
      return { ...state, ...moved, step: "lenses" };
    case "review":
      return { ...state, ...moved, step: "destination" };
  }
}

export function wizardReducer(state: WizardState, action: WizardAction): WizardState {
  const forward = { transitionDirection: "forward" as const };
  switch (action.type) {
    // A hand-over only counts on the step that makes it.
    case "photosSelected":
      if (state.step !== "photos") return state;
      return {
        ...state,
        ...forward,
        step: "method",
        photos: [...action.photos],
        scanDates: action.scanDates ? { ...action.scanDates } : state.scanDates,
      };
    case "methodChosen":
      if (state.step !== "method") return state;
      return { ...state, ...forward, step: "film", method: action.method };
    case "filmCompleted":
      if (state.step !== "film") return state;
      return { ...state, ...forward, step: "camera", filmData: action.filmData };
    case "cameraCompleted":
      if (state.step !== "camera") return state;
      return { ...state, ...forward, step: "lenses", cameraData: action.cameraData };
    case "lensesCompleted":
      if (state.step !== "lenses") return state;
      return { ...state, ...forward, step: "destination", lensData: action.lensData };
    case "destinationCompleted":
      if (state.step !== "destination") return state;
      return {
        ...state,
        ...forward,
        step: "review",
        destinationSettings: action.destinationSettings,
      };
    case "reviewCompleted":
      if (state.step !== "review") return state;
      return { ...state, ...forward, ...cleared, step: "photos" };
    case "back":
      return back(state);
    case "startOver":
      return { ...state, ...cleared, ...forward, step: "photos", view: "wizard", droppedFiles: [], droppedOthers: [] };
    case "showTools":
      return { ...state, view: "tools" };
    case "toolsBack":
      return { ...state, view: "wizard", droppedFiles: [], droppedOthers: [] };
    case "importPhotos":
      return { ...state, step: "photos", view: "wizard" };
    case "filesDropped":
      return action.paths.length > 0
        ? { ...state, droppedFiles: [...action.paths], droppedOthers: [...(action.others ?? [])] }
        : state;
    case "droppedFilesConsumed":
      return { ...state, droppedFiles: [], droppedOthers: [] };
    default: {
      const unknownAction: never = action;
      return unknownAction;
    }
  }
}

/** True when Start Over would lose nothing, so it runs without asking. */
export function nothingToLose(state: WizardState): boolean {
  return (
    state.photos.length === 0 &&
    state.method === null &&
    state.destinationSettings === null &&
    state.filmData === null &&
    state.cameraData === null &&
    state.lensData === null
  );
}

/** Web view storage keys that other screens write and Start Over removes. */
export const START_OVER_STORAGE_KEYS = [
  "filmstrip-data",
  "filmstrip-lens-assignments",
  "filmstrip-lens-assignments-roll",
  "filmstrip-available-lenses",
] as const;

export function clearWizardStorage(
  storage: () => Pick<Storage, "removeItem">,
  out: { error(...args: unknown[]): void } = console,
): void {
  try {
    const store = storage();
    for (const key of START_OVER_STORAGE_KEYS) store.removeItem(key);
  } catch (error) {
    out.error("Failed to clear localStorage:", error);
  }
}

export const IMAGE_EXTENSIONS = PICKER_EXTENSIONS.map((extension) => `.${extension}` as const);

/** The dropped paths that are images by their extension, in drop order. */
export function imagePaths(paths: readonly string[]): string[] {
  return paths.filter((path) => {
    const dot = path.lastIndexOf(".");
    if (dot < 0) return false;
    return (IMAGE_EXTENSIONS as readonly string[]).includes(path.slice(dot).toLowerCase());
  });
}
