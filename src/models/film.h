// A film-stock preset: the record, its constructor and its JSON binding.
#pragma once

#include <optional>
#include <string>
#include <tuple>

#include "core/json/json_record.h"
#include "core/text/time.h"
#include "models/preset_time.h"

namespace gl::models {

struct FilmPreset {
  std::string id;
  std::string name;
  std::string manufacturer;
  std::string film_name;
  std::optional<std::string> film_stock_type;
  std::string iso;
  std::string format;
  std::optional<std::string> icon;
  time::Timestamp created;
  time::Timestamp modified;

  /// A new preset with a fresh UUID as id, the name "{manufacturer} {film_name} {iso}" (empty
  /// parts leave their blanks), no icon, and created = modified = now. Never fails.
  static FilmPreset create(std::string manufacturer, std::string film_name,
                           std::optional<std::string> film_stock_type, std::string iso,
                           std::string format);

  bool operator==(const FilmPreset&) const = default;
};

/// "{manufacturer} {film_name} {iso}", whether or not a part is empty.
std::string film_display_name(const std::string& manufacturer, const std::string& film_name,
                              const std::string& iso);

}  // namespace gl::models

template <>
struct gl::json::Record<gl::models::FilmPreset> {
  using T = gl::models::FilmPreset;
  static constexpr std::string_view kName = "FilmPreset";
  static constexpr auto fields() {
    return std::make_tuple(
        field("id", &T::id), field("name", &T::name), field("manufacturer", &T::manufacturer),
        field("film_name", &T::film_name), field("film_stock_type", &T::film_stock_type),
        field("iso", &T::iso), field("format", &T::format), field("icon", &T::icon),
        field_with<gl::models::PresetTimeCodec>("created", &T::created),
        field_with<gl::models::PresetTimeCodec>("modified", &T::modified));
  }
};
