// Temporary files beside their targets: committed whole, recorded in the journal while they
// are not, and nothing else of the target's folder touched.
#include "core/safe_write/temporary_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/files/fs.h"
#include "core/files/temporary_names.h"
#include "core/process/process.h"
#include "support/expect.h"
#include "support/pending_entries.h"
#include "support/temp_home.h"
#include "support/test_files.h"

namespace gl::fs {
namespace {

namespace stdfs = std::filesystem;
using testing::entry_text;
using testing::lock_is_free;
using testing::temporary_name;

class TemporaryFileTest : public testing::JournalTest {};

TEST_F(TemporaryFileTest, ACommittedFileReplacesTheTargetAndLeavesNoEntry) {
  testing::write_file(roll() / "frame.jpg", "earlier");
  TemporaryFile file(roll() / "frame.jpg", journal());
  ASSERT_OK(file.create(0644));
  EXPECT_TRUE(stdfs::exists(journal() / file.path().filename()));
  ASSERT_EQ(::write(file.fd(), "new", 3), 3);
  ASSERT_OK(file.commit());
  EXPECT_EQ(testing::read_file(roll() / "frame.jpg"), "new");
  EXPECT_EQ(testing::names_in(roll()), std::vector<std::string>{"frame.jpg"});
  EXPECT_TRUE(stdfs::is_empty(journal()));
}

TEST_F(TemporaryFileTest, ACreatedFileIsRecordedWithItsFolderAndItsOwnInode) {
  // Reached through a linked folder: the entry names the folder the link leads to.
  stdfs::create_directories(roll());
  stdfs::create_directory_symlink(roll(), home_.home() / "linked roll");
  TemporaryFile file(home_.home() / "linked roll" / "frame.jpg", journal());
  ASSERT_OK(file.create(0644));
  const stdfs::path entry = journal() / file.path().filename();
  const stdfs::path written = roll() / file.path().filename();
  EXPECT_EQ(testing::read_file(entry), entry_text("file", roll(), written.string(), written));
  EXPECT_FALSE(lock_is_free(entry));
  ASSERT_OK(file.commit());
  EXPECT_FALSE(stdfs::exists(entry));
}

// The program killed while a child of it writes the file made for it, with a process of that
// child's still writing after it: the entry stays until nothing of the writer is left, and
// what it wrote then goes.
TEST_F(TemporaryFileTest, AChildsEntryLastsAsLongAsAChildOfItsWriterMayWrite) {
  testing::write_file(roll() / "frame.jpg", "the scan");
  const stdfs::path started = home_.root() / "started";
  const stdfs::path wrote = home_.root() / "wrote";
  const stdfs::path name_file = home_.root() / "name";
  const pid_t writer = ::fork();
  if (writer == 0) {
    TemporaryFile file(roll() / "frame.jpg", journal());
    if (!file.create_for_child(-1)) ::_exit(1);
    testing::write_file(name_file, file.path().filename().string());
    // The child ends with this process; the one it leaves behind does not.
    const std::string script =
        "( sleep 1; printf copy > \"$1\"; : > \"$2\" ) </dev/null >/dev/null 2>&1 &\n"
        ": > \"$3\"; exec sleep 30";
    (void)process::run(process::Command{
        "/bin/sh",
        {"-c", script, "sh", file.path().string(), wrote.string(), started.string()},
        {},
        {},
        {}});
    ::_exit(0);
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!stdfs::exists(started) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_TRUE(stdfs::exists(started));
  ::kill(writer, SIGKILL);
  int status = 0;
  ::waitpid(writer, &status, 0);
  const std::string name = testing::read_file(name_file);
  remove_journaled_temporaries(journal());  // a start at once
  EXPECT_TRUE(stdfs::exists(journal() / name)) << "dropped while its writer's child may write";

  while (!stdfs::exists(wrote) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_TRUE(stdfs::exists(wrote));
  // Once that process has ended, the next start removes what it wrote.
  while (stdfs::exists(journal() / name) && std::chrono::steady_clock::now() < deadline) {
    remove_journaled_temporaries(journal());
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_FALSE(stdfs::exists(journal() / name));
  EXPECT_EQ(testing::names_in(roll()), std::vector<std::string>{"frame.jpg"});
}

TEST_F(TemporaryFileTest, WritingATargetLeavesEveryOtherFileOfItsFolder) {
  const std::vector<std::string> kept = {
      temporary_name("frame.jpg", running_),           // a copy in progress
      temporary_name("frame.jpg", gone_),              // ours in form, but in no journal of ours
      ".frame.jpg." + std::to_string(gone_) + ".tmp",  // a form of earlier versions
      ".frame.jpg.20240101.tmp",                       // the user's own
      ".frame.jpg.backup",
      "frame.jpg",
  };
  for (const auto& name : kept) testing::write_file(roll() / name, "kept: " + name);

  TemporaryFile file(roll() / "frame.jpg", journal());
  ASSERT_OK(file.create(0644));
  ASSERT_OK(file.commit());
  EXPECT_EQ(testing::names_in(roll()).size(), kept.size());
  for (const auto& name : kept) {
    if (name != "frame.jpg") {
      EXPECT_EQ(testing::read_file(roll() / name), "kept: " + name);
    }
  }
}

TEST_F(TemporaryFileTest, TemporaryNamesFitBesideAnyNameThatFits) {
  stdfs::create_directories(roll());
  for (std::size_t length : {1u, 200u, 230u, 255u}) {
    SCOPED_TRACE(length);
    // Two-byte characters, so that a cut could fall inside one.
    std::string name;
    while (name.size() + 2 <= length) name += "\xC3\xA9";
    if (name.size() < length) name += "x";
    const stdfs::path target = roll() / name;
    const stdfs::path temporary = temporary_beside(target);
    EXPECT_LE(temporary.filename().native().size(), 255u);
    EXPECT_EQ(temporary.parent_path(), target.parent_path());
    EXPECT_EQ(temporary_owner(temporary.filename().native()), static_cast<long>(::getpid()));
    ASSERT_TRUE(replace_file(target, "saved").ok());
    EXPECT_EQ(testing::read_file(target), "saved");
    stdfs::remove(target);
  }
  EXPECT_NE(temporary_beside(roll() / "a"), temporary_beside(roll() / "a"));
}

TEST(TemporaryNameTest, TheOwnerOfATemporaryName) {
  // Only the program's own form counts as a temporary file anywhere; the forms of earlier
  // versions, which a user's hidden files can take as well, only in the program's own folders.
  struct Case {
    const char* name;
    std::optional<long> owner;
    std::optional<long> app_folder_owner;
  };
  const Case cases[] = {
      {".film_x.txt.grainledger-4242-0123456789abcdef.tmp", 4242, 4242},
      {".IMG_0001.jpg.grainledger-7-ffffffffffffffff.tmp", 7, 7},
      {".film_x.txt.4242-17-3.tmp", std::nullopt, 4242},
      {".film_x.txt.4242-3.tmp", std::nullopt, 4242},  // the batch form of earlier versions
      {".film_x.txt.4242.tmp", std::nullopt, 4242},    // the single-file form of earlier versions
      {".IMG_0001.jpg.20240101.tmp", std::nullopt, 20240101},
      {".IMG_0001.jpg.grainledger-4242-0123456789ABCDEF.tmp", std::nullopt, std::nullopt},
      {".IMG_0001.jpg.grainledger-4242-0123.tmp", std::nullopt, std::nullopt},
      {".IMG_0001.jpg.grainledger--0123456789abcdef.tmp", std::nullopt, std::nullopt},
      {".IMG_0001.jpg.grainledger-4242.tmp", std::nullopt, std::nullopt},
      {"film_x.txt.4242.tmp", std::nullopt, std::nullopt},  // not hidden
      {".film_x.txt.tmp", std::nullopt, std::nullopt},
      {".film_x.txt.42a.tmp", std::nullopt, std::nullopt},
      {".film_x.txt.1-2-3-4.tmp", std::nullopt, std::nullopt},
      {".film_x.txt.-1.tmp", std::nullopt, std::nullopt},
      {".4242.tmp", std::nullopt, std::nullopt},
      {".film_x.txt.4242.part", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(temporary_owner(c.name), c.owner) << c.name;
    EXPECT_EQ(app_folder_temporary_owner(c.name), c.app_folder_owner) << c.name;
  }
}

}  // namespace
}  // namespace gl::fs
