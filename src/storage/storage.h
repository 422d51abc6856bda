// The preset store: owner of the app data directory and its "presets" folder.
#pragma once

#include <filesystem>

#include "core/result.h"

namespace gl::storage {

class Storage {
 public:
  /// Finds the per-user data folder, joins "GrainLedger", creates it and "presets".
  /// Errors: "Failed to get local data directory" or the OS text of the folder creation.
  static Result<Storage> create();
  /// A store over an existing app data directory (tests and tools).
  explicit Storage(std::filesystem::path app_data_dir);

  const std::filesystem::path& app_data_dir() const { return app_data_dir_; }
  std::filesystem::path presets_dir() const { return app_data_dir_ / "presets"; }

 private:
  std::filesystem::path app_data_dir_;
};

}  // namespace gl::storage
