// How a temporary file takes its target's place: synced before it replaces a file (whoever
// wrote it), never over anything when the target must be new, and written into the target
// itself when the target has other names.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "core/files/file_sync.h"
#include "core/safe_write/temporary_file.h"
#include "support/expect.h"
#include "support/file_size_limit.h"
#include "support/move_calls.h"
#include "support/temp_home.h"
#include "support/test_files.h"

namespace gl::fs {
namespace {

namespace stdfs = std::filesystem;

// The target as a writer holds it: opened once, for reading, before its copy-in.
UniqueFd held(const stdfs::path& target) {
  return UniqueFd(::open(target.c_str(), O_RDONLY | O_CLOEXEC));
}

// Each sync a commit asks for: which file it was, and what the target held at that moment.
class SyncRecorder {
 public:
  struct Sync {
    ino_t inode;
    std::string target_then;
  };
  explicit SyncRecorder(stdfs::path target) {
    set_sync_for_testing([this, target = std::move(target)](int fd) {
      struct stat info {};
      ::fstat(fd, &info);
      syncs.push_back({info.st_ino, testing::read_file(target)});
      return ::fsync(fd);
    });
  }
  ~SyncRecorder() { set_sync_for_testing({}); }
  SyncRecorder(const SyncRecorder&) = delete;
  SyncRecorder& operator=(const SyncRecorder&) = delete;

  std::vector<Sync> syncs;
};

ino_t inode_of(const stdfs::path& path) {
  struct stat info {};
  ::lstat(path.c_str(), &info);
  return info.st_ino;
}

class TemporaryFileCommitTest : public ::testing::Test {
 protected:
  stdfs::path roll() const { return home_.home() / "roll 1"; }
  stdfs::path journal() const { return home_.app_data() / "pending_writes"; }

  testing::TempHome home_;
};

TEST_F(TemporaryFileCommitTest, AFileThatReplacesAnotherIsSyncedFirstWhoeverWroteIt) {
  struct Case {
    const char* name;
    bool earlier_file;  // a file is at the target before the commit
    bool by_a_child;    // made for a child, which writes it as its standard output
  };
  const Case cases[] = {
      {"written here, over a photo", true, false},
      {"written by a child, over a photo", true, true},
      {"written here, a new file", false, false},
      {"written by a child, a new file", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const stdfs::path target = roll() / "frame.jpg";
    stdfs::remove(target);
    if (c.earlier_file) testing::write_file(target, "earlier");
    stdfs::create_directories(roll());
    SyncRecorder recorder(target);
    TemporaryFile file(target, journal());
    if (c.by_a_child) {
      ASSERT_OK(file.create_for_child(-1));
      testing::write_file(file.path(), "tagged");
    } else {
      ASSERT_OK(file.create(0644));
      ASSERT_EQ(::write(file.fd(), "tagged", 6), 6);
    }
    ASSERT_OK(file.commit());
    EXPECT_EQ(testing::read_file(target), "tagged");
    if (c.earlier_file) {
      // The file now at the target was synced while the earlier one was still there.
      ASSERT_EQ(recorder.syncs.size(), 1u);
      EXPECT_EQ(recorder.syncs[0].inode, inode_of(target));
      EXPECT_EQ(recorder.syncs[0].target_then, "earlier");
    } else {
      EXPECT_TRUE(recorder.syncs.empty()) << "a new file replaces nothing";
    }
  }
}

TEST_F(TemporaryFileCommitTest, ANewFileNeverTakesTheNameOfWhatIsThere) {
  const stdfs::path elsewhere = home_.home() / "thesis.txt";
  struct Case {
    const char* name;
    void (*put)(const stdfs::path& target, const stdfs::path& elsewhere);
    const char* expected_error;  // none: the name was free
  };
  const Case cases[] = {
      {"nothing there", [](const stdfs::path&, const stdfs::path&) {}, nullptr},
      {"the user's own file",
       [](const stdfs::path& target, const stdfs::path&) { testing::write_file(target, "mine"); },
       "File exists (os error 17)"},
      {"a link to the user's file",
       [](const stdfs::path& target, const stdfs::path& other) {
         stdfs::create_symlink(other, target);
       },
       "File exists (os error 17)"},
      {"a dangling link",
       [](const stdfs::path& target, const stdfs::path&) {
         stdfs::create_symlink("/nonexistent/autostart.desktop", target);
       },
       "File exists (os error 17)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::write_file(elsewhere, "thesis");
    const stdfs::path target = roll() / "u.bin";
    stdfs::remove(target);
    stdfs::create_directories(roll());
    c.put(target, elsewhere);
    const auto before = stdfs::symlink_status(target).type();
    {
      TemporaryFile file(target, journal());
      ASSERT_OK(file.create(0644));
      ASSERT_EQ(::write(file.fd(), "download", 8), 8);
      if (c.expected_error) {
        EXPECT_ERROR_TEXT(file.commit_as_new(), c.expected_error);
      } else {
        ASSERT_OK(file.commit_as_new());
      }
    }
    if (c.expected_error) {
      EXPECT_EQ(stdfs::symlink_status(target).type(), before);
      if (before == stdfs::file_type::regular) {
        EXPECT_EQ(testing::read_file(target), "mine");
      }
    } else {
      EXPECT_EQ(testing::read_file(target), "download");
    }
    EXPECT_EQ(testing::read_file(elsewhere), "thesis");
    EXPECT_EQ(testing::names_in(roll()), std::vector<std::string>{"u.bin"});
    EXPECT_TRUE(stdfs::is_empty(journal()));
  }
}

// On a file system without the no-replace rename, a temporary name that cannot go after the
// link: the target's name goes again, so that the file is not left under two names (the
// hidden one forgotten by the journal), and the commit fails.
TEST_F(TemporaryFileCommitTest, ANewFileWhoseTemporaryNameCannotGoIsNotLeftUnderTwoNames) {
  const stdfs::path target = roll() / "сканы 01.bin";
  stdfs::create_directories(roll());
  {
    TemporaryFile file(target, journal());
    ASSERT_OK(file.create(0644));
    ASSERT_EQ(::write(file.fd(), "download", 8), 8);
    testing::MoveCallsStandIn stuck(MoveCalls{testing::rename_noreplace_unsupported,
                                              testing::unlink_failing_for(file.path(), EACCES)});
    EXPECT_ERROR_TEXT(file.commit_as_new(), "Permission denied (os error 13)");
    EXPECT_FALSE(stdfs::exists(stdfs::symlink_status(target)));
    EXPECT_EQ(stdfs::hard_link_count(file.path()), 1u);
  }
  EXPECT_TRUE(stdfs::is_empty(roll()));  // the failed file goes with its writer
  EXPECT_TRUE(stdfs::is_empty(journal()));
}

// A scan with a second name (a hard link in another folder): both names show the new bytes,
// whatever their length, with the new file's times, on the photo's own inode and mode.
TEST_F(TemporaryFileCommitTest, WrittenIntoATargetWithOtherNamesEveryNameShowsTheNewBytes) {
  struct Case {
    const char* name;
    std::string earlier;
    std::string written;
  };
  const Case cases[] = {
      {"longer", "old scan", "the tagged scan, longer than before"},
      {"shorter", "an old scan with long tags", "tagged"},
      {"the same length", "old scan", "new scan"},
      {"from empty", "", "tagged"},
      {"to empty", "old scan", ""},
  };
  const stdfs::path photo = roll() / "frame 1.jpg";
  const stdfs::path other = home_.home() / "album" / "frame 1.jpg";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    stdfs::remove(photo);
    stdfs::remove(other);
    testing::write_file(photo, c.earlier);
    ::chmod(photo.c_str(), 0640);
    stdfs::create_directories(other.parent_path());
    stdfs::create_hard_link(photo, other);
    const ino_t inode = inode_of(photo);

    SyncRecorder recorder(photo);
    TemporaryFile file(photo, journal());
    ASSERT_OK(file.create_for_child(-1));
    testing::write_file(file.path(), c.written);
    const struct timespec kept[2] = {{1700000000, 0}, {1600000000, 500}};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.path().c_str(), kept, 0), 0);
    ASSERT_OK(file.commit_into_target(held(photo).get()));

    for (const auto& name : {photo, other}) {
      EXPECT_EQ(testing::read_file(name), c.written) << name;
      EXPECT_EQ(inode_of(name), inode) << name;
    }
    struct stat info {};
    ASSERT_EQ(::stat(photo.c_str(), &info), 0);
    EXPECT_EQ(info.st_nlink, 2u);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(info.st_mtim.tv_sec, 1600000000);
    EXPECT_EQ(info.st_mtim.tv_nsec, 500);
    EXPECT_EQ(testing::names_in(roll()), std::vector<std::string>{"frame 1.jpg"});
    EXPECT_TRUE(stdfs::is_empty(journal()));
    // The new file was synced before the photo's first byte changed, the photo after its last.
    ASSERT_EQ(recorder.syncs.size(), 2u);
    EXPECT_NE(recorder.syncs[0].inode, inode);
    EXPECT_EQ(recorder.syncs[0].target_then, c.earlier);
    EXPECT_EQ(recorder.syncs[1].inode, inode);
    EXPECT_EQ(recorder.syncs[1].target_then, c.written);
  }
}

// A disk that fills while the bytes past the photo's old end are written: the photo, under
// every name, is as it was, and the new file goes.
TEST_F(TemporaryFileCommitTest, ATargetWithOtherNamesStaysAsItWasWhenItsDiskFills) {
  const stdfs::path photo = roll() / "frame 1.jpg";
  const stdfs::path other = roll() / "frame 1 (link).jpg";
  const std::string earlier(4096, 'o');
  testing::write_file(photo, earlier);
  stdfs::create_hard_link(photo, other);
  TemporaryFile file(photo, journal());
  ASSERT_OK(file.create_for_child(-1));
  testing::write_file(file.path(), std::string(20000, 'n'));
  {
    testing::WriteSizeLimit full(8192);
    EXPECT_ERROR_TEXT(file.commit_into_target(held(photo).get()), "File too large (os error 27)");
  }
  EXPECT_EQ(testing::read_file(photo), earlier);
  EXPECT_EQ(testing::read_file(other), earlier);
}

}  // namespace
}  // namespace gl::fs
