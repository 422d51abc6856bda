// The film-stock preset's constructor and display name.
#include "models/film.h"

#include <utility>

#include "models/uuid.h"

namespace gl::models {

// Builds a new film preset whose name joins three parts with fixed blanks: "A", "" and "400" give
// "A  400" with two blanks, where the camera name would skip the empty part.
std::string film_display_name(const std::string& manufacturer, const std::string& film_name,
                              const std::string& iso) {
  return manufacturer + " " + film_name + " " + iso;
}

FilmPreset FilmPreset::create(std::string manufacturer, std::string film_name,
                              std::optional<std::string> film_stock_type, std::string iso,
                              std::string format) {
  // Read once, since two calls could give created and modified different values.
  const time::Timestamp stamp = time::now();
  FilmPreset preset;
  preset.id = random_uuid_v4();
  // The name needs all three texts intact, so it is made before they are moved from.
  preset.name = film_display_name(manufacturer, film_name, iso);
  preset.manufacturer = std::move(manufacturer);
  preset.film_name = std::move(film_name);
  preset.film_stock_type = std::move(film_stock_type);
  preset.iso = std::move(iso);
  preset.format = std::move(format);
  preset.created = stamp;
  preset.modified = stamp;
  return preset;
}

}  // namespace gl::models
