// A roll as the review step receives it, for the tables of this folder: three JPEGs in /roll,
// no lens, tagged in place on a custom date. Each case changes what it is about. The browser
// tests and the benchmarks build the records of their rolls of real photos from the same pieces.
import {
  EMPTY_CAMERA,
  EMPTY_FILM,
  type CameraData,
  type DestinationSettings,
  type FilmData,
  type FilmstripLens,
  type LensData,
  type SingleLens,
} from "../../models/records";
import type { Roll } from "./roll";

export const SETTINGS: DestinationSettings = {
  destinationType: "overwrite",
  filenamePattern: [],
  counterPadding: 3,
  dateFormat: "YYYY-MM-DD",
  useCustomDate: false,
  customDateFormat: "",
  replaceDashes: false,
  dateValue: "custom_date",
  customDateValue: "2025-10-17",
  useExistingFilenames: true,
};

export interface RollChanges extends Partial<Omit<Roll, "destinationSettings">> {
  settings?: Partial<DestinationSettings>;
}

export function roll(changes: RollChanges = {}): Roll {
  const { settings, ...rest } = changes;
  return {
    photos: ["/roll/a.jpg", "/roll/b.jpg", "/roll/c.jpg"],
    scanDates: {},
    filmData: { ...EMPTY_FILM },
    cameraData: { ...EMPTY_CAMERA, supported_frame_sizes: [] },
    lensData: { mode: "none", availableLenses: [], lensAssignments: {} },
    ...rest,
    destinationSettings: { ...SETTINGS, ...settings },
  };
}

/** The film and the camera of a roll of real photos. */
export const PORTRA_400: Readonly<FilmData> = {
  manufacturer: "Kodak",
  film_name: "Portra 400",
  iso: "400",
  format: "35mm",
  film_stock_type: "Colour Negative (C-41)",
};

export const NIKON_F3: Readonly<CameraData> = {
  manufacturer: "Nikon",
  model: "F3",
  serial: "1234567",
  camera_type: "35mm",
  supported_frame_sizes: [],
};

export const counterOnly = [{ id: "counter-1", type: "tag" as const, value: "COUNTER" }];

export function singleLens(changes: Partial<SingleLens> = {}): SingleLens {
  return {
    name: "",
    lensName: "",
    manufacturer: "",
    model: "",
    focalMin: "",
    focalMax: "",
    focalLength: "",
    focalLengthMin: "",
    focalLengthMax: "",
    apertureMax: "",
    apertureMin: "",
    maxAperture: "",
    lensSerial: "",
    ...changes,
  };
}

/** The lens records of a roll shot with one lens: `changes` over an empty lens. */
export function singleLensData(changes: Partial<SingleLens> = {}): LensData {
  return { mode: "single", singleLens: singleLens(changes), availableLenses: [], lensAssignments: {} };
}

export function stripLens(changes: Partial<FilmstripLens> = {}): FilmstripLens {
  return {
    name: "",
    lens_name: "",
    manufacturer: "",
    model: "",
    focalMin: "",
    apertureMax: "",
    lensSerial: "",
    icon: "lenses/lens-prime.svg",
    ...changes,
  };
}
