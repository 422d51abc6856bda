// Per-user folders: XDG variables with their defaults and the Downloads folder of user-dirs.
#include "platform/folders.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>
#include <string_view>

#include "support/temp_home.h"

namespace gl::platform {
namespace {

class FoldersTest : public ::testing::Test {
 protected:
  // Replaces the whole file at each call. The temporary stream is closed at the end of the
  // statement, so the text is on hand for the next read.
  void write_user_dirs(const std::string& text) {
    std::ofstream(env_.config() / "user-dirs.dirs") << text;
  }
  testing::TempHome env_;
};

TEST_F(FoldersTest, XdgVariablesOnlyCountWhenAbsolute) {
  struct Case {
    const char* variable;
    // A pointer to the function and not its result, because the variable has to be changed before
    // the folder is asked for.
    std::optional<std::filesystem::path> (*read)();
    const char* below_home;
  };
  const Case cases[] = {
      {"XDG_DATA_HOME", data_dir, ".local/share"},
      {"XDG_CACHE_HOME", cache_dir, ".cache"},
      {"XDG_CONFIG_HOME", config_dir, ".config"},
  };
  for (const auto& c : cases) {
    {
      // Held in its own block so that the variable is put back before the next value is tried.
      testing::ScopedEnv set(c.variable, "/srv/elsewhere");
      EXPECT_EQ(c.read(), std::filesystem::path("/srv/elsewhere")) << c.variable;
    }
    // Unset, empty and relative values all give the default below the home folder. A relative path
    // is dropped entirely, not resolved against the home or the current folder.
    for (const std::optional<std::string>& ignored :
         {std::optional<std::string>(), std::optional<std::string>(""),
          std::optional<std::string>("relative/dir")}) {
      testing::ScopedEnv set(c.variable, ignored);
      EXPECT_EQ(c.read(), env_.home() / c.below_home)
          << c.variable << "=" << ignored.value_or("(unset)");
    }
  }
  EXPECT_EQ(home_dir(), env_.home());
}

TEST_F(FoldersTest, DownloadsComeFromUserDirsWithHomeExpanded) {
  struct Case {
    const char* name;
    std::optional<std::string_view> user_dirs;  // none: no file
    std::filesystem::path expected;
  };
  using namespace std::string_view_literals;
  // Only a quoted value that is absolute or starts with $HOME counts; otherwise the answer is
  // Downloads in the home folder. A backslash keeps the quote after it in the name, and CRLF line
  // ends are accepted. The NUL cases need the sv suffix, since a view made from a plain literal
  // would end at the NUL.
  const Case cases[] = {
      {"no configuration", std::nullopt, env_.home() / "Downloads"},
      {"home-relative", "XDG_DOWNLOAD_DIR=\"$HOME/Téléchargements\"\n",
       env_.home() / "Téléchargements"},
      {"absolute", "# comment\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_DOWNLOAD_DIR=\"/data/dl\"\n",
       "/data/dl"},
      {"escaped quote and spaces", "XDG_DOWNLOAD_DIR=\"$HOME/My \\\"Files\\\"\"\n",
       env_.home() / "My \"Files\""},
      {"home itself", "XDG_DOWNLOAD_DIR=\"$HOME\"\n", env_.home()},
      {"relative value ignored", "XDG_DOWNLOAD_DIR=\"Downloads-here\"\n",
       env_.home() / "Downloads"},
      {"unquoted value ignored", "XDG_DOWNLOAD_DIR=$HOME/raw\n", env_.home() / "Downloads"},
      {"other key only", "XDG_MUSIC_DIR=\"$HOME/Music\"\n", env_.home() / "Downloads"},
      {"the last line wins",
       "XDG_DOWNLOAD_DIR=\"$HOME/first\"\r\nXDG_DOWNLOAD_DIR=\"$HOME/second\"\r\n",
       env_.home() / "second"},
      // A path with a NUL would reach the system cut short at it, naming another folder.
      {"a NUL in the value ignored", "XDG_DOWNLOAD_DIR=\"/srv/\0x\"\n"sv,
       env_.home() / "Downloads"},
      {"an escaped NUL ignored", "XDG_DOWNLOAD_DIR=\"$HOME/a\\\0b\"\n"sv,
       env_.home() / "Downloads"},
  };
  for (const auto& c : cases) {
    // Clears what the case before left behind, so that a case without a file really has none.
    // Removing a file that isn't there is no error.
    std::filesystem::remove(env_.config() / "user-dirs.dirs");
    if (c.user_dirs) write_user_dirs(std::string(*c.user_dirs));
    EXPECT_EQ(downloads_dir(), c.expected) << c.name;
  }
}

// The file is looked for in the folder that XDG_CONFIG_HOME names, but $HOME inside it still
// stands for the home folder and not for the place of the file.
TEST_F(FoldersTest, UserDirsIsReadFromTheConfigFolder) {
  const auto other = env_.root() / "other-config";
  std::filesystem::create_directories(other);
  std::ofstream(other / "user-dirs.dirs") << "XDG_DOWNLOAD_DIR=\"$HOME/From Other\"\n";
  testing::ScopedEnv config("XDG_CONFIG_HOME", other.string());
  EXPECT_EQ(downloads_dir(), env_.home() / "From Other");
}

TEST_F(FoldersTest, TempDirFollowsTmpdir) {
  EXPECT_EQ(temp_dir(), env_.tmp());
  testing::ScopedEnv unset("TMPDIR", std::nullopt);
  EXPECT_EQ(temp_dir(), std::filesystem::path("/tmp"));
}

TEST_F(FoldersTest, WithoutHomeTheAccountDatabaseAnswers) {
  testing::ScopedEnv unset("HOME", std::nullopt);
  auto home = home_dir();
  ASSERT_TRUE(home.has_value());
  EXPECT_TRUE(home->is_absolute());
  // The real home depends on the account running the test, so it is only required to be absolute
  // and different from the temporary one.
  EXPECT_NE(*home, env_.home());
}

TEST_F(FoldersTest, WithNoHomeAnywhereNoPerUserFolderIsKnown) {
  testing::ScopedEnv unset("HOME", std::nullopt);
  testing::ScopedEnv data("XDG_DATA_HOME", std::nullopt);
  testing::ScopedEnv cache("XDG_CACHE_HOME", std::nullopt);
  {
    // Takes away the last source of a home folder for this block only. HOME stays unset after it,
    // so the final check shows that the account database is what answers.
    testing::NoAccountHome no_home;
    EXPECT_FALSE(home_dir());
    EXPECT_FALSE(data_dir());
    EXPECT_FALSE(cache_dir());
    EXPECT_FALSE(downloads_dir());
    EXPECT_EQ(app_data_dir().error(), "Failed to get local data directory");
  }
  EXPECT_TRUE(home_dir()) << "the account database answers again";
}

}  // namespace
}  // namespace gl::platform
