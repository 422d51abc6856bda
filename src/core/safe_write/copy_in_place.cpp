// Writing a file's bytes over another's in place: the tail first, then the head, then the
// length, then a sync.
#include "core/safe_write/copy_in_place.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>
#include <vector>

#include "core/files/file_sync.h"
#include "core/files/fs.h"
#include "core/os_error.h"
#include "core/test_seam.h"

namespace gl::fs {
namespace {

constexpr std::size_t kCopyBytes = 1 << 20;

TestSeam<int(CopyStep, off_t)> step_seam;

// 0, or the errno a test has the write at `at` fail with.
int step_error(CopyStep step, off_t at) {
  return step_seam.call([](CopyStep, off_t) { return 0; }, step, at);
}

CopyInFailure failure(std::string text, bool target_changed) {
  CopyInFailure failed;
  failed.text = std::move(text);
  failed.target_changed = target_changed;
  return failed;
}

// Copies the bytes [begin, end) of `from` to the same offsets of `to`; `written` ends past
// the last byte of `to` that changed (`begin` when none did). Error: the OS text; a source
// that ends early reads as an I/O error.
Result<void> copy_range(int from, int to, off_t begin, off_t end, CopyStep step,
                        std::vector<char>& buffer, off_t& written,
                        const std::filesystem::path& shown, const std::function<void()>& changed) {
  written = begin;
  for (off_t at = begin; at < end;) {
    const auto wanted = static_cast<std::size_t>(std::min<off_t>(end - at, buffer.size()));
    const ssize_t got = ::pread(from, buffer.data(), wanted, at);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return fail(last_os_error_text());
    if (got == 0) return fail(os_error_text(EIO));
    if (const int error = step_error(step, at); error != 0) {
      return fail(write_error_text(error, shown));
    }
    for (ssize_t put = 0; put < got;) {
      const ssize_t done = ::pwrite(to, buffer.data() + put, got - put, at + put);
      if (done < 0 && errno == EINTR) continue;
      if (done < 0) return fail(write_error_text(errno, shown));
      put += done;
      written = at + put;
      changed();
    }
    at += got;
  }
  return ok();
}

}  // namespace

Result<void, CopyInFailure> copy_in_place(int from, int to, const std::filesystem::path& shown,
                                          const std::function<void()>& follow) {
  const std::function<void()> changed = follow ? follow : [] {};
  struct stat source;
  struct stat target;
  if (::fstat(from, &source) != 0 || ::fstat(to, &target) != 0) {
    return failure(last_os_error_text(), false);
  }
  if (!S_ISREG(target.st_mode)) return failure(not_regular_text(shown), false);
  const off_t new_size = source.st_size;
  const off_t old_size = target.st_size;

  if (const int error = step_error(CopyStep::kBegin, 0); error != 0) {
    return failure(write_error_text(error, shown), false);
  }
  // Blocks for every byte before one is written, where the file system can reserve them.
  if (new_size > 0 && ::fallocate(to, FALLOC_FL_KEEP_SIZE, 0, new_size) != 0 &&
      errno != EOPNOTSUPP && errno != ENOSYS) {
    return failure(write_error_text(errno, shown), false);
  }
  changed();
  std::vector<char> buffer(kCopyBytes);
  off_t written = 0;
  // Only what lies past the old end may be cut off again: the old bytes are then all there.
  const auto cut_back = [&](const Failure& failed) {
    const bool cut = new_size <= old_size || ::ftruncate(to, old_size) == 0;
    changed();
    return failure(failed.text, !cut);
  };
  // What lies past the old end first, so that a full disk is met before an old byte goes.
  if (new_size > old_size) {
    if (auto tail = copy_range(from, to, old_size, new_size, CopyStep::kTail, buffer, written,
                               shown, changed);
        !tail) {
      return cut_back(tail.failure());
    }
  }
  if (auto head = copy_range(from, to, 0, std::min(old_size, new_size), CopyStep::kHead, buffer,
                             written, shown, changed);
      !head) {
    if (written == 0) return cut_back(head.failure());
    return failure(head.error(), true);
  }
  if (new_size < old_size && ::ftruncate(to, new_size) != 0) {
    return failure(write_error_text(errno, shown), true);
  }
  changed();
  // The times the writer gave the new bytes (it may have kept the photo's own); only the
  // file's owner may set them, and a file that is not the caller's keeps the time of now.
  const struct timespec times[2] = {source.st_atim, source.st_mtim};
  if (::futimens(to, times) != 0 && errno != EPERM && errno != EACCES) {
    return failure(last_os_error_text(), true);
  }
  changed();
  if (sync_file(to) != 0) return failure(write_error_text(errno, shown), true);
  return {};
}

void set_copy_steps_for_testing(std::function<int(CopyStep step, off_t at)> step) {
  step_seam.set(std::move(step));
}

}  // namespace gl::fs
