// The lens preset's constructor and display name.
#include "models/lens.h"

#include <string_view>
#include <utility>

#include "models/uuid.h"

namespace gl::models {
namespace {

// Composes a lens preset and the name it is listed under. The name starts from the lens name, or
// from manufacturer and model when that is empty or the placeholder, and then gains focal and
// aperture parts unless the lens name already carries such marks. The constructor derives the name
// from its arguments before moving them into the record.
constexpr std::string_view kUnnamedLens = "Unnamed Lens";
constexpr std::string_view kFocalUnit = "mm";
constexpr std::string_view kApertureMarks[] = {"f/", "\xC6\x92/"};  // f/ and ƒ/
constexpr std::string_view kAperturePrefix = " \xC6\x92/";          // " ƒ/"

// An empty text counts the same as an absent one, so a blank manufacturer or maximum never leaves
// a stray space or dash in the name.
bool filled(const std::optional<std::string>& value) { return value && !value->empty(); }

// One mark anywhere is enough: "Prime 50mm" counts as complete although it has no aperture. The
// search is case-sensitive.
bool reads_like_full_name(const std::string& lens_name) {
  if (lens_name.find(kFocalUnit) != std::string::npos) return true;
  for (std::string_view mark : kApertureMarks) {
    if (lens_name.find(mark) != std::string::npos) return true;
  }
  return false;
}

}  // namespace

std::string lens_display_name(const std::string& lens_name,
                              const std::optional<std::string>& manufacturer,
                              const std::optional<std::string>& model, const std::string& focal_min,
                              const std::optional<std::string>& focal_max,
                              const std::string& aperture_max,
                              const std::optional<std::string>& aperture_min) {
  std::string name;
  if (lens_name.empty() || lens_name == kUnnamedLens) {
    // Half a pair is not used: with only one of the two filled, the placeholder comes back alone,
    // even if focal lengths or apertures were given.
    if (!filled(manufacturer) || !filled(model)) return std::string(kUnnamedLens);
    name = *manufacturer + " " + *model;
  } else {
    if (reads_like_full_name(lens_name)) return lens_name;
    name = lens_name;
  }
  if (!focal_min.empty()) {
    name += ' ';
    name += focal_min;
    // The texts are compared, not their values: "50" with "50" gives "50mm", but "50" with "50.0"
    // gives "50-50.0mm".
    if (filled(focal_max) && *focal_max != focal_min) {
      name += '-';
      name += *focal_max;
    }
    name += kFocalUnit;
  }
  if (!aperture_max.empty()) {
    name += kAperturePrefix;
    name += aperture_max;
    if (filled(aperture_min) && *aperture_min != aperture_max) {
      name += '-';
      name += *aperture_min;
    }
  }
  return name;
}

LensPreset LensPreset::create(std::string lens_name, std::optional<std::string> manufacturer,
                              std::optional<std::string> model, std::string focal_min,
                              std::optional<std::string> focal_max, std::string aperture_max,
                              std::optional<std::string> aperture_min,
                              std::optional<std::string> lens_serial,
                              std::optional<std::string> icon) {
  // The clock is read once, so both times of a new preset are exactly equal.
  const time::Timestamp stamp = time::now();
  LensPreset preset;
  preset.id = random_uuid_v4();
  // This must come before the moves below, which leave the argument strings in an unspecified
  // state.
  preset.name = lens_display_name(lens_name, manufacturer, model, focal_min, focal_max,
                                  aperture_max, aperture_min);
  preset.lens_name = std::move(lens_name);
  preset.manufacturer = std::move(manufacturer);
  preset.model = std::move(model);
  preset.focal_min = std::move(focal_min);
  preset.focal_max = std::move(focal_max);
  preset.aperture_max = std::move(aperture_max);
  preset.aperture_min = std::move(aperture_min);
  preset.lens_serial = std::move(lens_serial);
  preset.icon = std::move(icon);
  preset.created = stamp;
  preset.modified = stamp;
  return preset;
}

}  // namespace gl::models
