// The small vocabularies the sync fuzz targets choose from with the input's bytes: film presets
// that share keys and contents on purpose (three of one film and ISO under one key, a name
// whose trailing blanks the file trims), films whose content gives no key, document keys of
// this program, of another client and of an older form, and the payload of a content.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "commands/sync/sync_docs.h"
#include "core/json/json.h"
#include "models/film.h"

namespace gl::fuzz::sync_vocabulary {

inline models::FilmPreset film(const char* manufacturer, const char* film_name, const char* iso,
                               const char* format, const char* name) {
  models::FilmPreset preset =
      models::FilmPreset::create(manufacturer, film_name, std::nullopt, iso, format);
  preset.name = name;
  return preset;
}

/// Films with a key; the first three share one.
inline const std::vector<models::FilmPreset>& contents() {
  static const std::vector<models::FilmPreset> all = {
      film("Kodak", "Portra 400", "400", "35mm", "Kodak Portra 400"),
      film("Kodak", "Portra 400", "400", "35mm", "Kodak Portra 400 pushed to 800"),
      film("Kodak", "Portra 400", "400", "35mm", "Portra  "),
      film("Kodak", "Portra 400", "800", "35mm", "Kodak Portra 400"),
      film("Ilford", "HP5 Plus", "400", "120", "HP5"),
      film("Ilford", "HP5 Plus", "400", "120", "HP5 at 1600"),
  };
  return all;
}

/// Films whose maker and film name are empty or only blanks: no key.
inline const std::vector<models::FilmPreset>& keyless() {
  static const std::vector<models::FilmPreset> all = {
      film("", "", "400", "35mm", "Mystery roll"),
      film(" \t", "\u00a0\u3000", "400", "35mm", "Mystery roll"),
      film("\u3000", " ", "", "", "Blank"),
  };
  return all;
}

inline const std::vector<std::string>& keys() {
  static const std::vector<std::string> all = {
      "kodak|portra 400|400|35mm", "kodak|portra 400", "kodak|portra 400|800|35mm",
      "ilford|hp5 plus|400|120",   "film-1",           "film-2",
  };
  return all;
}

/// The payload of a content: this program's form, or another service's that leaves out the
/// members it holds no value for.
inline std::string payload_of(const models::FilmPreset& preset, bool other_form) {
  json::Value value = sync::strip_local_fields(json::to_value(preset));
  if (other_form) {
    value.erase("film_stock_type");
    value.erase("icon");
  }
  return sync::payload_text(value);
}

/// The input's bytes one at a time, 0 once they run out.
struct Bytes {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t at = 0;
  unsigned next() { return at < size ? data[at++] : 0; }
  unsigned below(std::size_t bound) { return next() % bound; }
};

}  // namespace gl::fuzz::sync_vocabulary
