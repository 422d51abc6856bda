// The checks a preset from outside the program (a backup archive, the sync service, a
// plain-text backup) must pass before the store is asked to save it.
#pragma once

#include <optional>
#include <string>

#include "models/camera.h"
#include "models/film.h"
#include "models/lens.h"

namespace gl::backup {

/// The reason given for a preset whose name makes a file name the file system cannot hold.
inline constexpr std::string_view kNameTooLongText = "Name too long";

/// Why the preset cannot be stored as it is, or none: the refusal of its first numeric field
/// that is not a number (models::number_refusal, "Invalid iso: abc (expected a whole
/// number)"), then kNameTooLongText when the file its name gives, with room for the counter
/// that tells presets of one name apart, would be longer than a file name may be.
std::optional<std::string> storable_refusal(const models::CameraPreset& preset);
std::optional<std::string> storable_refusal(const models::FilmPreset& preset);
std::optional<std::string> storable_refusal(const models::LensPreset& preset);

}  // namespace gl::backup
