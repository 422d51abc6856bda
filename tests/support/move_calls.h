// Stand-ins for the system calls of a move that never replaces a file: a file system without
// RENAME_NOREPLACE, and an unlink that fails right after the link.
#pragma once

#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <utility>

#include "core/files/move_calls.h"

namespace gl::testing {

/// Puts `calls` in place of the system calls until destroyed.
class MoveCallsStandIn {
 public:
  explicit MoveCallsStandIn(fs::MoveCalls calls) {
    fs::set_move_calls_for_testing(std::move(calls));
  }
  ~MoveCallsStandIn() { fs::set_move_calls_for_testing({}); }
  MoveCallsStandIn(const MoveCallsStandIn&) = delete;
  MoveCallsStandIn& operator=(const MoveCallsStandIn&) = delete;
};

/// renameat2 as a file system without RENAME_NOREPLACE answers it.
inline int rename_noreplace_unsupported(const char*, const char*) {
  errno = EINVAL;
  return -1;
}

/// An unlink that fails with `error` for `stuck`, leaving it, and removes every other name.
inline std::function<int(const char*)> unlink_failing_for(std::filesystem::path stuck, int error) {
  return [stuck = std::move(stuck), error](const char* path) {
    if (stuck != path) return ::unlink(path);
    errno = error;
    return -1;
  };
}

}  // namespace gl::testing
