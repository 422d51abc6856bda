// What the review step holds of the roll: everything the wizard collected, as handed over.
import type { CameraData, DestinationSettings, FilmData, LensData, ScanDates } from "../../models/records";

export interface Roll {
  /** Photo i (from 0) is frame i+1. */
  photos: readonly string[];
  scanDates: ScanDates;
  filmData: FilmData | null;
  cameraData: CameraData | null;
  lensData: LensData | null;
  destinationSettings: DestinationSettings;
}
