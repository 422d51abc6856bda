// The system calls of a move that never replaces a file, swappable in tests, which cannot
// make a file system lack RENAME_NOREPLACE, or an unlink fail right after a link, any other way.
#pragma once

#include <functional>

namespace gl::fs {

/// renameat2(2) of `from` to `to` with RENAME_NOREPLACE, or the stand-in a test set: 0, or -1
/// with errno set.
int rename_noreplace(const char* from, const char* to);

/// unlink(2) of `path`, or the stand-in a test set: 0, or -1 with errno set.
int unlink_name(const char* path);

/// Stand-ins for the calls above; an empty function restores the system call.
struct MoveCalls {
  std::function<int(const char* from, const char* to)> rename_noreplace;
  std::function<int(const char* path)> unlink;
};

/// Replaces the system calls of rename_noreplace and unlink_name for a test; `MoveCalls{}`
/// restores both.
void set_move_calls_for_testing(MoveCalls calls);

}  // namespace gl::fs
