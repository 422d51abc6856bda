// Opening the preset store: the app data directory and its "presets" folder.
#include <gtest/gtest.h>

#include <fstream>

#include "platform/folders.h"
#include "storage/storage.h"
#include "support/temp_home.h"

namespace gl::storage {
namespace {

// Opens the store in a fresh temporary home and checks the folders it makes and the error texts it
// gives. Storage::create needs a per-user data folder, then makes the app directory and "presets"
// inside it, accepting both if they already exist. The failure tests block one of these steps
// each.
TEST(StorageOpenTest, MakesTheAppDataDirectoryAndPresets) {
  testing::TempHome home;
  auto store = Storage::create();
  ASSERT_TRUE(store.ok()) << store.error();
  EXPECT_EQ(store->app_data_dir(), home.app_data());
  EXPECT_EQ(store->presets_dir(), home.app_data() / "presets");
  EXPECT_TRUE(std::filesystem::is_directory(home.app_data() / "presets"));
  EXPECT_TRUE(Storage::create().ok()) << "opening again finds everything in place";
}

TEST(StorageOpenTest, FailsWithTheSystemText) {
  struct Case {
    const char* in_the_way;  // a file placed at this path below the data folder
    const char* error;
  };
  const Case cases[] = {
      {"GrainLedger", "File exists (os error 17)"},
      {"GrainLedger/presets", "File exists (os error 17)"},
  };
  for (const auto& c : cases) {
    testing::TempHome home;
    // Makes only the parent, so that the blocking file can take the last name itself. For
    // "GrainLedger/presets" the app directory is therefore already there and the failure comes
    // from the inner folder.
    std::filesystem::create_directories((home.data() / c.in_the_way).parent_path());
    std::ofstream(home.data() / c.in_the_way) << "x";
    auto store = Storage::create();
    ASSERT_FALSE(store.ok()) << c.in_the_way;
    EXPECT_EQ(store.error(), c.error) << c.in_the_way;
  }
}

TEST(StorageOpenTest, FailsWithoutAPerUserDataFolder) {
  testing::TempHome home;
  home.set("XDG_DATA_HOME", std::nullopt);
  home.set("HOME", std::nullopt);
  testing::NoAccountHome no_home;
  // Confirms that no data folder can be found, so the error below has this cause.
  ASSERT_FALSE(platform::data_dir());
  EXPECT_EQ(Storage::create().error(), "Failed to get local data directory");
}

}  // namespace
}  // namespace gl::storage
