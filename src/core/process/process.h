// Child processes: fixed argument lists, never a shell; both output streams drained together.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/result.h"

namespace gl::process {

/// Descriptors of the caller's that stand for the child's standard streams (each -1: the
/// usual stream). They stay the caller's: the child gets copies.
struct ChildDescriptors {
  int input = -1;   // the child's stdin, in place of stdin_data (run() only)
  int output = -1;  // the child's stdout; nothing of it is captured then (run() only)
};

/// The file-creation mask of the program's own helper processes (ExifTool, the image tool).
inline constexpr mode_t kHelperUmask = 077;

struct Command {
  std::filesystem::path program;  // absolute, or a bare name looked up along PATH
  std::vector<std::string> args;  // argv[1..]
  std::optional<std::filesystem::path> working_directory{};
  std::map<std::string, std::string> extra_env{};  // added to the inherited environment
  std::optional<std::string> stdin_data{};         // written to the child's stdin, then closed
  ChildDescriptors descriptors{};
  /// The child's file-creation mask; unset, it keeps this process's. The program's own helpers
  /// take 077, so that nothing they make is readable by others while it is being written.
  std::optional<mode_t> umask{};
};

struct Output {
  std::optional<int> exit_code;  // set when the child exited
  std::optional<int> signal;     // set when a signal ended it
  std::string stdout_text;
  std::string stderr_text;
  bool success() const { return exit_code && *exit_code == 0; }
};

/// Finds `name` along PATH, using only absolute PATH entries; a name with a "/" is taken as
/// is. Returns the absolute path of an executable regular file, or nothing.
std::optional<std::filesystem::path> find_executable(const std::string& name);

/// Runs the child to its end, blocking the calling thread, draining stdout and stderr
/// together (megabytes on both never deadlock). The child ends with the program: should
/// this process die first, the child is killed (a parent-death signal; the calling thread,
/// the one it is tied to, waits for it). It holds the descriptors of every live
/// KeptOpenByChildren of this thread. Error: a start failure with the OS text, e.g. "No
/// such file or directory (os error 2)".
Result<Output> run(const Command& command);

/// Starts the child detached, without waiting; it is reaped in the background. It outlives
/// the program (it opens things for the user) and holds nothing of it open.
/// Error: the OS text of the start failure.
Result<void> spawn_detached(const Command& command);

/// While it lives, every child that run() starts on the constructing thread holds a copy of
/// `fd` (as one of its descriptors from 3 up) until that child and whatever it starts have
/// ended. A lock taken through `fd` (flock(2)) is then held as long as anything that may
/// write for this thread's work is alive, even after this process has ended. Destroy it on
/// the thread that made it.
class KeptOpenByChildren {
 public:
  explicit KeptOpenByChildren(int fd);
  ~KeptOpenByChildren();
  KeptOpenByChildren(const KeptOpenByChildren&) = delete;
  KeptOpenByChildren& operator=(const KeptOpenByChildren&) = delete;

 private:
  int fd_;
};

}  // namespace gl::process
