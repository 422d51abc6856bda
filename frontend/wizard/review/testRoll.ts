// A roll as the review step receives it, for the tables of this folder: three JPEGs in /roll,
// no lens, tagged in place on a custom date. Each case changes what it is about.
import { EMPTY_CAMERA, EMPTY_FILM, type DestinationSettings, type FilmstripLens, type SingleLens } from "../records";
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
