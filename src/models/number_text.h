// The numeric texts of the records that reach a photo's tags: which forms a number may take,
// the range its tag can hold, the text ExifTool is given for it, and the one refusal text that
// names the field and the value.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"
#include "models/camera.h"
#include "models/film.h"
#include "models/gldata.h"
#include "models/lens.h"
#include "models/photo_metadata.h"

namespace gl::models {

/// What a numeric text stands for. ExifTool reads far more than these forms ("0x1F" as hex,
/// "1e3", "4,000" up to the comma, "abc" as hex digits, "-5" for an f-number) and clamps or
/// wraps what its tag cannot hold, writing the result without a word, so only plain decimals
/// (digits with at most one point, "50.", ".95" included) within the tag's range get through.
enum class NumberKind {
  kPositive,            // an aperture: from 1/4294967295 to 4294967295, as a rational
  kFocalLength,         // the same, perhaps followed by "mm" or " mm"
  kPositiveOrFraction,  // a shutter speed: also "1/125", both parts from 1 to 4294967295
  kSigned,              // exposure compensation: signed, or a signed fraction, within ±2147483647
  kWhole16,             // ISO: a whole number from 1 to 65535 ("50." too)
  kFocalLength35mm,     // the same, perhaps followed by "mm" or " mm"
  kLatitude,            // signed decimal degrees within ±90
  kLongitude,           // signed decimal degrees within ±180
};

/// The text ExifTool is given for `value`: a leading point gets its zero (".95" -> "0.95"), a
/// trailing point and a focal length's "mm" go ("50 mm" -> "50"), a whole number loses its
/// leading zeros and zero fraction ("0400" -> "400", "50." -> "50"); any other accepted text
/// unchanged. The empty text passes unchanged: it empties a tag or leaves a field unset.
/// Error: "Invalid {field}: {value} (expected {what the kind takes})".
Result<std::string> number_to_write(std::string_view field, std::string_view value,
                                    NumberKind kind);

/// The refusal of number_to_write, or none when it takes the value.
std::optional<std::string> number_refusal(std::string_view field, std::string_view value,
                                          NumberKind kind);

/// The text an APEX aperture tag (MaxApertureValue, ApertureValue) is given for an f-number
/// as number_to_write gives it: the same text, or the empty text that empties the tag for an
/// f-number below 1 (an f/0.95 lens), since the tag holds 2·log2(N) unsigned. The FNumber
/// tag, a plain rational, holds such an f-number as it is.
std::string apex_f_number(std::string_view f_number);

/// The record as it is written into a photo: each numeric field as number_to_write gives it
/// (ISO and the 35 mm focal length whole, focal lengths, the shutter speed and both apertures
/// positive, the exposure compensation signed). Error: the first field, in field order,
/// that holds a NUL ("Invalid camera_make: contains a NUL character", which the process boundary
/// would cut the value at), else the first numeric field refused.
Result<PhotoMetadata> written_form(PhotoMetadata record);

/// The same for a companion data record, fields named with their part ("lens.focal_length");
/// its latitude and longitude are degrees agreeing with their reference letters (N or S, E or
/// W, either case; a minus sign only with S or W); its f-number is positive, f/0.95 included.
/// The lens's max_aperture, never written, is not checked.
Result<GlDataRecord> written_form(GlDataRecord record);

/// The first numeric field of the preset, in field order, that written_form would refuse once
/// the preset reaches a photo, with its refusal text; none when every one passes. A film's ISO
/// is whole; a lens's focal lengths (with "mm" or not) and apertures positive, its 35 mm
/// focal length whole. Cameras hold no numeric field: always none.
std::optional<std::string> number_refusal(const FilmPreset& preset);
std::optional<std::string> number_refusal(const LensPreset& preset);
std::optional<std::string> number_refusal(const CameraPreset& preset);

/// The refusal of written_form, or none.
std::optional<std::string> number_refusal(const PhotoMetadata& record);
std::optional<std::string> number_refusal(const GlDataRecord& record);

}  // namespace gl::models
