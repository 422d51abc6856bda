// The numeric fields of presets that come from outside.
#include "commands/backup/preset_checks.h"

#include "models/number_text.h"

namespace gl::backup {
namespace {

// Names need no check: any name can be stored, since the store cuts a file name's slug to fit
// (storage::preset_file_stem) and keeps the name whole inside the file.
template <class T>
std::optional<std::string> refusal_of(const T& preset) {
  return models::number_refusal(preset);
}

}  // namespace

std::optional<std::string> storable_refusal(const models::CameraPreset& preset) {
  return refusal_of(preset);
}
std::optional<std::string> storable_refusal(const models::FilmPreset& preset) {
  return refusal_of(preset);
}
std::optional<std::string> storable_refusal(const models::LensPreset& preset) {
  return refusal_of(preset);
}

}  // namespace gl::backup
