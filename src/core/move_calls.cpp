// renameat2(2) and unlink(2) behind a seam that tests fill.
#include "core/move_calls.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <utility>

namespace gl::fs {
namespace {

std::mutex calls_mutex;
std::atomic<bool> calls_overridden{false};
MoveCalls calls_override;

}  // namespace

int rename_noreplace(const char* from, const char* to) {
  if (calls_overridden.load(std::memory_order_acquire)) {
    std::lock_guard lock(calls_mutex);
    if (calls_override.rename_noreplace) return calls_override.rename_noreplace(from, to);
  }
  return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
}

int unlink_name(const char* path) {
  if (calls_overridden.load(std::memory_order_acquire)) {
    std::lock_guard lock(calls_mutex);
    if (calls_override.unlink) return calls_override.unlink(path);
  }
  return ::unlink(path);
}

void set_move_calls_for_testing(MoveCalls calls) {
  std::lock_guard lock(calls_mutex);
  calls_overridden.store(calls.rename_noreplace || calls.unlink, std::memory_order_release);
  calls_override = std::move(calls);
}

}  // namespace gl::fs
