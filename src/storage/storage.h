// The preset store: owner of the app data directory and its "presets" folder, with one text
// file per camera, lens and film-stock preset.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "models/camera.h"
#include "models/film.h"
#include "models/lens.h"
#include "storage/preset_kind.h"

namespace gl::storage {

/// The custom configuration's file name, in the app data directory.
inline constexpr std::string_view kCustomConfigFileName = "custom_config.json";

/// Holds only the app data directory; every load lists and reads the folder anew and every
/// save writes one file at once. Not safe without the shared store's mutex.
class Storage {
 public:
  /// Finds the per-user data folder, joins "GrainLedger", creates it and "presets".
  /// Errors: "Failed to get local data directory" or the OS text of the folder creation.
  static Result<Storage> create();
  /// A store over an existing app data directory (tests and tools).
  explicit Storage(std::filesystem::path app_data_dir);

  const std::filesystem::path& app_data_dir() const { return app_data_dir_; }
  std::filesystem::path presets_dir() const { return app_data_dir_ / "presets"; }
  std::filesystem::path custom_config_path() const { return app_data_dir_ / kCustomConfigFileName; }

  /// The presets of kind T, from the files named with its prefix ("film_*.txt", "lens_*.txt"
  /// or "camera_*.txt"), in the order the folder listing yields them, each with its file's
  /// full path as id. Never fails: a folder that cannot be listed gives an empty list, and a
  /// file that cannot be read as UTF-8 text is left out. Defined for the three preset types.
  template <class T>
  std::vector<T> load() const;

  /// The stored preset of kind T whose id is exactly `id`, as load gives it, read from that
  /// one file alone: none when `id` is not the id load gives a readable file of the kind.
  template <class T>
  std::optional<T> load_one(std::string_view id) const;

  /// Writes the preset's file and answers its full path (the stored preset's id from then on).
  /// The file is `<kind>_<slug>.txt`, or the first free `<kind>_<slug>_N.txt` (N from 2); a
  /// stored preset whose name still gives its file's name is rewritten in place, otherwise its
  /// old file is removed after the new one is written. Any other id, another kind's file
  /// included, is a new preset: nothing else is written or removed. The file is replaced
  /// atomically, and a new file never replaces one: when another process takes the chosen name
  /// first, the next free number is taken. Error: the OS text of the failed write (nothing is
  /// removed then).
  template <class T>
  Result<std::string> save(const T& preset) const;

  /// Saves each preset in list order; the first failure ends it and is returned (those
  /// before stay written). The answered paths are dropped.
  template <class T>
  Result<void> save_all(const std::vector<T>& presets) const;

  /// save_all of a list of each kind, the cameras first, then the films, then the lenses, with
  /// one flush to the disk for the three: the first failure ends it and is returned (the
  /// presets before it stay written).
  Result<void> save_all(const std::vector<models::CameraPreset>& cameras,
                        const std::vector<models::FilmPreset>& films,
                        const std::vector<models::LensPreset>& lenses) const;

  /// The stored file of `kind` that `id` names: `id` ends in ".txt", names an existing entry
  /// whose parent folder is the presets folder (compared component by component) and whose
  /// name starts with the kind's prefix. None for any other id.
  std::optional<std::filesystem::path> stored_preset_file(PresetKind kind,
                                                          std::string_view id) const;
  /// Whether `id` names an entry directly inside the presets folder, compared as
  /// stored_preset_file compares it; whether the entry exists is not asked.
  bool in_presets_folder(std::string_view id) const;

  /// The start-up tidying pass over the app data directory: silently removes the temporary
  /// files that writes of a process no longer running left in it or in "presets" (only names
  /// of fs::app_folder_temporary_owner's forms), removes the legacy camera list,
  /// copies the legacy custom configuration, renames preset files with spaces in their names
  /// and rewrites old icon lines. Answers one note per change in the order made (none on a
  /// tidy directory), or the OS text of the first failed change (earlier changes stay).
  Result<std::vector<std::string>> migrate_presets() const;

 private:
  std::filesystem::path app_data_dir_;
};

}  // namespace gl::storage
