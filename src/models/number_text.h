// The numeric texts of the records that reach a photo's tags: which shapes a number may take,
// and the one refusal text that names the field and the value.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "models/camera.h"
#include "models/film.h"
#include "models/gldata.h"
#include "models/lens.h"
#include "models/photo_metadata.h"

namespace gl::models {

/// The plain forms a numeric text may have. ExifTool reads far more ("0x1F" as hex, "1e3",
/// "4,000" up to the comma, "abc" as hex digits, "-5" for an f-number), and writes what it
/// read without a word, so only these get through.
enum class NumberShape {
  kWholeNumber,                // "400"
  kPositiveDecimal,            // "50", "2.8"; not zero
  kPositiveDecimalOrFraction,  // also "1/125"
  kSignedDecimalOrFraction,    // "0", "-0.7", "+1/3"
};

/// Whether `text` has the shape, in ASCII digits only, with no blank, sign (except where the
/// shape takes one), exponent or grouping.
bool has_number_shape(std::string_view text, NumberShape shape);

/// "Invalid {field}: {value} (expected {what the shape takes})", or none when the value has
/// the shape. The empty text passes: it empties a tag or leaves a preset field unset.
std::optional<std::string> number_refusal(std::string_view field, std::string_view value,
                                          NumberShape shape);

/// The first numeric field of the record, in field order, that is present and refused, with
/// its refusal text; none when every present one has its shape. ISO is a whole number; focal
/// lengths and apertures are positive decimals; the shutter speed may be a fraction and the
/// exposure compensation signed.
std::optional<std::string> number_refusal(const PhotoMetadata& record);
std::optional<std::string> number_refusal(const FilmPreset& preset);
std::optional<std::string> number_refusal(const LensPreset& preset);
/// Cameras hold no numeric field: always none.
std::optional<std::string> number_refusal(const CameraPreset& preset);
/// Fields are named with their part, "lens.focal_length"; the lens's max_aperture, which is
/// never written, and the GPS texts, which ExifTool reads in several notations, are not checked.
std::optional<std::string> number_refusal(const GlDataRecord& record);

}  // namespace gl::models
