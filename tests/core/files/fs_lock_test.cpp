// The lock of a file that several processes read, change and write back.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <thread>

#include "core/files/fs.h"
#include "support/expect.h"
#include "support/temp_home.h"

namespace gl::fs {
namespace {

namespace stdfs = std::filesystem;

// Whether another open file of `path` could take the lock now.
bool lock_is_free(const stdfs::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  EXPECT_GE(fd, 0) << path;
  const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
  EXPECT_TRUE(free || errno == EWOULDBLOCK);
  ::close(fd);
  return free;
}

TEST(FileLock, IsHeldUntilDestroyedAndItsFileStays) {
  testing::TempHome home;
  const stdfs::path target = home.root() / "usage.json";
  const stdfs::path lock_file = home.root() / "usage.json.lock";
  {
    std::optional<FileLock> held;
    {
      auto lock = lock_for(target);
      ASSERT_TRUE(lock) << lock.error();
      held.emplace(std::move(lock).value());
    }
    EXPECT_FALSE(lock_is_free(lock_file));  // moved, still held
    EXPECT_FALSE(stdfs::exists(target));
  }
  EXPECT_TRUE(lock_is_free(lock_file));
  EXPECT_TRUE(stdfs::is_regular_file(lock_file));
  auto again = lock_for(target);
  ASSERT_TRUE(again) << again.error();
  EXPECT_FALSE(lock_is_free(lock_file));
}

TEST(FileLock, RefusesWhatIsNotAFileWithoutWaiting) {
  testing::TempHome home;
  const stdfs::path fifo = home.root() / "state.json.lock";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_ERROR_TEXT(lock_for(home.root() / "state.json"), not_regular_text(fifo));
  stdfs::create_directories(home.root() / "folder.lock");
  // Each failure names the lock file.
  EXPECT_ERROR_TEXT(lock_for(home.root() / "folder"),
                    "Is a directory (os error 21): " + (home.root() / "folder.lock").string());
  EXPECT_ERROR_TEXT(
      lock_for(home.root() / "missing" / "x"),
      "No such file or directory (os error 2): " + (home.root() / "missing" / "x.lock").string());
}

// A lock another process holds is waited for only so long; then the text names the file.
TEST(FileLock, AHeldLockIsWaitedForABoundedTimeThenNamed) {
  testing::TempHome home;
  const stdfs::path target = home.root() / "sync_state.json";
  auto first = lock_for(target);
  ASSERT_TRUE(first) << first.error();
  // Another open file of the lock file, as another process has: flock keeps the two apart.
  EXPECT_ERROR_TEXT(lock_for(target, std::chrono::milliseconds(200)),
                    target.string() + " is in use by another GrainLedger; try again");
  std::optional<FileLock> held(std::move(first).value());
  std::thread release([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    held.reset();
  });
  auto second = lock_for(target, std::chrono::seconds(5));  // taken once it is let go
  release.join();
  ASSERT_TRUE(second) << second.error();
  EXPECT_FALSE(lock_is_free(home.root() / "sync_state.json.lock"));
}

// A lock file that a copy or a restore left read-only locks all the same, for its owner, and
// for a plain user too (the tests may run as root, whom no mode refuses).
TEST(FileLock, ALockFileLeftReadOnlyStillLocks) {
  testing::TempHome home;
  const stdfs::path folder = home.root() / "app data";
  const stdfs::path target = folder / "usage.json";
  const stdfs::path lock_file = folder / "usage.json.lock";
  stdfs::create_directories(folder);
  ASSERT_TRUE(lock_for(target));  // made, and let go
  ASSERT_EQ(::chmod(lock_file.c_str(), 0444), 0);
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0);
    ASSERT_EQ(::chown(lock_file.c_str(), 65534, 65534), 0);
    ASSERT_EQ(::chmod(home.root().c_str(), 0755), 0);
  }
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(90);
    auto lock = lock_for(target, std::chrono::milliseconds(200));
    if (!lock) ::_exit(1);
    ::_exit(lock_is_free(lock_file) ? 2 : 0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the lock refused, 2: taken but not held, 90: no "
                                       "plain user to become";
  EXPECT_EQ(stdfs::status(lock_file).permissions(), stdfs::perms(0444)) << "left as it was";
}

}  // namespace
}  // namespace gl::fs
