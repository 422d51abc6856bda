// The three kinds of preset: one traits record per kind, with the words each kind goes by in
// file names, backups and sync, and the walks over every kind that the generic code uses.
#pragma once

#include <optional>
#include <string_view>

#include "core/result.h"
#include "models/camera.h"
#include "models/film.h"
#include "models/lens.h"

namespace gl::storage {

enum class PresetKind { kFilm, kLens, kCamera };

/// The traits record of a preset type, one specialisation per kind.
template <class T>
struct PresetTraits;

template <>
struct PresetTraits<models::FilmPreset> {
  static constexpr PresetKind kKind = PresetKind::kFilm;
  /// The first part of the kind's file names, and the kind's name in backups.
  static constexpr std::string_view kText = "film";
  static constexpr std::string_view kPrefix = "film_";
  /// The kind's collection in sync and its list in backups.
  static constexpr std::string_view kPlural = "films";
  /// The kind's name in the plain-text backup's blocks and section line.
  static constexpr std::string_view kLabel = "Film";
  static constexpr std::string_view kSection = "=== FILM PRESETS ===";
};

template <>
struct PresetTraits<models::LensPreset> {
  static constexpr PresetKind kKind = PresetKind::kLens;
  static constexpr std::string_view kText = "lens";
  static constexpr std::string_view kPrefix = "lens_";
  static constexpr std::string_view kPlural = "lenses";
  static constexpr std::string_view kLabel = "Lens";
  static constexpr std::string_view kSection = "=== LENS PRESETS ===";
};

template <>
struct PresetTraits<models::CameraPreset> {
  static constexpr PresetKind kKind = PresetKind::kCamera;
  static constexpr std::string_view kText = "camera";
  static constexpr std::string_view kPrefix = "camera_";
  static constexpr std::string_view kPlural = "cameras";
  static constexpr std::string_view kLabel = "Camera";
  static constexpr std::string_view kSection = "=== CAMERA PRESETS ===";
};

// A kind's file prefix is its text and "_".
template <class T>
constexpr bool prefix_is_text_and_underscore() {
  using Traits = PresetTraits<T>;
  return Traits::kPrefix.size() == Traits::kText.size() + 1 &&
         Traits::kPrefix.starts_with(Traits::kText) && Traits::kPrefix.ends_with('_');
}
static_assert(prefix_is_text_and_underscore<models::FilmPreset>() &&
              prefix_is_text_and_underscore<models::LensPreset>() &&
              prefix_is_text_and_underscore<models::CameraPreset>());

/// A preset type as a value, for the walks below: `[](auto kind) { using T = typename
/// decltype(kind)::type; … }`.
template <class T>
struct KindTag {
  using type = T;
  using Traits = PresetTraits<T>;
};

/// Calls `f` with the tag of each kind in the order backups, sync and the plain-text backup
/// list them: cameras, films, lenses.
template <class F>
constexpr void for_each_kind(F&& f) {
  f(KindTag<models::CameraPreset>{});
  f(KindTag<models::FilmPreset>{});
  f(KindTag<models::LensPreset>{});
}

/// for_each_kind for steps that may fail: stops at the first failure `f` answers and answers
/// it (the kinds before it stay done).
template <class F>
Result<void> try_each_kind(F&& f) {
  Result<void> done = ok();
  for_each_kind([&](auto tag) {
    if (done) done = f(tag);
  });
  return done;
}

/// Calls `f` with the tag of `kind` and answers what it answers.
template <class F>
constexpr decltype(auto) visit_kind(PresetKind kind, F&& f) {
  switch (kind) {
    case PresetKind::kFilm:
      return f(KindTag<models::FilmPreset>{});
    case PresetKind::kLens:
      return f(KindTag<models::LensPreset>{});
    case PresetKind::kCamera:
      break;
  }
  return f(KindTag<models::CameraPreset>{});
}

/// Of three things given in camera, film, lens order, the one of kind T (the member of a
/// record with one field per kind, say); they may be of three types.
template <class T, class Camera, class Film, class Lens>
constexpr auto pick(Camera camera, Film film, Lens lens) {
  if constexpr (PresetTraits<T>::kKind == PresetKind::kFilm) {
    return film;
  } else if constexpr (PresetTraits<T>::kKind == PresetKind::kLens) {
    return lens;
  } else {
    return camera;
  }
}

/// "film_", "lens_" or "camera_".
constexpr std::string_view kind_prefix(PresetKind kind) {
  return visit_kind(kind, [](auto tag) { return decltype(tag)::Traits::kPrefix; });
}

inline constexpr std::string_view kPresetSuffix = ".txt";

/// The kind whose prefix `file_name` starts with; none for any other name.
constexpr std::optional<PresetKind> kind_of_file_name(std::string_view file_name) {
  std::optional<PresetKind> kind;
  for_each_kind([&](auto tag) {
    using Traits = typename decltype(tag)::Traits;
    if (file_name.starts_with(Traits::kPrefix)) kind = Traits::kKind;
  });
  return kind;
}

}  // namespace gl::storage
