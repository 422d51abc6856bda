// Writing a file's bytes over another's in place: the tail first, then the head, then the
// length, then a sync.
#include "core/copy_in_place.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "core/file_sync.h"
#include "core/fs.h"
#include "core/os_error.h"
#include "core/temporary_file.h"

namespace gl::fs {
namespace {

constexpr std::size_t kCopyBytes = 1 << 20;

// Copies the bytes [begin, end) of `from` to the same offsets of `to`. Error: the OS text;
// a source that ends early reads as an I/O error.
Result<void> copy_range(int from, int to, off_t begin, off_t end, std::vector<char>& buffer,
                        const std::filesystem::path& shown) {
  for (off_t at = begin; at < end;) {
    const auto wanted = static_cast<std::size_t>(std::min<off_t>(end - at, buffer.size()));
    const ssize_t got = ::pread(from, buffer.data(), wanted, at);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return fail(last_os_error_text());
    if (got == 0) return fail(os_error_text(EIO));
    for (ssize_t put = 0; put < got;) {
      const ssize_t written = ::pwrite(to, buffer.data() + put, got - put, at + put);
      if (written < 0 && errno == EINTR) continue;
      if (written < 0) return fail(write_error_text(errno, shown));
      put += written;
    }
    at += got;
  }
  return ok();
}

}  // namespace

Result<void> copy_in_place(int from, int to, const std::filesystem::path& shown) {
  struct stat source;
  struct stat target;
  if (::fstat(from, &source) != 0 || ::fstat(to, &target) != 0) return fail(last_os_error_text());
  if (!S_ISREG(target.st_mode)) return fail(not_regular_text(shown));
  const off_t new_size = source.st_size;
  const off_t old_size = target.st_size;

  // Blocks for every byte before one is written, where the file system can reserve them.
  if (new_size > 0 && ::fallocate(to, FALLOC_FL_KEEP_SIZE, 0, new_size) != 0 &&
      errno != EOPNOTSUPP && errno != ENOSYS) {
    return fail(write_error_text(errno, shown));
  }
  std::vector<char> buffer(kCopyBytes);
  // What lies past the old end first: a failure there is undone by cutting the file back,
  // and the old bytes are then still all there.
  if (new_size > old_size) {
    if (auto tail = copy_range(from, to, old_size, new_size, buffer, shown); !tail) {
      if (::ftruncate(to, old_size) != 0) {
        // The old bytes are whole all the same; only the added tail may stay.
      }
      return tail;
    }
  }
  if (auto head = copy_range(from, to, 0, std::min(old_size, new_size), buffer, shown); !head) {
    return head;
  }
  if (new_size < old_size && ::ftruncate(to, new_size) != 0) {
    return fail(write_error_text(errno, shown));
  }
  // The times the writer gave the new bytes (it may have kept the photo's own); only the
  // file's owner may set them, and a file that is not the caller's keeps the time of now.
  const struct timespec times[2] = {source.st_atim, source.st_mtim};
  if (::futimens(to, times) != 0 && errno != EPERM && errno != EACCES) {
    return fail(last_os_error_text());
  }
  if (sync_file(to) != 0) return fail(write_error_text(errno, shown));
  return ok();
}

}  // namespace gl::fs
