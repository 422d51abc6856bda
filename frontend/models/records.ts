// The records the wizard's steps hand to each other, from the photo choice to the review.
// Each step owns its record; App keeps them as they come and hands them back unchanged.
import type { PatternItem } from "../bridge/records";

export type { PatternItem };

/** Photo path → local creation day "YYYY-MM-DD". */
export type ScanDates = Record<string, string>;

/** Photo path → calendar day "YYYY-MM-DD"; a photo without a date has no entry (or ""). */
export type FrameDates = Record<string, string>;

export type ImportMethod = "manual";

/** The film of the roll. Every field is the text as typed or loaded. */
export interface FilmData {
  manufacturer: string;
  film_name: string;
  /** Box speed; digits only when typed. */
  iso: string;
  /** A film format value, built in or the user's own. */
  format: string;
  /** A film type value; "" when none was chosen. */
  film_stock_type: string;
}

export const EMPTY_FILM: Readonly<FilmData> = {
  manufacturer: "",
  film_name: "",
  iso: "",
  format: "",
  film_stock_type: "",
};

/** The camera of the roll. */
export interface CameraData {
  manufacturer: string;
  model: string;
  serial: string;
  /** A film format value such as "35mm" or "medium_format"; "" when none was chosen. */
  camera_type: string;
  /** Frame size values in the order chosen. */
  supported_frame_sizes: string[];
}

export const EMPTY_CAMERA: Readonly<CameraData> = {
  manufacturer: "",
  model: "",
  serial: "",
  camera_type: "",
  supported_frame_sizes: [],
};

/** The one lens of the "single" mode; every member is text as typed. */
export interface SingleLens {
  name: string;
  lensName: string;
  manufacturer: string;
  model: string;
  focalMin: string;
  focalMax: string;
  focalLength: string;
  focalLengthMin: string;
  focalLengthMax: string;
  apertureMax: string;
  apertureMin: string;
  maxAperture: string;
  lensSerial: string;
  /** The lens name when one was given. */
  presetName?: string;
}

/** One lens of the roll in the per-frame mode; numbers stay as typed. */
export interface FilmstripLens {
  /** Only for a lens taken from a stored preset: that preset's id. */
  id?: string;
  /** Display name, also the lens's identity when it has no id. */
  name: string;
  lens_name: string;
  manufacturer: string;
  model: string;
  focalMin: string;
  /** Long end of a zoom; absent for a prime. */
  focalMax?: string;
  apertureMax: string;
  apertureMin?: string;
  lensSerial: string;
  /** Stored lens icon value "lenses/<file>". */
  icon: string;
}

/** Frame index (0-based, as a decimal key) → the lens of that frame. */
export type LensAssignments = Record<string, FilmstripLens>;

export type LensMode = "none" | "single" | "multiple";

export interface LensData {
  mode: LensMode;
  /** Present only in the "single" mode. */
  singleLens?: SingleLens;
  availableLenses: FilmstripLens[];
  lensAssignments: LensAssignments;
  /** In the "multiple" mode, the roll whose frame numbers `lensAssignments` counts: its
   * photos' paths, in order. A roll chosen again gives each photo its own lens back by it. */
  assignmentsRoll?: string[];
}

export type DestinationType = "overwrite" | "copy";
export type DateValue = "file_creation" | "today" | "custom_date" | "per_frame";

export interface DestinationSettings {
  destinationType: DestinationType;
  /** Present only when `destinationType` is "copy". */
  destinationPath?: string;
  filenamePattern: PatternItem[];
  counterPadding: number;
  dateFormat: string;
  useCustomDate: boolean;
  customDateFormat: string;
  replaceDashes: boolean;
  dateValue: DateValue;
  /** "YYYY-MM-DD": the "custom_date" day and the "per_frame" fall-back. */
  customDateValue: string;
  /** Present only when `dateValue` is "per_frame". */
  frameDates?: FrameDates;
  useExistingFilenames: boolean;
}
