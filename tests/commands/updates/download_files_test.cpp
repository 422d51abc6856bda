// Safe download names, file digests and the Downloads folder check behind open and reveal.
#include "commands/updates/download_files.h"

#include <gtest/gtest.h>

#include <fstream>

#include "commands/updates/updates.h"
#include "core/sha256.h"
#include "support/dispatch_harness.h"
#include "support/expect.h"
#include "support/recording_fake.h"
#include "support/temp_home.h"

namespace gl::updates {
namespace {

// Exercises three layers in turn: the mapping from a proposed name to one that can be saved, the
// hex digest of a file on disk, and the resolving of a path against the Downloads folder. The
// first two call plain functions; the folder tests share a fixture whose temporary home holds
// Downloads, a sibling whose name merely starts the same, and an unrelated folder. The last test
// goes through the command table, so it sees the error strings a caller gets. NameCase serves two
// tables: in the folder test its second field is the expected error, and an empty one means the
// path passes.
struct NameCase {
  const char* given;
  const char* saved;
};

// Separators become "_" first and leading dots are dropped afterwards: "../../x.pkg" turns into
// ".._.._x.pkg" and then "_.._x.pkg". The fallback name is used when nothing is left, as for
// "..."; "///" still leaves three underscores and so keeps them.
TEST(SafeFilenameTest, KeepsLettersDigitsAndAFewMarks) {
  const NameCase cases[] = {
      {"Update 2.0.dmg", "Update 2.0.dmg"},
      {"../../x.pkg", "_.._x.pkg"},
      {"...hidden", "hidden"},
      {"a?b=c", "a_b_c"},
      {"///", "___"},
      {"...", "GrainLedger-update"},
      {"", "GrainLedger-update"},
      {"..dmg", "dmg"},
      {"  . x_.", " x_."},  // dots go after the trim, so the inner space stays
      {"C:\\temp\\a.zip", "C__temp_a.zip"},
      {"Caf\xC3\xA9 \xE0\xA5\xA9.dmg", "Caf\xC3\xA9 \xE0\xA5\xA9.dmg"},  // é and Devanagari 3
      {"\xE6\x97\xA5\xE6\x9C\xAC.pkg", "\xE6\x97\xA5\xE6\x9C\xAC.pkg"},
      {"a\xC2\xA0"
       "b",
       "a_b"},  // a no-break space is no plain space
      {"a\xFF"
       "b",
       "a_b"},  // a byte that is no character
      {"x.zip?token=1", "x.zip_token_1"},
      // Numbers that are not digits, and the vowel signs of a script, are kept too.
      {"m\xC2\xB2 \xC2\xBD \xE2\x85\xA2.pkg", "m\xC2\xB2 \xC2\xBD \xE2\x85\xA2.pkg"},  // ² ½ Ⅲ
      {"\xE0\xA4\xB9\xE0\xA4\xBF\xE0\xA4\xA8\xE0\xA5\x8D\xE0\xA4\xA6\xE0\xA5\x80.dmg",
       "\xE0\xA4\xB9\xE0\xA4\xBF\xE0\xA4\xA8_\xE0\xA4\xA6\xE0\xA5\x80.dmg"},  // हिन्दी: the virama
                                                                              // is no letter
      {"a\xE2\x82\xAC\xE2\x80\x94"
       "b",
       "a__b"},  // € and — are neither
  };
  for (const auto& c : cases) EXPECT_EQ(safe_filename(c.given), c.saved) << c.given;
}

// A name longer than a file name may be (255 bytes) is cut to fit, at a character boundary,
// before its extension; what follows a last "." only counts as one when it is short.
TEST(SafeFilenameTest, CutsANameToWhatAFileSystemHolds) {
  const std::string x300(300, 'x');
  // 600 bytes go in, but each three-byte character becomes a single "_", so the result has 200
  // bytes and is not cut. This shows that the limit applies to the mapped name, not to the given
  // one.
  const std::string e200 = [] {
    std::string out;
    for (int i = 0; i < 200; ++i) out += "\xE2\x82\xAC";  // € is no letter: "_" each
    return out;
  }();
  const std::string kana = [] {
    std::string out;
    for (int i = 0; i < 100; ++i) out += "\xE3\x81\x82";  // あ, three bytes
    return out;
  }();
  struct Case {
    const char* name;
    std::string given;
    std::string saved;
  };
  // With a four-byte extension, 251 bytes remain for the stem. Three-byte characters fill 249 of
  // them (83 characters), because an 84th would need 252. The 300-byte tail after "a." is too long
  // to be an extension, so that name is simply cut at 255: two bytes and 253 of the tail.
  const Case cases[] = {
      {"the limit itself", std::string(251, 'a') + ".pkg", std::string(251, 'a') + ".pkg"},
      {"no extension", x300, std::string(255, 'x')},
      {"an extension kept", x300 + ".dmg", std::string(251, 'x') + ".dmg"},
      {"characters of three bytes", kana + ".dmg", kana.substr(0, 249) + ".dmg"},
      {"a long tail after the last dot", "a." + x300, "a." + std::string(253, 'x')},
      {"mapped characters", e200, std::string(200, '_')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(safe_filename(c.given), c.saved);
  }
}

TEST(Sha256OfFileTest, DigestsWholeFilesInBlocks) {
  testing::TempHome env;
  auto path = env.home() / "f.bin";
  // The stream is a temporary, so it is flushed and closed at the end of this statement, before
  // the digest reads the file.
  std::ofstream(path, std::ios::binary) << "abc";
  EXPECT_EQ(*sha256_of_file(path),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // Opening for output truncates, so the file now holds these bytes alone and not "abc" in front
  // of them.
  std::ofstream(path, std::ios::binary) << std::string(200000, 'a');  // several blocks
  EXPECT_EQ(*sha256_of_file(path), sha256::hex_of(std::string(200000, 'a')));
  EXPECT_ERROR_TEXT(sha256_of_file(env.home() / "missing"),
                    "No such file or directory (os error 2)");
}

class DownloadsFolderTest : public ::testing::Test {
 protected:
  // "Downloads-old" is there to catch a check that compares path text by prefix: its path begins
  // with the text of the Downloads path without lying inside that folder.
  DownloadsFolderTest() {
    std::filesystem::create_directories(downloads());
    std::filesystem::create_directories(backend_.home.home() / "Downloads-old");
    std::filesystem::create_directories(backend_.home.home() / "elsewhere");
    touch(downloads() / "GrainLedger 0.2.0.dmg");
    touch(backend_.home.home() / "Downloads-old" / "x.dmg");
    touch(backend_.home.home() / "elsewhere" / "x.dmg");
    updates::register_updates_commands(table_);
  }
  static void touch(const std::filesystem::path& path) { std::ofstream(path) << "x"; }
  std::filesystem::path downloads() const { return backend_.home.home() / "Downloads"; }
  // The path is put into a JSON value and written out by the serialiser, so spaces or quotes in it
  // need no escaping here. The result is "ok " or "error " followed by the outcome.
  std::string run(const std::string& name, const std::string& path) {
    json::Value args = {{"path", path}};
    return testing::call(table_, backend_.app, name, json::write_compact(args));
  }

  testing::Backend backend_;
  CommandTable table_;
};

TEST_F(DownloadsFolderTest, OnlyWhatLiesInsideDownloadsPasses) {
  auto root = backend_.home.home();
  std::filesystem::create_directories(downloads() / "sub");
  touch(downloads() / "sub" / "deep.pkg");
  // The two links are mirror images: this one lies inside and leads out, the next lies outside and
  // leads in. Together they show that the target decides, not where the link is.
  std::filesystem::create_symlink(root / "elsewhere" / "x.dmg", downloads() / "link.dmg");
  std::filesystem::create_symlink(downloads() / "GrainLedger 0.2.0.dmg", root / "in.dmg");
  const std::string outside = "Refusing to open a file outside the Downloads folder";
  const NameCase cases[] = {
      {"Downloads/GrainLedger 0.2.0.dmg", ""},
      {"Downloads/sub/deep.pkg", ""},
      {"Downloads/sub/../GrainLedger 0.2.0.dmg", ""},
      {"in.dmg", ""},  // a link from outside to a file inside: its target counts
      {"Downloads", ""},
      {"Downloads/link.dmg", "Refusing to open a file outside the Downloads folder"},
      {"Downloads-old/x.dmg", "Refusing to open a file outside the Downloads folder"},
      {"Downloads/../elsewhere/x.dmg", "Refusing to open a file outside the Downloads folder"},
      {"elsewhere/x.dmg", "Refusing to open a file outside the Downloads folder"},
  };
  for (const auto& c : cases) {
    // Joining paths does not resolve "..", so the check receives the dots as written and must
    // resolve them itself.
    std::string path = (root / c.given).string();
    auto checked = ensure_in_downloads(path);
    if (*c.saved) {
      EXPECT_ERROR_TEXT(checked, c.saved) << c.given;
    } else {
      ASSERT_TRUE(checked.ok()) << c.given << ": " << checked.error();
      // What comes back is the resolved path, not the given one: "in.dmg" yields the file in
      // Downloads that it links to.
      EXPECT_EQ(*checked, std::filesystem::canonical(path));
    }
  }
  // A missing file is reported as such, with the path exactly as given, and not as lying outside
  // the folder.
  EXPECT_ERROR_TEXT(ensure_in_downloads("Downloads/nothing.dmg"),
                    "File not found: Downloads/nothing.dmg");
  EXPECT_ERROR_TEXT(ensure_in_downloads(""), "File not found: ");
}

TEST_F(DownloadsFolderTest, TheConfiguredDownloadFolderIsUsed) {
  auto config = backend_.home.config();
  std::filesystem::create_directories(config);
  // The configured folder replaces the default instead of joining it: a file in "elsewhere" now
  // passes, while one in "Downloads" is refused.
  std::ofstream(config / "user-dirs.dirs") << "XDG_DOWNLOAD_DIR=\"$HOME/elsewhere\"\n";
  EXPECT_TRUE(ensure_in_downloads((backend_.home.home() / "elsewhere" / "x.dmg").string()).ok());
  EXPECT_FALSE(ensure_in_downloads((downloads() / "GrainLedger 0.2.0.dmg").string()).ok());
}

TEST_F(DownloadsFolderTest, OpenAndRevealHandTheFileToTheDesktop) {
  auto bin = backend_.home.home() / "bin";
  testing::RecordingFake opener(bin, "xdg-open");
  testing::PathPrepend path(bin);
  auto file = downloads() / "GrainLedger 0.2.0.dmg";
  EXPECT_EQ(run("open_update_file", file.string()), "ok null");
  EXPECT_EQ(run("open_update_file", (backend_.home.home() / "elsewhere/x.dmg").string()),
            "error Refusing to open a file outside the Downloads folder");
  EXPECT_EQ(run("reveal_update_file", (downloads() / "gone.dmg").string()),
            "error File not found: " + (downloads() / "gone.dmg").string());
  // The opener runs as its own process, so its record is awaited. The first run must carry the
  // accepted file, since the other two calls ended in an error.
  const auto runs = opener.wait_for_runs(1);
  ASSERT_FALSE(runs.empty());
  EXPECT_EQ(runs[0].args.at(0), file.string());
}

}  // namespace
}  // namespace gl::updates
