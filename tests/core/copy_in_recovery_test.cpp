// A photo with other names (hard links) filled in place from its whole new copy: a kill at any
// moment of the copy, or a write that fails part way, and then a start, leave every name
// showing the photo as it was or the whole new photo, and nothing hidden beside it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "core/copy_in_place.h"
#include "core/pending_journal.h"
#include "core/temporary_file.h"
#include "support/expect.h"
#include "support/pending_entries.h"
#include "support/test_files.h"

namespace gl::fs {
namespace {

namespace stdfs = std::filesystem;

constexpr off_t kChunk = 1 << 20;  // what copy_in_place writes at a time

// Bytes that tell one offset from another, so that a part copied to the wrong place shows.
std::string pattern(std::size_t size, char seed) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i)
    bytes[i] = static_cast<char>(seed + (i * 7 + i / 4093) % 61);
  return bytes;
}

ino_t inode_of(const stdfs::path& path) {
  struct stat info {};
  ::lstat(path.c_str(), &info);
  return info.st_ino;
}

// Stops copy_in_place at one step: with SIGKILL, or with a failed write.
class CopySteps {
 public:
  CopySteps(CopyStep step, off_t at, int error) {
    set_copy_steps_for_testing([=](CopyStep now, off_t offset) {
      if (now != step || offset != at) return 0;
      if (error == 0) ::kill(::getpid(), SIGKILL);
      return error;
    });
  }
  ~CopySteps() { set_copy_steps_for_testing({}); }
  CopySteps(const CopySteps&) = delete;
  CopySteps& operator=(const CopySteps&) = delete;
};

class CopyInRecoveryTest : public testing::JournalTest {
 protected:
  stdfs::path photo() const { return roll() / "Кадр 12 (плёнка).jpg"; }
  stdfs::path other() const { return home_.home() / "album" / "Кадр 12.jpg"; }

  // The photo with `earlier` in it under both its names.
  void make_photo(const std::string& earlier) {
    stdfs::remove(photo());
    stdfs::remove(other());
    testing::write_file(photo(), earlier);
    stdfs::create_directories(other().parent_path());
    stdfs::create_hard_link(photo(), other());
    inode_ = inode_of(photo());
  }

  // Both names show `bytes` on the photo's own inode, and nothing else is beside them.
  void expect_every_name(const std::string& bytes, const char* what) {
    for (const auto& name : {photo(), other()}) {
      EXPECT_TRUE(testing::read_file(name) == bytes) << what << ": " << name;
      EXPECT_EQ(inode_of(name), inode_) << name;
    }
    EXPECT_EQ(testing::names_in(roll()), std::vector<std::string>{photo().filename().string()});
    EXPECT_EQ(testing::names_in(other().parent_path()),
              std::vector<std::string>{other().filename().string()});
  }

  ino_t inode_ = 0;
};

// A kill before the first byte, after the bytes past the old end, and part way through the
// old bytes: the next start writes the whole new photo into every name.
TEST_F(CopyInRecoveryTest, AKillAtAnyStepOfTheCopyIsFinishedByTheNextStart) {
  struct Case {
    const char* name;
    CopyStep step;
    off_t at;
    std::size_t earlier;
    std::size_t written;
  };
  const std::size_t old_size = 2 * kChunk + kChunk / 2;
  const Case cases[] = {
      {"before the copy", CopyStep::kBegin, 0, old_size, old_size + 4096},
      {"after the tail", CopyStep::kHead, 0, old_size, old_size + kChunk + 17},
      {"part way through the head", CopyStep::kHead, kChunk, old_size, old_size + 17},
      {"part way through the head of a shorter photo", CopyStep::kHead, kChunk, old_size,
       old_size - 4099},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string earlier = pattern(c.earlier, 'a');
    const std::string written = pattern(c.written, 'K');
    make_photo(earlier);
    const pid_t child = ::fork();
    if (child == 0) {
      CopySteps kill_at(c.step, c.at, 0);
      TemporaryFile file(photo(), journal());
      file.journal_name_for_child();
      testing::write_file(file.path(), written);
      (void)file.commit_into_target();
      ::_exit(1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "killed at the step";

    remove_journaled_temporaries(journal());
    expect_every_name(written, "the whole new photo");
    EXPECT_TRUE(stdfs::is_empty(journal()));
  }
}

// A write that fails before any old byte is overwritten leaves the photo as it was; one that
// fails after keeps the one whole copy and says so, and the next start finishes the copy.
TEST_F(CopyInRecoveryTest, AFailedWriteKeepsTheOnlyWholeCopyAndSaysWhereThePhotoStands) {
  struct Case {
    const char* name;
    off_t at;
    int error;
    bool part_new;  // the photo is left part new until the next start
  };
  const Case cases[] = {
      {"a full copy-on-write disk at the first old byte", 0, ENOSPC, false},
      {"an I/O error part way through the old bytes", kChunk, EIO, true},
      {"a full copy-on-write disk part way through", kChunk, ENOSPC, true},
  };
  const std::string earlier = pattern(2 * kChunk + 5, 'a');
  const std::string written = pattern(3 * kChunk, 'K');
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    make_photo(earlier);
    stdfs::path copy;
    {
      CopySteps fail_at(CopyStep::kHead, c.at, c.error);
      TemporaryFile file(photo(), journal());
      file.journal_name_for_child();
      copy = file.path();
      testing::write_file(copy, written);
      const std::string failed = c.error == ENOSPC
                                     ? "No space left on device (os error 28): " + photo().string()
                                     : "Input/output error (os error 5)";
      EXPECT_ERROR_TEXT(file.commit_into_target(),
                        c.part_new ? failed + "; " + photo().string() +
                                         " is left partly rewritten: the next start writes into "
                                         "it the whole new file kept at " +
                                         copy.string()
                                   : failed);
    }
    if (c.part_new) {
      EXPECT_EQ(testing::read_file(copy), written) << "the one whole copy stays";
      EXPECT_EQ(testing::names_in(journal()).size(), 1u);
    } else {
      expect_every_name(earlier, "the photo as it was");
      EXPECT_TRUE(stdfs::is_empty(journal()));
    }
    remove_journaled_temporaries(journal());
    expect_every_name(c.part_new ? written : earlier, "after the next start");
    EXPECT_TRUE(stdfs::is_empty(journal()));
  }
}

// A start whose copy fails too (the disk still full) leaves everything to the start after it,
// which finds the photo as this one left it.
TEST_F(CopyInRecoveryTest, AStartWhoseCopyFailsLeavesItToTheNextStart) {
  const std::string earlier = pattern(2 * kChunk + 5, 'a');
  const std::string written = pattern(3 * kChunk, 'K');
  make_photo(earlier);
  {
    CopySteps fail_at(CopyStep::kHead, kChunk, EIO);
    TemporaryFile file(photo(), journal());
    file.journal_name_for_child();
    testing::write_file(file.path(), written);
    ASSERT_FALSE(file.commit_into_target().ok());
  }
  // Past the clock's tick, which change times are taken at: the failed start's own writes
  // give the photo a change time of its own.
  ::usleep(50000);
  {
    CopySteps fail_at(CopyStep::kHead, 2 * kChunk, ENOSPC);
    remove_journaled_temporaries(journal());
  }
  EXPECT_EQ(testing::names_in(roll()).size(), 2u) << "the copy stays";
  EXPECT_EQ(testing::names_in(journal()).size(), 1u) << "and its entry";
  remove_journaled_temporaries(journal());
  expect_every_name(written, "the whole new photo");
  EXPECT_TRUE(stdfs::is_empty(journal()));
}

// What a failed write left, changed before the next start: a start writes the copy into
// nothing that is not as it was left, and removes neither the copy nor the photo.
TEST_F(CopyInRecoveryTest, AStartLeavesBothWhenThePhotoOrItsCopyChangedSince) {
  struct Case {
    const char* name;
    void (*change)(const stdfs::path& photo, const stdfs::path& copy);
    bool copy_kept;  // the copy is still the whole new photo
  };
  const Case cases[] = {
      {"another file at the photo's name",
       [](const stdfs::path& photo, const stdfs::path&) {
         stdfs::remove(photo);
         testing::write_file(photo, "another scan");
       },
       true},
      {"the photo written again in place, its length kept",
       [](const stdfs::path& photo, const stdfs::path&) {
         // Past the clock's tick, which change times are taken at.
         ::usleep(50000);
         const int fd = ::open(photo.c_str(), O_WRONLY);
         EXPECT_EQ(::pwrite(fd, "edited", 6, 0), 6);
         ::close(fd);
       },
       true},
      {"another file at the copy's name",
       [](const stdfs::path&, const stdfs::path& copy) {
         stdfs::remove(copy);
         testing::write_file(copy, "not the copy");
       },
       false},
  };
  const std::string earlier = pattern(2 * kChunk + 5, 'a');
  const std::string written = pattern(3 * kChunk, 'K');
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    make_photo(earlier);
    stdfs::path copy;
    {
      CopySteps fail_at(CopyStep::kHead, kChunk, EIO);
      TemporaryFile file(photo(), journal());
      file.journal_name_for_child();
      copy = file.path();
      testing::write_file(copy, written);
      ASSERT_FALSE(file.commit_into_target().ok());
    }
    c.change(photo(), copy);
    const std::vector<stdfs::path> files = {photo(), other(), copy};
    std::vector<std::string> then;
    for (const auto& file : files) then.push_back(testing::read_file(file));
    if (c.copy_kept) {
      EXPECT_TRUE(then[2] == written) << "the one whole copy was kept";
    }
    remove_journaled_temporaries(journal());
    for (std::size_t i = 0; i < files.size(); ++i) {
      EXPECT_TRUE(testing::read_file(files[i]) == then[i]) << files[i];
    }
    EXPECT_TRUE(stdfs::is_empty(journal()));
    stdfs::remove(copy);
  }
}

}  // namespace
}  // namespace gl::fs
