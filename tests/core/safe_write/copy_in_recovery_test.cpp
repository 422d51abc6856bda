// A photo with other names (hard links) filled in place from its whole new copy: a kill at any
// moment of the copy, or a write that fails part way, and then a start, leave every name
// showing the photo as it was or the whole new photo, and nothing hidden beside it.
#include "core/safe_write/copy_in_recovery.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/files/temporary_names.h"
#include "core/safe_write/copy_in_place.h"
#include "core/safe_write/journal_entry.h"
#include "core/safe_write/pending_journal.h"
#include "core/safe_write/temporary_file.h"
#include "core/unique_fd.h"
#include "support/expect.h"
#include "support/pending_entries.h"
#include "support/test_files.h"
#include "support/touched_copy.h"

namespace gl::fs {
namespace {

namespace stdfs = std::filesystem;

// The target as a writer holds it: opened once, for reading, before its copy-in.
UniqueFd held(const stdfs::path& target) {
  return UniqueFd(::open(target.c_str(), O_RDONLY | O_CLOEXEC));
}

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

  // A child copies `written` into the photo and is killed at `step` and `at`: whether it was.
  bool killed_copying_in(const std::string& written, CopyStep step, off_t at) {
    const pid_t child = ::fork();
    if (child == 0) {
      CopySteps kill_at(step, at, 0);
      TemporaryFile file(photo(), journal());
      EXPECT_TRUE(file.create_for_child(-1).ok());
      testing::write_file(file.path(), written);
      (void)file.commit_into_target(held(photo()).get());
      ::_exit(1);
    }
    int status = 0;
    return ::waitpid(child, &status, 0) == child && WIFSIGNALED(status) &&
           WTERMSIG(status) == SIGKILL;
  }

  // A write of `written` into the photo that fails part way through its old bytes (EIO after
  // the first chunk), leaving the photo part new: the whole copy it keeps for the next start,
  // or an empty path when the write did not fail.
  stdfs::path left_part_new(const std::string& written) {
    CopySteps fail_at(CopyStep::kHead, kChunk, EIO);
    TemporaryFile file(photo(), journal());
    EXPECT_TRUE(file.create_for_child(-1).ok());
    testing::write_file(file.path(), written);
    if (file.commit_into_target(held(photo()).get()).ok()) return {};
    return file.path();
  }

  // "it changed after …": what the photo's next write is told of a copy kept for the user.
  static std::string kept_text(const stdfs::path& copy) {
    return "it changed after an earlier write into it was cut short: the whole new file of "
           "that write is kept at " +
           copy.string();
  }

  // "it is left partly rewritten …": what a write of the photo is told while the photo is as
  // a killed copy-in left it and the whole copy is gone, or was itself touched since.
  static std::string lost_text(const stdfs::path& copy) {
    return "it is left partly rewritten by an earlier write: the whole new file of that write, "
           "kept at " +
           copy.string() + ", is gone, and it is not written before it is replaced or restored";
  }
  static std::string touched_text(const stdfs::path& copy) {
    return "it is left partly rewritten by an earlier write: the whole new file of that write "
           "is kept at " +
           copy.string() + ", and it is not written before it is replaced or restored";
  }

  // The user puts `bytes` back into the photo in place (from a backup, say).
  static void restore(const stdfs::path& photo, const std::string& bytes) {
    testing::until_change_time_moves(photo, [&](int) { testing::write_file(photo, bytes); });
  }

  // Writes into the photo in place, as an editor that keeps the file's inode does, until its
  // change time is another than before (changes within one tick of the clock share one):
  // answers what it then holds.
  static std::string edit_in_place(const stdfs::path& photo) {
    struct stat before {};
    EXPECT_EQ(::stat(photo.c_str(), &before), 0);
    std::string bytes = testing::read_file(photo);
    for (int round = 0;; ++round) {
      const std::string edit = "edited " + std::to_string(round);
      bytes.replace(0, edit.size(), edit);
      const int fd = ::open(photo.c_str(), O_WRONLY);
      EXPECT_EQ(::pwrite(fd, edit.data(), edit.size(), 0), static_cast<ssize_t>(edit.size()));
      ::close(fd);
      struct stat after {};
      EXPECT_EQ(::stat(photo.c_str(), &after), 0);
      if (after.st_ctim.tv_sec != before.st_ctim.tv_sec ||
          after.st_ctim.tv_nsec != before.st_ctim.tv_nsec) {
        return bytes;
      }
      std::this_thread::yield();
    }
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
    ASSERT_TRUE(killed_copying_in(written, c.step, c.at)) << "killed at the step";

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
      EXPECT_TRUE(file.create_for_child(-1).ok());
      copy = file.path();
      testing::write_file(copy, written);
      const std::string failed = c.error == ENOSPC
                                     ? "No space left on device (os error 28): " + photo().string()
                                     : "Input/output error (os error 5)";
      EXPECT_ERROR_TEXT(file.commit_into_target(held(photo()).get()),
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
  ASSERT_FALSE(left_part_new(written).empty()) << "the write failed part way";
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
    const stdfs::path copy = left_part_new(written);
    ASSERT_FALSE(copy.empty()) << "the write failed part way";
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
    if (c.copy_kept) {
      // Kept for the user: a later start leaves it too, and the photo's next write names it.
      remove_journaled_temporaries(journal());
      EXPECT_TRUE(testing::read_file(copy) == written);
      EXPECT_ERROR_TEXT(no_copy_in_pending(journal(), photo()), kept_text(copy));
    } else {
      // The whole copy is gone and the photo is still part new: its writes wait until the
      // user restores it.
      EXPECT_ERROR_TEXT(no_copy_in_pending(journal(), other()), lost_text(copy));
      restore(photo(), earlier);
      EXPECT_OK(no_copy_in_pending(journal(), other()));
      remove_journaled_temporaries(journal());
      EXPECT_EQ(testing::read_file(copy), "not the copy") << "never ours to remove";
    }
    EXPECT_TRUE(stdfs::is_empty(journal()));
    stdfs::remove(copy);
  }
}

// A kill before the copy-in's first byte, or part way through it, and then an edit of the
// photo in place (its inode kept, as most editors keep it): the next start keeps the edit on
// every name, and the whole copy beside it, which the photo's next write names once.
TEST_F(CopyInRecoveryTest, AnEditAfterAKilledCopyInSurvivesTheNextStart) {
  struct Case {
    const char* name;
    CopyStep step;
    off_t at;
  };
  const Case cases[] = {
      {"killed before the first byte", CopyStep::kBegin, 0},
      {"killed after the bytes past the old end", CopyStep::kHead, 0},
      {"killed part way through the old bytes", CopyStep::kHead, kChunk},
  };
  const std::string earlier = pattern(2 * kChunk + 5, 'a');
  const std::string written = pattern(3 * kChunk, 'K');
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    make_photo(earlier);
    ASSERT_TRUE(killed_copying_in(written, c.step, c.at)) << "killed at the step";
    const std::string edited = edit_in_place(photo());
    std::vector<std::string> beside = testing::names_in(roll());
    ASSERT_EQ(beside.size(), 2u) << "the photo and the copy the child made";

    remove_journaled_temporaries(journal());
    for (const auto& name : {photo(), other()}) {
      EXPECT_TRUE(testing::read_file(name) == edited) << "the edit survives: " << name;
      EXPECT_EQ(inode_of(name), inode_) << name;
    }
    EXPECT_EQ(testing::names_in(roll()), beside) << "the whole copy is kept beside the photo";
    const stdfs::path kept = roll() / (beside[0] == photo().filename() ? beside[1] : beside[0]);
    EXPECT_TRUE(testing::read_file(kept) == written);
    EXPECT_ERROR_TEXT(no_copy_in_pending(journal(), other()), kept_text(kept))
        << "any name of the photo";
    EXPECT_OK(no_copy_in_pending(journal(), photo())) << "named once";
    EXPECT_TRUE(stdfs::is_empty(journal()));
    stdfs::remove(kept);
  }
}

// A kill part way through the copy, and then its whole copy touched by someone else (a
// hard-link backup of the folder links it, a chmod -R, a file manager's attribute all move
// its change time) or gone: the start writes nothing into the photo and keeps whatever copy
// there is; every write of the photo, under any of its names, is refused naming it until the
// user restores it, and a copy still there is named once more after that.
TEST_F(CopyInRecoveryTest, ACopyTouchedOrGoneAfterAKillIsNeverTakenForAFinishedOne) {
  struct Case {
    const char* name;
    CopyStep step;
    off_t at;
    testing::CopyTouch after;
  };
  const Case cases[] = {
      {"a hard link of the copy made", CopyStep::kHead, kChunk, testing::CopyTouch::kLinked},
      {"the copy's mode changed", CopyStep::kHead, kChunk, testing::CopyTouch::kModeChanged},
      {"the copy removed", CopyStep::kHead, kChunk, testing::CopyTouch::kRemoved},
      {"the copy removed after the bytes past the old end", CopyStep::kHead, 0,
       testing::CopyTouch::kRemoved},
      {"another file put at the copy's name", CopyStep::kHead, kChunk,
       testing::CopyTouch::kReplaced},
  };
  const std::string earlier = pattern(2 * kChunk + 5, 'a');
  const std::string written = pattern(3 * kChunk, 'K');
  const stdfs::path backup = home_.home() / "backup";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    make_photo(earlier);
    ASSERT_TRUE(killed_copying_in(written, c.step, c.at)) << "killed at the step";
    const std::vector<std::string> beside = testing::names_in(roll());
    ASSERT_EQ(beside.size(), 2u) << "the photo and the copy the child made";
    const stdfs::path copy = roll() / (beside[0] == photo().filename() ? beside[1] : beside[0]);
    ASSERT_TRUE(testing::read_file(copy) == written);
    const std::string part_new = testing::read_file(photo());
    stdfs::remove_all(backup);
    stdfs::create_directories(backup);
    testing::touch_copy(copy, c.after, backup);
    const bool copy_stays = testing::copy_stays(c.after);
    const std::string refused = copy_stays ? touched_text(copy) : lost_text(copy);

    // Before any start (another process of the program was killed), and after two.
    for (int start = 0; start < 3; ++start) {
      if (start > 0) remove_journaled_temporaries(journal());
      for (const auto& name : {photo(), other()}) {
        EXPECT_TRUE(testing::read_file(name) == part_new) << "nothing written in: " << name;
        EXPECT_EQ(inode_of(name), inode_) << name;
        EXPECT_ERROR_TEXT(no_copy_in_pending(journal(), name), refused) << name;
      }
      if (copy_stays) {
        EXPECT_TRUE(testing::read_file(copy) == written) << "the copy is kept";
      }
      EXPECT_EQ(testing::names_in(journal()).size(), 1u);
    }

    restore(photo(), earlier);
    if (copy_stays) {
      EXPECT_ERROR_TEXT(no_copy_in_pending(journal(), other()), kept_text(copy));
    }
    EXPECT_OK(no_copy_in_pending(journal(), other()));
    remove_journaled_temporaries(journal());
    EXPECT_TRUE(stdfs::is_empty(journal()));
    EXPECT_TRUE(testing::read_file(other()) == earlier);
    if (copy_stays) {
      EXPECT_TRUE(testing::read_file(copy) == written) << "the user's copy";
    }
    if (c.after == testing::CopyTouch::kReplaced) {
      EXPECT_EQ(testing::read_file(copy), "not the copy");
    }
    stdfs::remove(copy);
  }
}

// A write that failed part way leaves the photo part new and its whole copy for the next
// start: a second write of the photo before then, under any of its names, is refused; one
// of another photo is not, nor one after the start.
TEST_F(CopyInRecoveryTest, AWriteOfAPhotoWhoseCopyInIsUnfinishedIsRefused) {
  const std::string earlier = pattern(2 * kChunk + 5, 'a');
  const std::string written = pattern(3 * kChunk, 'K');
  make_photo(earlier);
  const stdfs::path copy = left_part_new(written);
  ASSERT_FALSE(copy.empty()) << "the write failed part way";
  const std::string refused =
      "it is left partly rewritten by an earlier write: the next start writes into it the "
      "whole new file kept at " +
      copy.string() + ", and it is not written before that";
  EXPECT_ERROR_TEXT(no_copy_in_pending(journal(), photo()), refused);
  EXPECT_ERROR_TEXT(no_copy_in_pending(journal(), other()), refused);
  const stdfs::path elsewhere = roll() / "Кадр 13.jpg";
  testing::write_file(elsewhere, earlier);
  EXPECT_OK(no_copy_in_pending(journal(), elsewhere));
  stdfs::remove(elsewhere);

  remove_journaled_temporaries(journal());
  expect_every_name(written, "finished by the start");
  EXPECT_OK(no_copy_in_pending(journal(), photo()));
}

// A copy-in under way in this process (its entry locked) refuses a second write of the photo
// until it is done.
TEST_F(CopyInRecoveryTest, AWriteOfAPhotoBeingCopiedIntoWaitsForIt) {
  make_photo(pattern(2 * kChunk, 'a'));
  std::optional<Result<void>> meanwhile;
  struct Restore {
    ~Restore() { set_copy_steps_for_testing({}); }
  } restore;
  set_copy_steps_for_testing([&](CopyStep now, off_t at) {
    if (now == CopyStep::kHead && at == kChunk) meanwhile = no_copy_in_pending(journal(), other());
    return 0;
  });
  TemporaryFile file(photo(), journal());
  EXPECT_TRUE(file.create_for_child(-1).ok());
  testing::write_file(file.path(), pattern(2 * kChunk + 9, 'K'));
  ASSERT_OK(file.commit_into_target(held(photo()).get()));
  ASSERT_TRUE(meanwhile.has_value());
  EXPECT_ERROR_TEXT(*meanwhile,
                    "another write into it is under way; write it again once that one is done");
  EXPECT_OK(no_copy_in_pending(journal(), photo()));
}

// Entries of the previous version, which recorded the target only when its writer gave up
// ("left"): one whose target is as it was left is finished; one without that record, whose
// target anyone may have written since the kill, keeps both files.
TEST_F(CopyInRecoveryTest, EntriesOfThePreviousVersionAreStillTidied) {
  struct Case {
    const char* name;
    bool records_left;
    bool finished;
  };
  const Case cases[] = {
      {"given up, the photo as it was left", true, true},
      {"killed, nothing recorded of the photo", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string earlier = pattern(4099, 'a');
    const std::string written = pattern(5000, 'K');
    make_photo(earlier);
    const stdfs::path copy = temporary_beside(photo());
    testing::write_file(copy, written);
    struct stat copied {};
    struct stat target {};
    ASSERT_EQ(::stat(copy.c_str(), &copied), 0);
    ASSERT_EQ(::stat(photo().c_str(), &target), 0);
    std::string text =
        testing::entry_text("copy-in", roll(), stdfs::canonical(copy).string(), copy) + "copy " +
        std::to_string(copied.st_size) + " " + std::to_string(copied.st_ctim.tv_sec) + " " +
        std::to_string(copied.st_ctim.tv_nsec) + "\n" + testing::identity("target ", photo()) +
        photo().filename().string();
    text += '\0';
    if (c.records_left) {
      text += "left " + std::to_string(target.st_ctim.tv_sec) + " " +
              std::to_string(target.st_ctim.tv_nsec) + "\n";
    }
    stdfs::create_directories(journal());
    testing::write_file(journal() / temporary_beside(copy).filename(), text);

    remove_journaled_temporaries(journal());
    if (c.finished) {
      expect_every_name(written, "the copy finished");
      EXPECT_TRUE(stdfs::is_empty(journal()));
    } else {
      EXPECT_TRUE(testing::read_file(photo()) == earlier);
      EXPECT_TRUE(testing::read_file(copy) == written);
      EXPECT_ERROR_TEXT(no_copy_in_pending(journal(), photo()), kept_text(copy));
      stdfs::remove(copy);
    }
  }
}

// A copy-in killed once the photo is whole, before or after its copy went: the entry names
// the copy alone by then, so that the next start removes what is left, and nothing refuses
// the photo's writes.
TEST_F(CopyInRecoveryTest, ACopyInKilledAfterThePhotoIsWholeLeavesNothingBehind) {
  const std::string written = pattern(2 * kChunk + 11, 'K');
  for (const bool copy_removed : {false, true}) {
    SCOPED_TRACE(copy_removed ? "killed after the copy went" : "killed before the copy went");
    make_photo(pattern(2 * kChunk, 'a'));
    const pid_t child = ::fork();
    if (child == 0) {
      const stdfs::path copy = temporary_beside(photo());
      testing::write_file(copy, written);
      UniqueFd from(::open(copy.c_str(), O_RDONLY | O_CLOEXEC));
      UniqueFd to(::open(photo().c_str(), O_WRONLY | O_CLOEXEC));
      auto entry = PendingEntry::copy_in(journal(), copy, from.get(), photo(), to.get());
      if (!entry ||
          !copy_in_place(from.get(), to.get(), photo(),
                         [&] { entry.value().record_target_state(to.get()); }) ||
          !entry.value().record_copy_in_finished()) {
        ::_exit(1);
      }
      if (copy_removed) ::unlink(copy.c_str());
      ::kill(::getpid(), SIGKILL);
      ::_exit(1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "killed";
    EXPECT_OK(no_copy_in_pending(journal(), other()));
    remove_journaled_temporaries(journal());
    expect_every_name(written, "the whole new photo");
    EXPECT_TRUE(stdfs::is_empty(journal()));
    EXPECT_OK(no_copy_in_pending(journal(), other()));
  }
}

// A write of the photo is refused only by an entry whose target is a plain name in the copy's
// folder, as a start finishes only those: a name that leads elsewhere (through "..", ".", or
// from the root) names nothing of the entry's.
TEST_F(CopyInRecoveryTest, OnlyATargetRecordedByItsPlainNameRefusesAWrite) {
  struct Case {
    const char* name;
    std::string target;
    bool refused;
  };
  make_photo(pattern(4099, 'a'));
  const std::string name = photo().filename().string();
  const Case cases[] = {
      {"its plain name", name, true},
      {"through its folder's parent", "../" + roll().filename().string() + "/" + name, false},
      {"through \".\"", "./" + name, false},
      {"from the root", photo().string(), false},
  };
  const stdfs::path copy = temporary_beside(photo());
  testing::write_file(copy, pattern(5000, 'K'));
  struct stat copied {};
  struct stat target {};
  ASSERT_EQ(::stat(copy.c_str(), &copied), 0);
  ASSERT_EQ(::stat(photo().c_str(), &target), 0);
  stdfs::create_directories(journal());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text =
        testing::entry_text("copy-in", roll(), stdfs::canonical(copy).string(), copy) + "copy " +
        std::to_string(copied.st_size) + " " + std::to_string(copied.st_ctim.tv_sec) + " " +
        std::to_string(copied.st_ctim.tv_nsec) + "\n" + testing::identity("target ", photo()) +
        c.target;
    text += '\0';
    text += journal::state_line(journal::target_state_of(target));
    const stdfs::path entry = journal() / temporary_beside(copy).filename();
    testing::write_file(entry, text);
    if (c.refused) {
      EXPECT_ERROR_TEXT(no_copy_in_pending(journal(), photo()),
                        "it is left partly rewritten by an earlier write: the next start writes "
                        "into it the whole new file kept at " +
                            copy.string() + ", and it is not written before that");
    } else {
      EXPECT_OK(no_copy_in_pending(journal(), photo()));
    }
    stdfs::remove(entry);
  }
}

}  // namespace
}  // namespace gl::fs
