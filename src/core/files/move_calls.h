// The system calls of a move that never replaces a file and of an exchange of two names,
// swappable in tests, which cannot make a file system lack RENAME_NOREPLACE or
// RENAME_EXCHANGE, an unlink fail right after a link, or a process die between two renames, any
// other way.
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

/// renameat2(2) of `a` and `b` with RENAME_EXCHANGE, or the stand-in a test set: 0, or -1 with
/// errno set.
int rename_exchange(const char* a, const char* b);

/// rename(2) of `from` to `to`, or the stand-in a test set: 0, or -1 with errno set.
int rename_name(const char* from, const char* to);

/// Stand-ins for rename_exchange and rename_name; an empty function restores the system call.
struct SwapCalls {
  std::function<int(const char* a, const char* b)> rename_exchange;
  std::function<int(const char* from, const char* to)> rename;
};

/// Replaces the system calls of rename_exchange and rename_name for a test; `SwapCalls{}`
/// restores both.
void set_swap_calls_for_testing(SwapCalls calls);

}  // namespace gl::fs
