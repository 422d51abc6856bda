// The checks a preset from outside the program (a backup archive, the sync service, a
// plain-text backup) must pass before the store is asked to save it.
#pragma once

#include <optional>
#include <string>

#include "models/camera.h"
#include "models/film.h"
#include "models/lens.h"

namespace gl::backup {

/// Why the preset cannot be stored as it is, or none: the refusal of its first numeric field
/// that is not a number (models::number_refusal, "Invalid iso: abc (expected a whole
/// number)"). Its name is never a reason: the store fits any name into a file name.
std::optional<std::string> storable_refusal(const models::CameraPreset& preset);
std::optional<std::string> storable_refusal(const models::FilmPreset& preset);
std::optional<std::string> storable_refusal(const models::LensPreset& preset);

}  // namespace gl::backup
