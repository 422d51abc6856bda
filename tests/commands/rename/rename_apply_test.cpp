// Applying renames on real files: chains, existing targets, races and crafted names; no
// photo is ever lost, replaced or moved out of its folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "commands/rename/rename.h"
#include "commands/rename/rename_internal.h"
#include "core/files/fs.h"
#include "support/expect.h"
#include "support/move_calls.h"
#include "support/temp_home.h"

namespace gl::rename {
namespace {

namespace stdfs = std::filesystem;

class ApplyRename : public ::testing::Test {
 protected:
  testing::TempHome home;
  // The blank and the accented letters put such characters into the paths the tests build here. It
  // is made from home, so it must stand after it.
  stdfs::path roll = home.home() / "roll été";

  void SetUp() override { stdfs::create_directories(roll); }

  // Returns the full path, ready for a rename pair. EXPECT is used because ASSERT works only in
  // functions that return nothing.
  std::string photo(const std::string& name, const std::string& content) {
    stdfs::path path = roll / name;
    EXPECT_OK(fs::write_file(path, content));
    return path.string();
  }
  std::string at(const std::string& name) const { return (roll / name).string(); }
  // A file that cannot be read gives "<missing>", which no test writes as content, so a lost photo
  // fails the comparison instead of reading as empty.
  std::string content(const std::string& path) const {
    auto text = fs::read_file(path);
    return text ? *text : "<missing>";
  }
  // Counts entries of any sort, so links count too, even those that point to nothing.
  std::size_t files_in_roll() const {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& entry : stdfs::directory_iterator(roll)) ++n;
    return n;
  }
};

TEST_F(ApplyRename, EmptyListDoesNothing) { EXPECT_OK(apply_file_rename({})); }

TEST_F(ApplyRename, ChainSwapsTwoNames) {
  std::string a = photo("a.jpg", "A"), b = photo("b.jpg", "B");
  // Works because the pairs run in order: a moves to tmp and frees its name, b takes it, and tmp
  // takes the name b left. The second and third targets exist or are freed only through earlier
  // pairs.
  EXPECT_OK(apply_file_rename({{a, at("tmp.jpg")}, {b, a}, {at("tmp.jpg"), b}}));
  EXPECT_EQ(content(a), "B");
  EXPECT_EQ(content(b), "A");
  EXPECT_EQ(files_in_roll(), 2u);
}

// Each case lists the files that must remain, which shows whether the list was refused as a whole
// or stopped partway.
TEST_F(ApplyRename, FailuresStopTheListAndKeepEarlierRenames) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> pairs;  // names inside the roll
    std::string error;                                       // with {roll} for the folder
    std::vector<std::string> after;                          // files afterwards
  };
  const std::string r = roll.string();
  // Where "1.jpg" is in the last list, the first pair had been done and is kept: a missing source
  // or target folder is met only when its pair's turn comes, and later pairs are not tried. Where
  // a.jpg remains, nothing was renamed. The long name is 252 + 4 = 256 bytes, one over the limit.
  const Case cases[] = {
      // Refused before the first rename, whose target is still there (see below).
      {"existing target",
       {{"a.jpg", "1.jpg"}, {"b.jpg", "c.jpg"}, {"c.jpg", "3.jpg"}},
       "Destination file already exists: " + r + "/c.jpg",
       {"a.jpg", "b.jpg", "c.jpg"}},
      {"same file",
       {{"a.jpg", "a.jpg"}, {"b.jpg", "2.jpg"}},
       "Destination file already exists: " + r + "/a.jpg",
       {"a.jpg", "b.jpg", "c.jpg"}},
      // Refused before the first rename: the names alone decide these.
      {"two pairs with one target",
       {{"a.jpg", "x.jpg"}, {"b.jpg", "x.jpg"}},
       "Two photos would get the same new name " + r + "/x.jpg: " + r + "/a.jpg and " + r +
           "/b.jpg",
       {"a.jpg", "b.jpg", "c.jpg"}},
      {"one target by two spellings",
       {{"a.jpg", "1.jpg"}, {"b.jpg", "x.jpg"}, {"c.jpg", "./x.jpg"}},
       "Two photos would get the same new name " + r + "/./x.jpg: " + r + "/b.jpg and " + r +
           "/c.jpg",
       {"a.jpg", "b.jpg", "c.jpg"}},
      {"a name of dots after a good one",
       {{"a.jpg", "1.jpg"}, {"b.jpg", "..jpg"}},
       "The new name \"..jpg\" for " + r +
           "/b.jpg is only dots or blanks: add a tag or a text with a letter or digit to the "
           "pattern",
       {"a.jpg", "b.jpg", "c.jpg"}},
      {"a name of blanks",
       {{"a.jpg", " \u3000.jpg"}},
       "The new name \" \u3000.jpg\" for " + r +
           "/a.jpg is only dots or blanks: add a tag or a text with a letter or digit to the "
           "pattern",
       {"a.jpg", "b.jpg", "c.jpg"}},
      {"a name longer than the file system holds after a good one",
       {{"a.jpg", "1.jpg"}, {"b.jpg", std::string(252, 'n') + ".jpg"}},
       "The new name for " + r +
           "/b.jpg would be 256 bytes, more than the 255 a file name can hold: use fewer or "
           "shorter parts in the pattern",
       {"a.jpg", "b.jpg", "c.jpg"}},
      {"missing source",
       {{"a.jpg", "1.jpg"}, {"gone.jpg", "2.jpg"}, {"b.jpg", "3.jpg"}},
       "Source file does not exist: " + r + "/gone.jpg",
       {"1.jpg", "b.jpg", "c.jpg"}},
      {"folder that does not exist",
       {{"a.jpg", "1.jpg"}, {"b.jpg", "nowhere/2.jpg"}},
       "Failed to rename " + r + "/b.jpg: No such file or directory (os error 2)",
       {"1.jpg", "b.jpg", "c.jpg"}},
      {"crafted lens name climbing out",
       {{"a.jpg", "../../x.jpg"}},
       "Refusing to move " + r + "/a.jpg to another folder: " + r + "/../../x.jpg",
       {"a.jpg", "b.jpg", "c.jpg"}},
      {"into a sub-folder",
       {{"a.jpg", "sub/x.jpg"}},
       "Refusing to move " + r + "/a.jpg to another folder: " + r + "/sub/x.jpg",
       {"a.jpg", "b.jpg", "c.jpg", "sub"}},
      {"name that is a folder path",
       {{"a.jpg", "new/"}},
       "Invalid new file name: " + r + "/new/",
       {"a.jpg", "b.jpg", "c.jpg"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from a fresh folder, since some leave renamed files behind.
    stdfs::remove_all(roll);
    stdfs::create_directories(roll);
    photo("a.jpg", "A");
    photo("b.jpg", "B");
    photo("c.jpg", "C");
    if (std::string(c.what) == "into a sub-folder") stdfs::create_directories(roll / "sub");
    std::vector<RenamePreview> pairs;
    // Joining does not tidy the path, so "./x.jpg" stays "/./x.jpg", and the error shows the name
    // as it was given.
    for (const auto& [from, to] : c.pairs) pairs.push_back({at(from), at(to)});
    EXPECT_ERROR_TEXT(apply_file_rename(pairs), c.error);
    std::vector<std::string> after;
    for (const auto& entry : stdfs::directory_iterator(roll)) {
      after.push_back(entry.path().filename().string());
    }
    // A folder is listed in no defined order, so the names are sorted before they are compared.
    std::sort(after.begin(), after.end());
    EXPECT_EQ(after, c.after);
    EXPECT_FALSE(stdfs::exists(home.home() / "x.jpg"));
  }
}

TEST_F(ApplyRename, TheLongestNameAFileSystemHolds) {
  std::string a = photo("a.jpg", "A");
  // 251 + 4 = 255 bytes, exactly the limit; the case with one byte more is refused in the table
  // above.
  const std::string longest = std::string(251, 'n') + ".jpg";
  EXPECT_OK(apply_file_rename({{a, at(longest)}}));
  EXPECT_EQ(content(at(longest)), "A");
}

TEST_F(ApplyRename, OneTargetThroughALinkedFolder) {
  std::string a = photo("a.jpg", "A"), b = photo("b.jpg", "B");
  // The link gives the roll a second path. The two targets differ as text but are one file, so the
  // folders must be resolved before they are compared.
  stdfs::create_directory_symlink(roll, home.home() / "link");
  const std::string through_link = (home.home() / "link" / "x.jpg").string();
  EXPECT_ERROR_TEXT(
      apply_file_rename({{a, at("x.jpg")}, {b, through_link}}),
      "Two photos would get the same new name " + through_link + ": " + a + " and " + b);
  EXPECT_EQ(files_in_roll(), 2u);
}

TEST_F(ApplyRename, RelativeOldAndNewAgainstTheCurrentFolder) {
  photo("a.jpg", "A");
  stdfs::path previous = stdfs::current_path();
  stdfs::current_path(roll);
  auto renamed = apply_file_rename({{"a.jpg", "b.jpg"}});
  // Put back before the checks, because the current folder belongs to the whole process and later
  // tests would start in the wrong place.
  stdfs::current_path(previous);
  EXPECT_OK(renamed);
  EXPECT_EQ(content(at("b.jpg")), "A");
}

// The photo behind the link gets the new name, and the link itself stays. It then points to a name
// that is gone, so is_symlink, which does not follow it, is the right question.
TEST_F(ApplyRename, LinkRenamesItsTargetInTheSameFolder) {
  std::string target = photo("scan.jpg", "S");
  stdfs::create_symlink("scan.jpg", roll / "link.jpg");
  EXPECT_OK(apply_file_rename({{at("link.jpg"), at("001.jpg")}}));
  EXPECT_EQ(content(at("001.jpg")), "S");
  EXPECT_FALSE(stdfs::exists(target));
  EXPECT_TRUE(stdfs::is_symlink(roll / "link.jpg"));
}

TEST_F(ApplyRename, LinkToAPhotoElsewhereDoesNotMoveIt) {
  stdfs::create_directories(home.home() / "other");
  ASSERT_OK(fs::write_file(home.home() / "other" / "scan.jpg", "S"));
  stdfs::create_symlink(home.home() / "other" / "scan.jpg", roll / "link.jpg");
  // The folder that counts is the one the photo is really in. Renaming through this link would
  // take the scan out of "other", so it is refused although both given names are in the roll.
  EXPECT_ERROR_TEXT(apply_file_rename({{at("link.jpg"), at("001.jpg")}}),
                    "Refusing to move " + at("link.jpg") + " to another folder: " + at("001.jpg"));
  EXPECT_EQ(content((home.home() / "other" / "scan.jpg").string()), "S");
}

// With the system's no-replace rename and with the link and unlink of a file system without
// it: a name that something holds (a dangling link, which the check before the move cannot
// see) stays as it is, and a free one is taken.
TEST_F(ApplyRename, MoveNeverReplacesEitherWay) {
  std::string a = photo("a.jpg", "A");
  stdfs::create_symlink("nowhere.jpg", roll / "b.jpg");
  for (bool noreplace_rename : {true, false}) {
    SCOPED_TRACE(noreplace_rename);
    std::optional<testing::MoveCallsStandIn> without;
    if (!noreplace_rename) {
      without.emplace(fs::MoveCalls{testing::rename_noreplace_unsupported, {}});
    }
    EXPECT_ERROR_TEXT(apply_file_rename({{a, at("b.jpg")}}),
                      "Destination file already exists: " + at("b.jpg"));
    EXPECT_EQ(content(a), "A");
    // The link must still lead to the same missing name: a move that replaced it would put the
    // photo's content under b.jpg.
    EXPECT_EQ(stdfs::read_symlink(roll / "b.jpg"), "nowhere.jpg");
  }
  // Now the target is free, so the link-and-unlink way must succeed and leave one name for the
  // photo.
  testing::MoveCallsStandIn without(fs::MoveCalls{testing::rename_noreplace_unsupported, {}});
  EXPECT_OK(apply_file_rename({{a, at("c.jpg")}}));
  EXPECT_EQ(content(at("c.jpg")), "A");
  EXPECT_FALSE(stdfs::exists(a));
  // The two entries are c.jpg and the dangling b.jpg.
  EXPECT_EQ(files_in_roll(), 2u);
}

// The old name cannot go after the link: the photo keeps it, and only it.
TEST_F(ApplyRename, APhotoWhoseOldNameCannotGoKeepsItAlone) {
  std::string a = photo("a.jpg", "A");
  // With no no-replace rename the photo is first linked under its new name and then unlinked from
  // the old one. Here that unlink fails with EACCES, after the new name already exists.
  testing::MoveCallsStandIn stuck(
      fs::MoveCalls{testing::rename_noreplace_unsupported, testing::unlink_failing_for(a, EACCES)});
  EXPECT_ERROR_TEXT(apply_file_rename({{a, at("001.jpg")}}),
                    "Failed to rename " + a + ": Permission denied (os error 13)");
  EXPECT_EQ(content(a), "A");
  // The new link must have been taken away again, or the photo would stand in the folder under two
  // names.
  EXPECT_FALSE(stdfs::exists(at("001.jpg")));
  EXPECT_EQ(files_in_roll(), 1u);
}

// Both threads may find the target free before either has moved, so only a move that refuses to
// replace keeps the second from overwriting the first. Forty rounds give the timing a chance to
// vary.
TEST_F(ApplyRename, TwoAppliesRacingForOneTargetLoseNothing) {
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE(round);
    std::string a = photo("a.jpg", "A"), b = photo("b.jpg", "B");
    std::string target = at("001.jpg");
    // Both threads spin on this flag, so that they begin as close together as possible and not one
    // thread start apart.
    std::atomic<bool> go{false};
    Result<void> first = ok(), second = ok();
    std::thread t1([&] {
      while (!go) {
      }
      first = apply_file_rename({{a, target}});
    });
    std::thread t2([&] {
      while (!go) {
      }
      second = apply_file_rename({{b, target}});
    });
    go = true;
    t1.join();
    t2.join();
    // The two must differ: exactly one apply wins. The results are read only after both joins, so
    // no thread is still writing them.
    ASSERT_NE(first.ok(), second.ok());
    const Result<void>& loser = first.ok() ? second : first;
    EXPECT_EQ(loser.error(), "Destination file already exists: " + target);
    EXPECT_EQ(content(target), first.ok() ? "A" : "B");
    // The loser's photo must still be under its old name with its own content.
    EXPECT_EQ(content(first.ok() ? b : a), first.ok() ? "B" : "A");
    EXPECT_EQ(files_in_roll(), 2u);
    // The winner's 001.jpg would make both applies of the next round fail, so the folder is
    // emptied.
    stdfs::remove_all(roll);
    stdfs::create_directories(roll);
  }
}

// A list with a new name that is an existing file's, which no earlier pair renames away, is
// refused before any photo is renamed, wherever that pair stands in the list.
TEST_F(ApplyRename, AListThatMeetsAnExistingFileRenamesNothing) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> pairs;  // names inside the roll
    std::string taken;                                       // the new name refused
  };
  // Order decides: a name counts as free only if an earlier pair moves it away. In the swap, the
  // first pair wants "Кадр 02.jpg" while the second, which would free it, has not run, so the list
  // is refused.
  const Case cases[] = {
      {"collision first",
       {{"Кадр 01.jpg", "写真.jpg"}, {"Кадр 02.jpg", "1.jpg"}, {"Кадр 03.jpg", "2.jpg"}},
       "写真.jpg"},
      {"collision in the middle",
       {{"Кадр 01.jpg", "1.jpg"}, {"Кадр 02.jpg", "写真.jpg"}, {"Кадр 03.jpg", "2.jpg"}},
       "写真.jpg"},
      {"collision last",
       {{"Кадр 01.jpg", "1.jpg"}, {"Кадр 02.jpg", "2.jpg"}, {"Кадр 03.jpg", "写真.jpg"}},
       "写真.jpg"},
      {"a chain onto a name renamed only later",
       {{"Кадр 01.jpg", "Кадр 02.jpg"}, {"Кадр 02.jpg", "Кадр 03.jpg"}},
       "Кадр 02.jpg"},
      {"a chain after a good pair",
       {{"写真.jpg", "1.jpg"}, {"Кадр 01.jpg", "Кадр 02.jpg"}, {"Кадр 02.jpg", "2.jpg"}},
       "Кадр 02.jpg"},
      {"a swap", {{"Кадр 01.jpg", "Кадр 02.jpg"}, {"Кадр 02.jpg", "Кадр 01.jpg"}}, "Кадр 02.jpg"},
      {"a swap last",
       {{"写真.jpg", "1.jpg"}, {"Кадр 01.jpg", "Кадр 02.jpg"}, {"Кадр 02.jpg", "Кадр 01.jpg"}},
       "Кадр 02.jpg"},
      {"onto a photo the list leaves alone",
       {{"Кадр 01.jpg", "1.jpg"}, {"Кадр 02.jpg", "Кадр 03.jpg"}},
       "Кадр 03.jpg"},
  };
  const std::vector<std::string> before = {"Кадр 01.jpg", "Кадр 02.jpg", "Кадр 03.jpg", "写真.jpg"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    stdfs::remove_all(roll);
    stdfs::create_directories(roll);
    // Each file holds its own name, so a photo that ended up under another name shows at once.
    for (const std::string& name : before) photo(name, name);
    std::vector<RenamePreview> pairs;
    for (const auto& [from, to] : c.pairs) pairs.push_back({at(from), at(to)});
    EXPECT_ERROR_TEXT(apply_file_rename(pairs), "Destination file already exists: " + at(c.taken));
    for (const std::string& name : before) EXPECT_EQ(content(at(name)), name);
    EXPECT_EQ(files_in_roll(), before.size());
  }
}

// A name freed by an earlier pair of the list may be taken by a later one.
TEST_F(ApplyRename, AChainOntoANameRenamedEarlierGoesThrough) {
  photo("Кадр 01.jpg", "1");
  photo("Кадр 02.jpg", "2");
  // The same two names in the other order, with the second photo renamed first, are what the chain
  // cases above refuse.
  EXPECT_OK(apply_file_rename(
      {{at("Кадр 02.jpg"), at("写真.jpg")}, {at("Кадр 01.jpg"), at("Кадр 02.jpg")}}));
  EXPECT_EQ(content(at("写真.jpg")), "2");
  EXPECT_EQ(content(at("Кадр 02.jpg")), "1");
  EXPECT_EQ(files_in_roll(), 2u);
}

// A new name with a control character is refused naming the photo, before any photo is
// renamed.
TEST_F(ApplyRename, ANameWithAControlCharacterRenamesNothing) {
  struct Case {
    const char* what;
    std::string name;
    const char* character;
  };
  // U+0080 and U+009F are two bytes each in UTF-8, and the same byte values occur inside ordinary
  // letters: 写真 contains the bytes 86, 99, 9C and 9F. The check must therefore go by characters,
  // not bytes; the U+001B case would otherwise be at risk of naming the wrong one.
  const Case cases[] = {
      {"line break", "roll\nnine-001.jpg", "U+000A"},
      {"tab", "Кадр\t01.jpg", "U+0009"},
      {"C0", "\x1B写真.jpg", "U+001B"},
      {"DEL", "roll\x7F.jpg", "U+007F"},
      {"C1", "roll\u0080.jpg", "U+0080"},
      {"C1 last", "roll\u009F.jpg", "U+009F"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    stdfs::remove_all(roll);
    stdfs::create_directories(roll);
    const std::string first = photo("Кадр 01.jpg", "1");
    const std::string second = photo("写真.jpg", "2");
    // The bad name stands in the second pair behind a good one, so an untouched first photo proves
    // that the names are checked before the first move.
    EXPECT_ERROR_TEXT(apply_file_rename({{first, at("001.jpg")}, {second, at(c.name)}}),
                      "The new name for " + second + " would hold a control character (" +
                          c.character + "): take it out of the pattern");
    EXPECT_EQ(content(first), "1");
    EXPECT_EQ(content(second), "2");
    EXPECT_EQ(files_in_roll(), 2u);
  }
}

}  // namespace
}  // namespace gl::rename
