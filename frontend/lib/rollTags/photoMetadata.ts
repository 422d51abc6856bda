// The record written into one photo: the roll's camera and film, the frame's lens and date.
import type { PhotoMetadata } from "../../bridge/records";
import { firstSet, composeLensName, isZoomLens, lensFocalLength, photoLens } from "./lens";
import { focalLength35mm } from "./focal";
import type { Roll } from "./roll";
import { EMPTY_PHOTO_METADATA } from "../emptyPhotoMetadata";

/** Every empty or missing value goes as null. */
const orNull = (value: string | null | undefined): string | null =>
  value === null || value === undefined || value === "" ? null : value;

/** The label written for a stock type: the text Review shows for it, a type the loaded film
 * types do not know included ("Unknown type (…)"); null sends none. */
export type StockTypeLabel = (value: string) => string | null;

export function buildPhotoMetadata(
  roll: Roll,
  i: number,
  date: string | null,
  stockTypeLabel: StockTypeLabel,
): PhotoMetadata {
  const camera = roll.cameraData;
  const film = roll.filmData;
  const lens = photoLens(roll.lensData, i);
  const zoom = isZoomLens(lens);
  const stockType = orNull(film?.film_stock_type);
  // The fields the roll does not give (exposure and the like) stay empty, from the spread.
  return {
    ...EMPTY_PHOTO_METADATA,
    camera_make: orNull(camera?.manufacturer),
    camera_model: orNull(camera?.model),
    camera_serial: orNull(camera?.serial),
    lens_name: orNull(composeLensName(lens)),
    lens_manufacturer: lens ? orNull(firstSet(lens, ["manufacturer", "make"])) : null,
    lens_serial: lens ? orNull(firstSet(lens, ["lensSerial"])) : null,
    focal_length: lens && !zoom ? orNull(lensFocalLength(lens)) : null,
    focal_length_35mm: lens ? orNull(focalLength35mm(lens, camera)) : null,
    max_aperture: lens ? orNull(firstSet(lens, ["maxAperture", "apertureMax", "aperture_max"])) : null,
    film_manufacturer: orNull(film?.manufacturer),
    film_name: orNull(film?.film_name),
    film_format: orNull(film?.format),
    film_iso: orNull(film?.iso),
    film_stock_type: stockType,
    film_stock_type_label: stockType === null ? null : orNull(stockTypeLabel(stockType)),
    date_time_original: orNull(date),
  };
}
