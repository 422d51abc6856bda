// File-system helpers on plain system calls, so every error reads "<description> (os error N)".
#include "core/fs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <string>

#include "core/os_error.h"

namespace gl::fs {
namespace {

bool is_folder(const std::filesystem::path& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// One mkdir; an existing folder counts as made. Returns 0 or the errno to handle.
int make_one(const std::filesystem::path& path) {
  if (::mkdir(path.c_str(), 0777) == 0) return 0;
  const int error = errno;
  if (error == EEXIST && is_folder(path)) return 0;
  return error;
}

Result<void> create_recursively(const std::filesystem::path& path) {
  if (path.empty()) return ok();
  int error = make_one(path);
  if (error == 0) return ok();
  // ENOTDIR means a file sits somewhere above: descending reports it as EEXIST where it is.
  if (error == ENOENT || error == ENOTDIR) {
    const std::filesystem::path parent = path.parent_path();
    if (parent.empty() || parent == path) return fail(os_error_text(error));
    auto made = create_recursively(parent);
    if (!made) return made;
    error = make_one(path);
    if (error == 0) return ok();
  } else if (is_folder(path)) {
    return ok();  // e.g. EACCES or EROFS on a folder that is already there
  }
  return fail(os_error_text(error));
}

Result<void> write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return fail(last_os_error_text());
    }
    bytes.remove_prefix(static_cast<size_t>(written));
  }
  return ok();
}

// Closes `fd` and reports a failed close (which may carry a delayed write error).
Result<void> close_checked(int fd) {
  if (::close(fd) != 0 && errno != EINTR) return fail(last_os_error_text());
  return ok();
}

}  // namespace

Result<void> create_dir_all(const std::filesystem::path& path) { return create_recursively(path); }

Result<std::string> read_file(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail(last_os_error_text());
  std::string bytes;
  struct stat info;
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
    bytes.reserve(static_cast<size_t>(info.st_size));
  }
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      ::close(fd);
      return fail(os_error_text(error));
    }
    bytes.append(buffer, static_cast<size_t>(got));
  }
  ::close(fd);
  return bytes;
}

Result<void> write_file(const std::filesystem::path& path, std::string_view bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return fail(last_os_error_text());
  auto written = write_all(fd, bytes);
  if (!written) {
    ::close(fd);
    return written;
  }
  return close_checked(fd);
}

namespace {

// Creates `temporary` exclusively, never through a link; a leftover of an interrupted write is
// removed and the create tried once more. Whatever cannot be removed (a folder, say) makes the
// second create fail with its own text.
Result<int> create_fresh(const std::filesystem::path& temporary, unsigned mode) {
  constexpr int kFlags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
  int fd = ::open(temporary.c_str(), kFlags, static_cast<mode_t>(mode));
  if (fd < 0 && errno == EEXIST) {
    ::unlink(temporary.c_str());
    fd = ::open(temporary.c_str(), kFlags, static_cast<mode_t>(mode));
  }
  if (fd < 0) return fail(last_os_error_text());
  return fd;
}

Result<void> write_fresh(const std::filesystem::path& temporary, std::string_view bytes,
                         unsigned mode, bool sync) {
  auto fd = create_fresh(temporary, mode);
  if (!fd) return fd.failure();
  auto discard = [&](Failure failure) -> Result<void> {
    ::unlink(temporary.c_str());
    return failure;
  };
  if (auto written = write_all(*fd, bytes); !written) {
    ::close(*fd);
    return discard(written.failure());
  }
  if (sync && ::fsync(*fd) != 0) {
    const int error = errno;
    ::close(*fd);
    return discard(fail(os_error_text(error)));
  }
  if (auto closed = close_checked(*fd); !closed) return discard(closed.failure());
  return ok();
}

}  // namespace

Result<void> write_atomic(const std::filesystem::path& target,
                          const std::filesystem::path& temporary, std::string_view bytes,
                          unsigned mode) {
  if (auto written = write_fresh(temporary, bytes, mode, true); !written) return written;
  if (::rename(temporary.c_str(), target.c_str()) != 0) {
    const Failure failure = fail(last_os_error_text());
    ::unlink(temporary.c_str());
    return failure;
  }
  return ok();
}

Result<void> write_unsynced(const std::filesystem::path& temporary, std::string_view bytes,
                            unsigned mode) {
  return write_fresh(temporary, bytes, mode, false);
}

Result<void> sync_file_system(const std::filesystem::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return fail(last_os_error_text());
  if (::syncfs(fd) != 0) {
    const int error = errno;
    ::close(fd);
    return fail(os_error_text(error));
  }
  ::close(fd);
  return ok();
}

Result<void> replace_file(const std::filesystem::path& target, std::string_view bytes,
                          unsigned mode) {
  static std::atomic<unsigned> counter{0};
  const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
  std::string name = "." + target.filename().string() + "." + std::to_string(::getpid()) + "-" +
                     std::to_string(stamp) + "-" + std::to_string(counter.fetch_add(1)) + ".tmp";
  return write_atomic(target, target.parent_path() / name, bytes, mode);
}

}  // namespace gl::fs
