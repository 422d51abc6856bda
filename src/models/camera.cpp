// The camera preset's constructor and display name.
#include "models/camera.h"

#include <utility>

#include "models/uuid.h"

namespace gl::models {
namespace {

// Builds a new camera preset from the caller's texts, deriving its display name from manufacturer
// and model and falling back to this constant when both are empty.
constexpr const char* kUnnamedCamera = "Unnamed Camera";

}  // namespace

std::string camera_display_name(const std::string& manufacturer, const std::string& model) {
  if (!manufacturer.empty() && !model.empty()) return manufacturer + " " + model;
  if (!manufacturer.empty()) return manufacturer;
  if (!model.empty()) return model;
  return kUnnamedCamera;
}

CameraPreset CameraPreset::create(std::string manufacturer, std::string model, std::string serial,
                                  std::optional<std::string> film_format) {
  // One clock reading fills both times below, so a new preset has created exactly equal to
  // modified.
  const time::Timestamp stamp = time::now();
  CameraPreset preset;
  preset.id = random_uuid_v4();
  // Must come before the moves below, which leave manufacturer and model with unspecified
  // contents.
  preset.name = camera_display_name(manufacturer, model);
  preset.manufacturer = std::move(manufacturer);
  preset.model = std::move(model);
  preset.serial = std::move(serial);
  preset.film_format = std::move(film_format);
  preset.created = stamp;
  preset.modified = stamp;
  return preset;
}

}  // namespace gl::models
