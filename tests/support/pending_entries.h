// Journal entries for tests of the journal and of the temporary files it records: entries
// written as the journal writes them, processes that have ended, and a fixture with a roll
// folder and the journal of a temporary home.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "support/temp_home.h"

namespace gl::testing {

/// The id of a process that has ended (and been reaped).
inline long ended_process() {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  int status = 0;
  ::waitpid(child, &status, 0);
  return child;
}

/// A temporary name of the program's form for `target`, as process `pid` would make it.
inline std::string temporary_name(const std::string& target, long pid) {
  return "." + target + ".grainledger-" + std::to_string(pid) + "-0123456789abcdef.tmp";
}

/// "{field}{device} {inode}\n" of what is at `path` (not followed through a link).
inline std::string identity(std::string_view field, const std::filesystem::path& path) {
  struct stat info {};
  EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
  return std::string(field) + std::to_string(info.st_dev) + " " + std::to_string(info.st_ino) +
         "\n";
}

/// An entry as the journal holds it: what `path` is, the identity of `folder` (the one that
/// holds it), and the object's own from `object` when given.
inline std::string entry_text(const char* kind, const std::filesystem::path& folder,
                              const std::string& path,
                              const std::optional<std::filesystem::path>& object = std::nullopt) {
  std::string text = std::string(kind) + "\n" + identity("folder ", folder) + path;
  text += '\0';
  if (object) text += identity("inode ", *object);
  return text;
}

/// Whether another open file of `entry` could take its lock now.
inline bool lock_is_free(const std::filesystem::path& entry) {
  const int fd = ::open(entry.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
  ::close(fd);
  return free;
}

/// A temporary home with a roll folder in it and the journal in its app data folder, and the
/// ids of a process that has ended and of one that runs.
class JournalTest : public ::testing::Test {
 protected:
  std::filesystem::path roll() const { return home_.home() / "roll 1"; }
  std::filesystem::path journal() const { return home_.app_data() / "pending_writes"; }

  TempHome home_;
  const long gone_ = ended_process();
  const long running_ = static_cast<long>(::getppid());
};

}  // namespace gl::testing
