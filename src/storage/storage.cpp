// Opening the preset store: the app data directory and its "presets" folder.
#include "storage/storage.h"

#include "core/files/fs.h"
#include "platform/folders.h"

namespace gl::storage {

Result<Storage> Storage::create() {
  auto app_data_dir = platform::app_data_dir();
  if (!app_data_dir) return app_data_dir.failure();
  Storage store(std::move(app_data_dir).value());
  if (auto made = fs::create_dir_all(store.app_data_dir()); !made) return made.failure();
  if (auto made = fs::create_dir_all(store.presets_dir()); !made) return made.failure();
  return store;
}

Storage::Storage(std::filesystem::path app_data_dir) : app_data_dir_(std::move(app_data_dir)) {}

}  // namespace gl::storage
