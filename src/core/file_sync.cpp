// fsync(2) behind a seam that tests fill.
#include "core/file_sync.h"

#include <unistd.h>

#include <atomic>
#include <mutex>
#include <utility>

namespace gl::fs {
namespace {

std::mutex sync_mutex;
std::atomic<bool> sync_overridden{false};
std::function<int(int)> sync_override;

}  // namespace

int sync_file(int fd) {
  // The flag keeps ordinary syncs off the mutex; sync_override itself is read only under it.
  if (sync_overridden.load(std::memory_order_acquire)) {
    std::lock_guard lock(sync_mutex);
    if (sync_override) return sync_override(fd);
  }
  return ::fsync(fd);
}

void set_sync_for_testing(std::function<int(int fd)> sync) {
  std::lock_guard lock(sync_mutex);
  sync_overridden.store(static_cast<bool>(sync), std::memory_order_release);
  sync_override = std::move(sync);
}

}  // namespace gl::fs
