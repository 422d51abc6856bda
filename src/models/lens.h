// A lens preset: the record, its constructor with the display name, and its JSON binding.
#pragma once

#include <optional>
#include <string>
#include <tuple>

#include "core/json/json_record.h"
#include "core/text/time.h"
#include "models/preset_time.h"

namespace gl::models {

/// Focal lengths and apertures are the texts the user entered, never parsed.
struct LensPreset {
  std::string id;
  std::string name;
  std::string lens_name;
  std::optional<std::string> manufacturer;
  std::optional<std::string> model;
  std::string focal_min;
  std::optional<std::string> focal_max;
  std::optional<std::string> focal_length_35mm;
  std::string aperture_max;
  std::optional<std::string> aperture_min;
  std::optional<std::string> lens_serial;
  std::optional<std::string> icon;
  time::Timestamp created;
  time::Timestamp modified;

  /// A new preset with a fresh UUID as id, the name of lens_display_name, the arguments
  /// unchanged, no 35 mm focal length, and created = modified = now. Never fails.
  static LensPreset create(std::string lens_name, std::optional<std::string> manufacturer,
                           std::optional<std::string> model, std::string focal_min,
                           std::optional<std::string> focal_max, std::string aperture_max,
                           std::optional<std::string> aperture_min,
                           std::optional<std::string> lens_serial, std::optional<std::string> icon);

  bool operator==(const LensPreset&) const = default;
};

/// The name shown in lists: the lens name (or "{manufacturer} {model}" in place of an empty
/// or "Unnamed Lens" one), followed by " 24-70mm" and " ƒ/3.5-4.5" parts unless the lens
/// name already reads like one ("mm", "f/" or "ƒ/" in it); "Unnamed Lens" when nothing fits.
std::string lens_display_name(const std::string& lens_name,
                              const std::optional<std::string>& manufacturer,
                              const std::optional<std::string>& model, const std::string& focal_min,
                              const std::optional<std::string>& focal_max,
                              const std::string& aperture_max,
                              const std::optional<std::string>& aperture_min);

}  // namespace gl::models

template <>
struct gl::json::Record<gl::models::LensPreset> {
  using T = gl::models::LensPreset;
  static constexpr std::string_view kName = "LensPreset";
  static constexpr auto fields() {
    return std::make_tuple(
        field("id", &T::id), field("name", &T::name), field("lens_name", &T::lens_name),
        field("manufacturer", &T::manufacturer), field("model", &T::model),
        field("focal_min", &T::focal_min), field("focal_max", &T::focal_max),
        field("focal_length_35mm", &T::focal_length_35mm), field("aperture_max", &T::aperture_max),
        field("aperture_min", &T::aperture_min), field("lens_serial", &T::lens_serial),
        field("icon", &T::icon), field_with<gl::models::PresetTimeCodec>("created", &T::created),
        field_with<gl::models::PresetTimeCodec>("modified", &T::modified));
  }
};
