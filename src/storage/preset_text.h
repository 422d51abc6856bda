// The preset files' text: one "Key: value" line per field, written in a fixed order and read
// back leniently (hand-edited files included).
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "models/camera.h"
#include "models/film.h"
#include "models/lens.h"

namespace gl::storage {

/// The file text of a preset, its stamps in local time. A carriage return or line feed inside
/// a value is written as a blank, so that it cannot become a line of its own. An optional text
/// (a lens's manufacturer, model, focal_max, aperture_min, lens_serial and icon, a film's
/// film_stock_type and icon, a camera's film_format) has a line only when it holds more than
/// white space.
std::string preset_file_text(const models::FilmPreset& preset);
std::string preset_file_text(const models::LensPreset& preset);
std::string preset_file_text(const models::CameraPreset& preset);

/// The preset with every text its file keeps as a reload of the file gives it (a line break
/// inside a value as a blank, values trimmed, an optional text without a line absent); the id,
/// the times and the fields the file has no line for are left as they are. What a save
/// answers, so that the answer and the file agree.
models::FilmPreset as_stored(models::FilmPreset preset);
models::LensPreset as_stored(models::LensPreset preset);
models::CameraPreset as_stored(models::CameraPreset preset);

/// Reads the text of the preset file at `path` (named `file_name`, invalid UTF-8 already
/// replaced) as a preset of type T: fields from their lines, the name from the file name when
/// no "Preset Name" line is there (a camera's from its manufacturer and model first, when it
/// has both), missing stamps completed by stamps_for, and the lossy path text as id. Defined
/// for the three preset types.
template <class T>
T read_preset_file(const std::filesystem::path& path, std::string_view file_name,
                   std::string_view text);

}  // namespace gl::storage
