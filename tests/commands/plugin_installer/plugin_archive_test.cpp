// Unpacking crafted plug-in archives: only safe names inside the plug-in folder, never links,
// every compression method, and the caps.
#include "commands/plugin_installer/plugin_archive.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "commands/plugin_installer/zip_fixture.h"
#include "support/expect.h"
#include "support/temp_home.h"
#include "support/test_files.h"

namespace gl::plugin_installer {
namespace {

using gl::testing::read_file;

using testing::ZipEntry;
using testing::ZipMethod;

// Zip archives are built from entry lists, unpacked into a staging folder below a temporary root,
// and judged by what then lies on disk. The name rules are first tried alone through
// plugin_relative_name, then again through whole archives, where a bad name has to disappear
// without failing the rest. The fixture's unpack() writes the archive next to the tree, never
// inside it, so the staging folder holds unpacked entries only. Refusals are checked by their
// error text, since callers show it.
constexpr const char* kInfo = "return { VERSION = \"2.4.0\" }\n";

class PluginArchiveTest : public ::testing::Test {
 protected:
  // The target exists before any test runs, and staging is the only thing in Modules; the
  // traversal test counts on that.
  PluginArchiveTest() { std::filesystem::create_directories(out()); }
  std::filesystem::path out() const { return env_.root() / "Modules" / "staging"; }
  Result<void> unpack(const std::vector<ZipEntry>& entries, const UnpackLimits& limits = {}) {
    auto archive = env_.root() / "plugin.zip";
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the unpacker opens it.
    std::ofstream(archive, std::ios::binary) << testing::build_zip(entries);
    return unpack_plugin_archive(archive, out(), limits);
  }
  testing::TempHome env_;
};

TEST(PluginRelativeNameTest, KeepsOnlySafeNamesInsideThePluginFolder) {
  struct Case {
    const char* entry;
    // An empty string is not a skip: the entry is kept and stands for the plug-in folder itself.
    const char* kept;  // nullptr: skipped
  };
  // Names are judged by the path they walk, not only by where they end. "x/../y.lua" steps in and
  // back out, leaving "y.lua", while "lib/../.." climbs one level above the folder and is dropped.
  // The entry that leaves the folder and then names it again is dropped too. The prefix must match
  // a whole path component, so a folder name with an extra "X" does not count.
  const Case cases[] = {
      {"GrainLedger_LR_Plugin.lrdevplugin/", ""},
      {"GrainLedger_LR_Plugin.lrdevplugin/Info.lua", "Info.lua"},
      {"GrainLedger_LR_Plugin.lrdevplugin/lib/", "lib"},
      {"GrainLedger_LR_Plugin.lrdevplugin/lib/a b.lua", "lib/a b.lua"},
      {"GrainLedger_LR_Plugin.lrdevplugin/../evil.lua", nullptr},
      {"GrainLedger_LR_Plugin.lrdevplugin/lib/../../evil.lua", nullptr},
      {"GrainLedger_LR_Plugin.lrdevplugin/./Info.lua", "Info.lua"},
      {"GrainLedger_LR_Plugin.lrdevplugin//Info.lua", "Info.lua"},
      {"GrainLedger_LR_Plugin.lrdevplugin/x/../y.lua", "y.lua"},
      {"GrainLedger_LR_Plugin.lrdevplugin/lib/./x/../a.lua", "lib/a.lua"},
      {"GrainLedger_LR_Plugin.lrdevplugin/lib/..", ""},
      {"GrainLedger_LR_Plugin.lrdevplugin/lib/../..", nullptr},
      {"GrainLedger_LR_Plugin.lrdevplugin/x/../../GrainLedger_LR_Plugin.lrdevplugin/a", nullptr},
      {"GrainLedger_LR_Plugin.lrdevplugin/a\\..\\..\\x", nullptr},
      {"GrainLedger_LR_Plugin.lrdevpluginX/Info.lua", nullptr},
      {"../GrainLedger_LR_Plugin.lrdevplugin/Info.lua", nullptr},
      {"/GrainLedger_LR_Plugin.lrdevplugin/Info.lua", nullptr},
      {"Other.lrdevplugin/Info.lua", nullptr},
      {"Info.lua", nullptr},
      {"GrainLedger_LR_Plugin.lrdevplugin/a\nb", nullptr},
  };
  for (const auto& c : cases) {
    auto kept = plugin_relative_name(c.entry);
    if (c.kept) {
      // Must be an ASSERT: the next line dereferences the result.
      ASSERT_TRUE(kept) << c.entry;
      EXPECT_EQ(*kept, c.kept) << c.entry;
    } else {
      // The message is built only when the check fails, which is just when there is a value to
      // dereference.
      EXPECT_FALSE(kept) << c.entry << " -> " << *kept;
    }
  }
}

TEST_F(PluginArchiveTest, UnpacksEveryMethodWithExecutableFiles) {
  // A long run of one byte, with a different last letter for two of the files, so that contents
  // swapped between entries would show.
  const std::string big(100000, 'x');
  ASSERT_OK(unpack({
      {"GrainLedger_LR_Plugin.lrdevplugin/", ""},
      {"GrainLedger_LR_Plugin.lrdevplugin/Info.lua", kInfo, ZipMethod::kStored},
      {"GrainLedger_LR_Plugin.lrdevplugin/deflated.lua", big, ZipMethod::kDeflate},
      {"GrainLedger_LR_Plugin.lrdevplugin/sub/bzip2.lua", big + "b", ZipMethod::kBzip2},
      {"GrainLedger_LR_Plugin.lrdevplugin/sub/zstd.lua", big + "z", ZipMethod::kZstd},
      {"GrainLedger_LR_Plugin.lrdevplugin/empty/", "", ZipMethod::kStored, S_IFDIR | 0755},
  }));
  EXPECT_EQ(read_file(out() / "Info.lua"), kInfo);
  EXPECT_EQ(read_file(out() / "deflated.lua"), big);
  // No entry names "sub" itself, so the unpacker has to create missing parent folders.
  EXPECT_EQ(read_file(out() / "sub" / "bzip2.lua"), big + "b");
  EXPECT_EQ(read_file(out() / "sub" / "zstd.lua"), big + "z");
  EXPECT_TRUE(std::filesystem::is_directory(out() / "empty"));
  auto perms = std::filesystem::status(out() / "Info.lua").permissions();
  // The mask drops the set-id and sticky bits, leaving the nine rwx bits to compare.
  EXPECT_EQ(perms & std::filesystem::perms::all, static_cast<std::filesystem::perms>(0755));
}

TEST_F(PluginArchiveTest, SkipsTraversalAbsoluteOutsideAndLinkEntries) {
  auto modules = out().parent_path();
  // Unsafe entries are passed over and the call still succeeds, so the good entries among them
  // must arrive.
  ASSERT_OK(unpack({
      {"../escaped.lua", "x"},
      {"/tmp/absolute.lua", "x"},
      {"GrainLedger_LR_Plugin.lrdevplugin/../beside.lua", "x"},
      {"Beside.lua", "x"},
      {"GrainLedger_LR_Plugin.lrdevplugin/link", "/etc/passwd", ZipMethod::kStored, S_IFLNK | 0777},
      {"GrainLedger_LR_Plugin.lrdevplugin/Info.lua", kInfo},
      {"GrainLedger_LR_Plugin.lrdevplugin/lib/../Inside.lua", "inside"},
  }));
  EXPECT_EQ(read_file(out() / "Info.lua"), kInfo);
  EXPECT_EQ(read_file(out() / "Inside.lua"), "inside");
  // symlink_status looks at the link itself; a plain exists() would follow it and report on its
  // target.
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(out() / "link")));
  // The walk starts at the temporary root, so a file that climbed out of staging by a few levels
  // is still found.
  for (auto it = std::filesystem::recursive_directory_iterator(env_.root());
       it != std::filesystem::recursive_directory_iterator(); ++it) {
    auto name = it->path().filename().string();
    EXPECT_TRUE(name != "escaped.lua" && name != "beside.lua" && name != "Beside.lua")
        << it->path();
  }
  EXPECT_FALSE(std::filesystem::exists("/tmp/absolute.lua"));
  // Only staging may be in Modules.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(modules),
                          std::filesystem::directory_iterator()),
            1);
}

TEST_F(PluginArchiveTest, RefusesWhatIsNoArchiveOrTooBig) {
  auto archive = env_.root() / "plugin.zip";
  std::ofstream(archive, std::ios::binary) << "<html>Not Found</html>";
  auto refused = unpack_plugin_archive(archive, out());
  ASSERT_FALSE(refused.ok());
  // rfind with position 0 can match only at the start, so this is a prefix test that leaves the
  // rest of the text open.
  EXPECT_EQ(refused.error().rfind("Failed to read zip archive: ", 0), 0u) << refused.error();
  EXPECT_ERROR_TEXT(unpack_plugin_archive(env_.root() / "missing.zip", out()),
                    "Failed to open zip file: No such file or directory (os error 2)");

  // Three entries against a cap of two; the other limits keep their defaults.
  UnpackLimits few{.max_entries = 2};
  EXPECT_ERROR_TEXT(unpack({{"GrainLedger_LR_Plugin.lrdevplugin/a", "1"},
                            {"GrainLedger_LR_Plugin.lrdevplugin/b", "2"},
                            {"GrainLedger_LR_Plugin.lrdevplugin/c", "3"}},
                           few),
                    "Failed to read zip archive: the archive holds too many entries");
  // 5000 zero bytes deflate to far less than 1000, so the cap has to count unpacked bytes, not the
  // size of the archive.
  UnpackLimits small{.max_total_bytes = 1000};
  EXPECT_ERROR_TEXT(unpack({{"GrainLedger_LR_Plugin.lrdevplugin/bomb", std::string(5000, 0),
                             ZipMethod::kDeflate}},
                           small),
                    "Failed to extract file: the archive unpacks to more than the allowed size");
}

}  // namespace
}  // namespace gl::plugin_installer
