// The three kinds of preset file and the name prefixes that tell them apart.
#pragma once

#include <string_view>

namespace gl::storage {

enum class PresetKind { kFilm, kLens, kCamera };

/// "film", "lens" or "camera": the first part of the kind's file names.
constexpr std::string_view kind_text(PresetKind kind) {
  switch (kind) {
    case PresetKind::kFilm:
      return "film";
    case PresetKind::kLens:
      return "lens";
    case PresetKind::kCamera:
      return "camera";
  }
  return {};
}

/// "film_", "lens_" or "camera_".
constexpr std::string_view kind_prefix(PresetKind kind) {
  switch (kind) {
    case PresetKind::kFilm:
      return "film_";
    case PresetKind::kLens:
      return "lens_";
    case PresetKind::kCamera:
      return "camera_";
  }
  return {};
}

inline constexpr std::string_view kPresetSuffix = ".txt";

}  // namespace gl::storage
