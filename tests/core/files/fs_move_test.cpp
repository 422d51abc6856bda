// Moving a file to a name only where nothing is, with the system's no-replace rename and with
// the link and unlink of a file system that lacks it: nothing is ever replaced, and a file
// ends under exactly one of its two names.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/files/fs.h"
#include "support/expect.h"
#include "support/move_calls.h"
#include "support/temp_home.h"
#include "support/test_files.h"

namespace gl::fs {
namespace {

namespace stdfs = std::filesystem;

class MoveWithoutReplacingTest : public ::testing::Test {
 protected:
  void SetUp() override { stdfs::create_directories(roll_); }
  testing::TempHome home_;
  stdfs::path roll_ = home_.home() / "Плёнка 胶卷";
};

TEST_F(MoveWithoutReplacingTest, TakesOnlyAFreeNameWithOrWithoutTheNoReplaceRename) {
  struct Case {
    const char* what;
    void (*put)(const stdfs::path& to, const stdfs::path& elsewhere);  // what is at `to`
    bool free;
  };
  const Case cases[] = {
      {"nothing there", [](const stdfs::path&, const stdfs::path&) {}, true},
      {"a file", [](const stdfs::path& to, const stdfs::path&) { testing::write_file(to, "mine"); },
       false},
      {"a link to a file",
       [](const stdfs::path& to, const stdfs::path& elsewhere) {
         stdfs::create_symlink(elsewhere, to);
       },
       false},
      {"a dangling link",
       [](const stdfs::path& to, const stdfs::path&) {
         stdfs::create_symlink("/nonexistent/zdjęcie.jpg", to);
       },
       false},
      {"an empty folder",
       [](const stdfs::path& to, const stdfs::path&) { stdfs::create_directory(to); }, false},
  };
  const stdfs::path elsewhere = home_.home() / "thesis.txt";
  for (const bool noreplace_rename : {true, false}) {
    std::optional<testing::MoveCallsStandIn> without;
    if (!noreplace_rename) without.emplace(MoveCalls{testing::rename_noreplace_unsupported, {}});
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (noreplace_rename ? "" : ", with a link and an unlink"));
      stdfs::remove_all(roll_);
      stdfs::create_directories(roll_);
      testing::write_file(elsewhere, "thesis");
      const stdfs::path from = roll_ / "кадр 01.jpg";
      const stdfs::path to = roll_ / "フレーム 01.jpg";
      testing::write_file(from, "scan");
      c.put(to, elsewhere);
      const auto before = stdfs::symlink_status(to).type();

      auto moved = move_without_replacing(from, to);
      if (c.free) {
        ASSERT_OK(moved);
        EXPECT_EQ(testing::read_file(to), "scan");
        EXPECT_EQ(testing::names_in(roll_), std::vector<std::string>{to.filename().string()});
      } else {
        ASSERT_ERROR_TEXT(moved, "File exists (os error 17)");
        EXPECT_EQ(moved.failure().error, EEXIST);
        EXPECT_EQ(testing::read_file(from), "scan");
        EXPECT_EQ(stdfs::symlink_status(to).type(), before);
        if (before == stdfs::file_type::regular) {
          EXPECT_EQ(testing::read_file(to), "mine");
        }
        EXPECT_EQ(testing::names_in(roll_).size(), 2u);
      }
      EXPECT_EQ(testing::read_file(elsewhere), "thesis");
    }
  }
}

// After the link, the old name cannot go: the file keeps the one name it had, and the move
// fails with the unlink's text. Only a file that someone took away from its old name meanwhile
// keeps the new one, its last.
TEST_F(MoveWithoutReplacingTest, AnOldNameThatCannotGoLeavesTheFileUnderOneName) {
  const stdfs::path from = roll_ / "кадр 01.jpg";
  const stdfs::path to = roll_ / "フレーム 01.jpg";
  struct Case {
    const char* what;
    std::function<int(const char*)> unlink;
    const char* expected_error;
    const stdfs::path& stays;
  };
  const Case cases[] = {
      {"the unlink is refused", testing::unlink_failing_for(from, EACCES),
       "Permission denied (os error 13)", from},
      {"the old name was taken away meanwhile",
       [&](const char* path) {
         ::unlink(path);
         if (from != path) return 0;
         errno = ENOENT;
         return -1;
       },
       "No such file or directory (os error 2)", to},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    stdfs::remove_all(roll_);
    testing::write_file(from, "scan");
    testing::MoveCallsStandIn stand_in(MoveCalls{testing::rename_noreplace_unsupported, c.unlink});
    auto moved = move_without_replacing(from, to);
    EXPECT_ERROR_TEXT(moved, c.expected_error);
    EXPECT_EQ(testing::names_in(roll_), std::vector<std::string>{c.stays.filename().string()});
    EXPECT_EQ(testing::read_file(c.stays), "scan");
    EXPECT_EQ(stdfs::hard_link_count(c.stays), 1u);
  }
}

// Any other answer of the rename is the move's: no link is tried where the rename itself refused.
TEST_F(MoveWithoutReplacingTest, OnlyAMissingNoReplaceRenameFallsBackToALink) {
  const stdfs::path from = roll_ / "кадр 01.jpg";
  testing::write_file(from, "scan");
  testing::MoveCallsStandIn stand_in(MoveCalls{[](const char*, const char*) {
                                                 errno = EXDEV;
                                                 return -1;
                                               },
                                               {}});
  auto moved = move_without_replacing(from, roll_ / "フレーム 01.jpg");
  EXPECT_ERROR_TEXT(moved, "Invalid cross-device link (os error 18)");
  EXPECT_EQ(moved.failure().error, EXDEV);
  EXPECT_EQ(testing::names_in(roll_), std::vector<std::string>{from.filename().string()});
}

// A new file under the first free name of its series, on a file system without the no-replace
// rename: taken names are passed over as ever, and a hidden temporary name that cannot go
// after the link leaves nothing new behind, rather than the file under two names.
TEST_F(MoveWithoutReplacingTest, AFirstFreeNameWithALinkAndAnUnlink) {
  struct Case {
    const char* what;
    bool temporary_stuck;
  };
  for (const Case& c : {Case{"the unlink works", false}, Case{"the unlink is refused", true}}) {
    SCOPED_TRACE(c.what);
    stdfs::remove_all(roll_);
    testing::write_file(roll_ / "отчёт.txt", "first");
    stdfs::create_symlink("nowhere", roll_ / "отчёт_2.txt");
    testing::MoveCallsStandIn stand_in(
        MoveCalls{testing::rename_noreplace_unsupported, [&](const char* path) {
                    if (!c.temporary_stuck || stdfs::path(path).filename().string()[0] != '.') {
                      return ::unlink(path);
                    }
                    errno = EACCES;
                    return -1;
                  }});
    auto placed = create_under_first_free_name(NameSeries{roll_, "отчёт", ".txt"}, "third");
    std::vector<std::string> names{"отчёт.txt", "отчёт_2.txt"};
    if (c.temporary_stuck) {
      EXPECT_ERROR_TEXT(placed, "Permission denied (os error 13)");
    } else {
      ASSERT_OK(placed);
      EXPECT_EQ(*placed, roll_ / "отчёт_3.txt");
      EXPECT_EQ(testing::read_file(*placed), "third");
      names.push_back("отчёт_3.txt");
    }
    EXPECT_EQ(testing::names_in(roll_), names);
    EXPECT_EQ(testing::read_file(roll_ / "отчёт.txt"), "first");
  }
}

}  // namespace
}  // namespace gl::fs
