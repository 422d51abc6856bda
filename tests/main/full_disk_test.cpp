// A full disk, for real: the app data folder and a photo folder on a 2 MiB tmpfs. Every
// writer answers its error naming what failed, the earlier file stays whole and no partial
// or temporary file is left. Mounting needs root (CI runs as root); otherwise it is skipped.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "commands/command_table.h"
#include "commands/dng/synthetic_raw.h"
#include "main/register_commands.h"
#include "support/dispatch_harness.h"
#include "support/test_files.h"

namespace gl {
namespace {

namespace stdfs = std::filesystem;

class FullDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "mounting a 2 MiB tmpfs needs root";
    // Over the data folder, so the store and the log write on it too.
    const stdfs::path mount_point = backend_.home.data();
    stdfs::create_directories(mount_point);
    if (::mount("tmpfs", mount_point.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=2m") != 0) {
      GTEST_SKIP() << "could not mount a tmpfs: " << std::strerror(errno);
    }
    mounted_ = mount_point;
    stdfs::create_directories(backend_.home.app_data() / "presets");
    stdfs::create_directories(backend_.home.app_data() / "logs");
    register_all_commands(table_);
  }
  void TearDown() override {
    if (!mounted_.empty()) ::umount2(mounted_.c_str(), MNT_DETACH);
  }

  std::string run(const std::string& name, const std::string& args = "{}") {
    return testing::call(table_, backend_.app, name, args);
  }

  // Writes a filler file until the file system has no page left.
  void fill_up() {
    std::ofstream filler(mounted_ / "filler", std::ios::binary);
    const std::string block(4096, 'f');
    while (filler.write(block.data(), block.size())) {
    }
  }

  static std::string quoted(const stdfs::path& path) {
    return json::write_compact(json::Value(path.string()));
  }

  testing::Backend backend_;
  CommandTable table_;
  stdfs::path mounted_;
};

TEST_F(FullDisk, EarlierFilesStayWholeAndNoPartialFileIsLeft) {
  const stdfs::path roll = mounted_ / "roll";
  testing::write_file(roll / "frame.jpg", "the earlier copy");
  const stdfs::path source = backend_.home.home() / "scan.tif";
  testing::write_file(source, std::string(3 << 20, 's'));  // larger than the whole disk
  EXPECT_EQ(run("copy_file", R"({"source":)" + quoted(source) + R"(,"destination":)" +
                                 quoted(roll / "frame.jpg") + "}"),
            "error Failed to copy file: No space left on device (os error 28): " +
                (roll / "frame.jpg").string());
  EXPECT_EQ(testing::read_file(roll / "frame.jpg"), "the earlier copy");
  EXPECT_EQ(testing::names_in(roll), std::vector<std::string>{"frame.jpg"});

  // The store and the export, with room for the first files only.
  const std::string film = R"({"preset":{"id":"new","name":"Portra","manufacturer":"Kodak",)"
                           R"("film_name":"Portra","stock_type":null,"iso":"400",)"
                           R"("format":"135","icon":null,"created":"2026-01-01T00:00:00Z",)"
                           R"("modified":"2026-01-01T00:00:00Z"}})";
  ASSERT_TRUE(run("save_film_preset", film).starts_with("ok "));
  ASSERT_EQ(run("save_custom_config", R"({"config":"{\"mine\":true}"})"), "ok null");
  const stdfs::path exported = roll / "presets.txt";
  testing::write_file(exported, "the earlier export");
  testing::write_file(roll / "frame.dng", "the earlier conversion");
  const stdfs::path raw = backend_.home.home() / "frame.dng";
  testing::SyntheticRaw{}.write(raw);
  const stdfs::path presets = backend_.home.app_data() / "presets";
  const auto stored = testing::names_in(presets);
  const std::string stored_text = testing::read_file(presets / stored.front());
  fill_up();

  struct Case {
    const char* command;
    std::string args;
    std::string expected;
  };
  const std::string full = "No space left on device (os error 28): ";
  const Case cases[] = {
      {"export_all_presets", R"({"path":)" + quoted(exported) + "}",
       "error Failed to write backup file: " + full + exported.string()},
      {"save_film_preset", film, "error " + full + (presets / "film_Portra_2.txt").string()},
      {"convert_to_dng",
       R"({"inputPath":)" + quoted(raw) + R"(,"outputPath":)" + quoted(roll / "frame.dng") + "}",
       "error DNG conversion failed: Failed to write DNG: " + full + (roll / "frame.dng").string()},
      {"save_custom_config", R"({"config":"{\"new\":true}"})",
       "error Failed to write config file: " + full +
           (backend_.home.app_data() / "custom_config.json").string()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    EXPECT_EQ(run(c.command, c.args), c.expected);
  }
  EXPECT_TRUE(run("generate_debug_report", R"({"userDescription":"disk full"})")
                  .starts_with("error " + full));

  EXPECT_EQ(testing::read_file(exported), "the earlier export");
  EXPECT_EQ(testing::read_file(roll / "frame.dng"), "the earlier conversion");
  EXPECT_EQ(testing::names_in(roll),
            (std::vector<std::string>{"frame.dng", "frame.jpg", "presets.txt"}));
  EXPECT_EQ(testing::names_in(presets), stored);
  EXPECT_EQ(testing::read_file(presets / stored.front()), stored_text);
  EXPECT_EQ(testing::read_file(backend_.home.app_data() / "custom_config.json"), "{\"mine\":true}");
  const stdfs::path reports = backend_.home.app_data() / "debug_reports";
  if (stdfs::exists(reports)) {
    EXPECT_TRUE(testing::names_in(reports).empty());
  }
}

// A line that fits only in part: the part is cut off again and answered as a failure, so the
// next line that fits starts on a line of its own and nothing is glued together.
TEST_F(FullDisk, ADebugLineThatDoesNotFitIsCutOffWhole) {
  ASSERT_EQ(run("enable_debug_logging"), "ok null");
  const stdfs::path log = backend_.home.app_data() / "logs" / "debug.log";
  const std::string first = testing::read_file(log);
  fill_up();
  const std::string long_line(6000, 'x');  // more than the room left on the log's last page
  EXPECT_EQ(
      run("debug_log", R"({"message":")" + long_line + R"("})"),
      "error Failed to write debug log: No space left on device (os error 28): " + log.string());
  EXPECT_EQ(testing::read_file(log), first);
  ASSERT_EQ(run("debug_log", R"({"message":"short"})"), "ok null");
  const std::string now = testing::read_file(log);
  ASSERT_TRUE(now.starts_with(first));
  const std::string added = now.substr(first.size());
  EXPECT_TRUE(added.starts_with("[") && added.ends_with("] short\n")) << added;
  EXPECT_EQ(std::count(added.begin(), added.end(), '\n'), 1);
}

}  // namespace
}  // namespace gl
