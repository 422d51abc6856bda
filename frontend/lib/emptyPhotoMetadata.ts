// The metadata record with every field empty: a writer that sets a few fields spreads it first,
// so the record it sends names every field, in the record's own order.
import type { PhotoMetadata } from "../bridge/records";

export const EMPTY_PHOTO_METADATA: Readonly<PhotoMetadata> = {
  camera_make: null,
  camera_model: null,
  camera_serial: null,
  lens_name: null,
  lens_manufacturer: null,
  lens_serial: null,
  focal_length: null,
  focal_length_35mm: null,
  max_aperture: null,
  film_manufacturer: null,
  film_name: null,
  film_format: null,
  film_iso: null,
  film_stock_type: null,
  film_stock_type_label: null,
  date_time_original: null,
  shutter_speed: null,
  aperture_value: null,
  exposure_compensation: null,
  metering_mode: null,
  exposure_mode: null,
  white_balance: null,
  flash_mode: null,
};
