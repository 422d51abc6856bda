// Resolving photo paths and the camera-raw test of the tag writer and the eraser.
#include "commands/metadata/photo_path.h"

#include <algorithm>
#include <string_view>
#include <system_error>

#include "core/text/text.h"
#include "models/photo_formats.h"

namespace gl::metadata {

std::filesystem::path absolute_photo_path(const std::string& page_path) {
  std::filesystem::path path(page_path);
  if (!path.is_absolute()) {
    std::error_code error;
    auto current = std::filesystem::current_path(error);
    path = (error ? std::filesystem::path(".") : current) / path;
  }
  return path;
}

std::filesystem::path resolve_photo_path(const std::string& page_path) {
  const std::filesystem::path path = absolute_photo_path(page_path);
  std::error_code error;
  auto canonical = std::filesystem::canonical(path, error);
  return error ? path : canonical;
}

bool is_camera_raw(const std::filesystem::path& path) {
  const std::string name = path.filename().string();
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return false;
  const std::string_view extension = std::string_view(name).substr(dot + 1);
  if (!text::is_valid_utf8(extension)) return false;
  // The full Unicode mapping: only ASCII letters and the Kelvin sign lower into the ASCII list.
  const std::string lowered = text::lower_case(extension);
  const auto raw = models::camera_raw_extensions();
  return std::find(raw.begin(), raw.end(), lowered) != raw.end();
}

}  // namespace gl::metadata
