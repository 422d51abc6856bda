// Opening the preset store: the app data directory and its "presets" folder.
#include "storage/storage.h"

#include "core/fs.h"
#include "platform/folders.h"

namespace gl::storage {

namespace {
constexpr const char* kNoDataDirText = "Failed to get local data directory";
}  // namespace

Result<Storage> Storage::create() {
  auto data = platform::data_dir();
  if (!data) return fail(kNoDataDirText);
  Storage store(*data / platform::kAppDataFolder);
  if (auto made = fs::create_dir_all(store.app_data_dir()); !made) return made.failure();
  if (auto made = fs::create_dir_all(store.presets_dir()); !made) return made.failure();
  return store;
}

Storage::Storage(std::filesystem::path app_data_dir) : app_data_dir_(std::move(app_data_dir)) {}

}  // namespace gl::storage
