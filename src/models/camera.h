// A camera preset: the record, its constructor and its JSON binding.
#pragma once

#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "core/json/json_record.h"
#include "core/text/time.h"
#include "models/preset_time.h"

namespace gl::models {

struct CameraPreset {
  std::string id;
  std::string name;
  std::string manufacturer;
  std::string model;
  std::string serial;
  std::optional<std::string> film_format;
  std::optional<std::vector<std::string>> supported_frame_sizes;
  bool interchangeable_backs = false;
  time::Timestamp created;
  time::Timestamp modified;

  /// A new preset with a fresh UUID as id, named by camera_display_name, no frame sizes, no
  /// interchangeable backs, and created = modified = now. Never fails.
  static CameraPreset create(std::string manufacturer, std::string model, std::string serial,
                             std::optional<std::string> film_format);

  bool operator==(const CameraPreset&) const = default;
};

/// "{manufacturer} {model}" when both are non-empty, the non-empty one alone, else
/// "Unnamed Camera".
std::string camera_display_name(const std::string& manufacturer, const std::string& model);

}  // namespace gl::models

template <>
struct gl::json::Record<gl::models::CameraPreset> {
  using T = gl::models::CameraPreset;
  static constexpr std::string_view kName = "CameraPreset";
  static constexpr auto fields() {
    return std::make_tuple(field("id", &T::id), field("name", &T::name),
                           field("manufacturer", &T::manufacturer), field("model", &T::model),
                           field("serial", &T::serial), field("film_format", &T::film_format),
                           field("supported_frame_sizes", &T::supported_frame_sizes),
                           field_or("interchangeable_backs", &T::interchangeable_backs, false),
                           field_with<gl::models::PresetTimeCodec>("created", &T::created),
                           field_with<gl::models::PresetTimeCodec>("modified", &T::modified));
  }
};
