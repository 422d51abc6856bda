// What App gives each step screen. A step calls `onComplete` with its record to move on and
// `onBack` to return; it receives its earlier record back as `initialData`.
import type { Direction } from "./state";
import type { CameraData, DestinationSettings, FilmData, ImportMethod, LensData, ScanDates } from "../models/records";

interface Transition {
  onBack: () => void;
  transitionDirection: Direction;
  animateBottomNav: boolean;
}

export interface FilmStepProps extends Transition {
  photos: string[];
  method: ImportMethod;
  initialData: FilmData | null;
  onComplete: (filmData: FilmData) => void;
  animateSidebar: boolean;
}

export interface CameraStepProps extends Transition {
  photos: string[];
  method: ImportMethod;
  initialData: CameraData | null;
  /** The `format` of the roll's film. */
  selectedFilmFormat: string | undefined;
  onComplete: (cameraData: CameraData) => void;
  animateSidebar: boolean;
}

export interface LensesStepProps extends Transition {
  photos: string[];
  method: ImportMethod;
  filmData: FilmData;
  cameraData: CameraData;
  initialData: LensData | null;
  onComplete: (lensData: LensData) => void;
}

export interface DestinationStepProps extends Transition {
  photos: string[];
  filmData: FilmData;
  cameraData: CameraData;
  lensData: LensData;
  existingSettings: DestinationSettings | null;
  onComplete: (destinationSettings: DestinationSettings) => void;
}

export interface ReviewStepProps extends Transition {
  photos: string[];
  scanDates: ScanDates;
  filmData: FilmData;
  cameraData: CameraData;
  lensData: LensData;
  destinationSettings: DestinationSettings;
  /** The roll is written: back to an empty photo step. */
  onComplete: () => void;
}
