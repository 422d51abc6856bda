// The roll wizard's state: seven steps reached only from their neighbours, the records each
// step hands over, and the switch between the wizard and the tools view.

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

/** The step records are owned by the steps' own screens; App keeps them as they come. */
export type StepRecord = Record<string, unknown>;

export interface WizardState {
  view: View;
  step: StepKey;
  transitionDirection: Direction;
  photos: string[];
  scanDates: Record<string, string>;
  method: "manual" | null;
  filmData: StepRecord | null;
  cameraData: StepRecord | null;
  lensData: StepRecord | null;
  destinationSettings: StepRecord | null;
  droppedFiles: string[];
}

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
};

export type WizardAction =
  | { type: "photosSelected"; photos: string[]; scanDates?: Record<string, string> }
  | { type: "methodChosen"; method: "manual" }
  | { type: "filmCompleted"; filmData: StepRecord }
  | { type: "cameraCompleted"; cameraData: StepRecord }
  | { type: "lensesCompleted"; lensData: StepRecord }
  | { type: "destinationCompleted"; destinationSettings: StepRecord }
  | { type: "reviewCompleted" }
  | { type: "back" }
  | { type: "startOver" }
  | { type: "showTools" }
  | { type: "toolsBack" }
  | { type: "importPhotos" }
  | { type: "filesDropped"; paths: string[] }
  | { type: "droppedFilesConsumed" };

const PREVIOUS: Readonly<Record<StepKey, StepKey | null>> = {
  photos: null,
  method: "photos",
  film: "method",
  camera: "film",
  lenses: "camera",
  destination: "lenses",
  review: "destination",
};

const cleared = {
  photos: [] as string[],
  method: null,
  filmData: null,
  cameraData: null,
  lensData: null,
  destinationSettings: null,
};

function forward(state: WizardState, from: StepKey, to: StepKey, changes: Partial<WizardState>) {
  // A hand-over only counts on the step that makes it.
  if (state.step !== from) return state;
  return { ...state, ...changes, step: to, transitionDirection: "forward" as const };
}

export function wizardReducer(state: WizardState, action: WizardAction): WizardState {
  switch (action.type) {
    case "photosSelected":
      return forward(state, "photos", "method", {
        photos: [...action.photos],
        scanDates: action.scanDates ? { ...action.scanDates } : state.scanDates,
      });
    case "methodChosen":
      return forward(state, "method", "film", { method: action.method });
    case "filmCompleted":
      return forward(state, "film", "camera", { filmData: action.filmData });
    case "cameraCompleted":
      return forward(state, "camera", "lenses", { cameraData: action.cameraData });
    case "lensesCompleted":
      return forward(state, "lenses", "destination", { lensData: action.lensData });
    case "destinationCompleted":
      return forward(state, "destination", "review", {
        destinationSettings: action.destinationSettings,
      });
    case "reviewCompleted":
      return forward(state, "review", "photos", cleared);
    case "back": {
      const previous = PREVIOUS[state.step];
      if (!previous) return state;
      return { ...state, step: previous, transitionDirection: "backward" };
    }
    case "startOver":
      return {
        ...state,
        ...cleared,
        step: "photos",
        view: "wizard",
        droppedFiles: [],
        transitionDirection: "forward",
      };
    case "showTools":
      return { ...state, view: "tools" };
    case "toolsBack":
      return { ...state, view: "wizard", droppedFiles: [] };
    case "importPhotos":
      return { ...state, step: "photos", view: "wizard" };
    case "filesDropped":
      return action.paths.length > 0 ? { ...state, droppedFiles: [...action.paths] } : state;
    case "droppedFilesConsumed":
      return { ...state, droppedFiles: [] };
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

export const IMAGE_EXTENSIONS = [
  ".jpg", ".jpeg", ".tif", ".tiff", ".png", ".dng", ".cr2", ".cr3", ".nef", ".arw", ".orf",
  ".rw2", ".raf", ".pef", ".srw",
] as const;

/** The dropped paths that are images by their extension, in drop order. */
export function imagePaths(paths: readonly string[]): string[] {
  return paths.filter((path) => {
    const dot = path.lastIndexOf(".");
    if (dot < 0) return false;
    return (IMAGE_EXTENSIONS as readonly string[]).includes(path.slice(dot).toLowerCase());
  });
}
