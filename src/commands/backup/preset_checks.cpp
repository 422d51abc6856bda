// Numeric fields and name lengths of presets that come from outside.
#include "commands/backup/preset_checks.h"

#include <limits>
#include <string_view>

#include "models/number_text.h"
#include "storage/preset_kind.h"
#include "storage/slug.h"

namespace gl::backup {
namespace {

// NAME_MAX of the file systems the presets folder lives on.
constexpr std::size_t kMaxFileNameBytes = 255;
// "_" and the most digits the store's counter can have: a name that fits with them fits
// however many presets share it.
constexpr std::size_t kCounterRoom = 1 + std::numeric_limits<unsigned>::digits10 + 1;

template <class T>
bool name_too_long(const T& preset) {
  const std::size_t bytes = storage::PresetTraits<T>::kPrefix.size() +
                            storage::preset_slug(preset.name).size() + kCounterRoom +
                            storage::kPresetSuffix.size();
  return bytes > kMaxFileNameBytes;
}

template <class T>
std::optional<std::string> refusal_of(const T& preset) {
  if (auto refused = models::number_refusal(preset)) return refused;
  if (name_too_long(preset)) return std::string(kNameTooLongText);
  return std::nullopt;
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
