// File-system helpers on plain system calls, so every error reads "<description> (os error N)".
#include "core/files/fs.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <string>
#include <thread>

#include "core/files/move_calls.h"
#include "core/files/temporary_names.h"
#include "core/os_error.h"

namespace gl::fs {
namespace {

FileFailure at(FileStep step, Failure failure) { return FileFailure{std::move(failure), step}; }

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

// The one loop of write_all: 0 once every byte is written, else the errno of the write.
int write_every_byte(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    bytes.remove_prefix(static_cast<size_t>(written));
  }
  return 0;
}

// Closes `fd` and reports a failed close (which may carry a delayed write error).
Result<void> close_checked(UniqueFd& fd, const std::filesystem::path& shown) {
  if (const int error = fd.close(); error != 0 && error != EINTR) {
    return fail(write_error_text(error, shown));
  }
  return ok();
}

}  // namespace

Result<void> write_all(int fd, std::string_view bytes) {
  if (const int error = write_every_byte(fd, bytes); error != 0) return fail(os_error_text(error));
  return ok();
}

Result<void> write_all(int fd, std::string_view bytes, const std::filesystem::path& target) {
  if (const int error = write_every_byte(fd, bytes); error != 0) {
    return fail(write_error_text(error, target));
  }
  return ok();
}

std::string write_error_text(int error, const std::filesystem::path& target) {
  if (error == ENOSPC || error == EDQUOT) return os_error_text(error) + ": " + target.string();
  return os_error_text(error);
}

bool same_file(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

std::filesystem::path descriptor_path(int fd, const std::filesystem::path& otherwise) {
  std::filesystem::path held = "/proc/self/fd/" + std::to_string(fd);
  struct stat by_link, by_fd;
  if (::stat(held.c_str(), &by_link) == 0 && ::fstat(fd, &by_fd) == 0 &&
      same_file(by_link, by_fd)) {
    return held;
  }
  return otherwise;
}

Result<UniqueFd, OsFailure> reopen(int held, int flags, int folder,
                                   const std::filesystem::path& name) {
  const auto failed = [](int error) { return OsFailure{fail(os_error_text(error)), error}; };
  if (const auto through = descriptor_path(held); !through.empty()) {
    UniqueFd opened(::open(through.c_str(), flags | O_CLOEXEC));
    if (!opened) return failed(errno);
    return opened;
  }
  UniqueFd opened(::openat(folder, name.c_str(), flags | O_NOFOLLOW | O_CLOEXEC));
  if (!opened) return failed(errno);
  struct stat was, is;
  if (::fstat(held, &was) != 0 || ::fstat(opened.get(), &is) != 0) return failed(errno);
  if (!same_file(was, is)) return failed(ESTALE);
  return opened;
}

Result<void> create_dir_all(const std::filesystem::path& path) { return create_recursively(path); }

std::string not_regular_text(const std::filesystem::path& path) {
  return "Not a regular file: " + path.string();
}

std::string too_large_text(const std::filesystem::path& path) {
  return "File is too large to read: " + path.string();
}

Result<UniqueFd> open_for_reading(const std::filesystem::path& path) {
  // O_NONBLOCK: opening a FIFO without a writer would otherwise wait for one forever.
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!fd) return fail(last_os_error_text());
  return fd;
}

Result<void> require_regular(int fd, const std::filesystem::path& path) {
  struct stat info;
  if (::fstat(fd, &info) != 0) return fail(last_os_error_text());
  if (S_ISDIR(info.st_mode)) return fail(os_error_text(EISDIR));
  if (!S_ISREG(info.st_mode)) return fail(not_regular_text(path));
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0 && (flags & O_NONBLOCK)) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return ok();
}

Result<UniqueFd> open_regular(const std::filesystem::path& path) {
  auto fd = open_for_reading(path);
  if (!fd) return fd;
  if (auto regular = require_regular(fd->get(), path); !regular) return regular.failure();
  return fd;
}

FileResult<std::string> read_file(const std::filesystem::path& path, std::uint64_t limit) {
  auto opened = open_for_reading(path);
  if (!opened) return at(FileStep::kOpen, opened.failure());
  const int fd = opened->get();
  if (auto regular = require_regular(fd, path); !regular) {
    return at(FileStep::kRead, regular.failure());
  }
  std::string bytes;
  struct stat info;
  if (::fstat(fd, &info) == 0 && info.st_size > 0) {
    if (static_cast<std::uint64_t>(info.st_size) > limit) {
      return at(FileStep::kRead, fail(too_large_text(path)));
    }
    bytes.reserve(static_cast<size_t>(info.st_size));
  }
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      return at(FileStep::kRead, fail(last_os_error_text()));
    }
    // A file that grows while it is read (or a file system that reports no size) stops here.
    if (bytes.size() + static_cast<size_t>(got) > limit) {
      return at(FileStep::kRead, fail(too_large_text(path)));
    }
    bytes.append(buffer, static_cast<size_t>(got));
  }
  return bytes;
}

Result<void> write_file(const std::filesystem::path& path, std::string_view bytes) {
  UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (!fd) return fail(last_os_error_text());
  if (auto written = write_all(fd.get(), bytes, path); !written) return written;
  return close_checked(fd, path);
}

namespace {

// Creates `temporary` exclusively, never through a link; a leftover of an interrupted write is
// removed and the create tried once more. Whatever cannot be removed (a folder, say) makes the
// second create fail with its own text.
Result<UniqueFd> create_fresh(const std::filesystem::path& temporary, unsigned mode) {
  constexpr int kFlags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
  UniqueFd fd(::open(temporary.c_str(), kFlags, static_cast<mode_t>(mode)));
  if (!fd && errno == EEXIST) {
    ::unlink(temporary.c_str());
    fd.reset(::open(temporary.c_str(), kFlags, static_cast<mode_t>(mode)));
  }
  if (!fd) return fail(last_os_error_text());
  return fd;
}

// `shown` is the file the write is for (the target), named in a full-disk text.
FileResult<void> write_fresh(const std::filesystem::path& temporary, std::string_view bytes,
                             unsigned mode, bool sync, const std::filesystem::path& shown) {
  auto fd = create_fresh(temporary, mode);
  if (!fd) return at(FileStep::kOpen, fd.failure());
  auto discard = [&](Failure failure) -> FileResult<void> {
    ::unlink(temporary.c_str());
    return at(FileStep::kWrite, std::move(failure));
  };
  if (auto written = write_all(fd->get(), bytes, shown); !written) {
    return discard(written.failure());
  }
  if (sync && ::fsync(fd->get()) != 0) return discard(fail(write_error_text(errno, shown)));
  if (auto closed = close_checked(*fd, shown); !closed) return discard(closed.failure());
  return {};
}

}  // namespace

FileResult<void> write_atomic(const std::filesystem::path& target,
                              const std::filesystem::path& temporary, std::string_view bytes,
                              unsigned mode) {
  // Renaming over a device node would put a plain file in its place (/dev/null, say).
  struct stat info;
  if (::stat(target.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
    if (S_ISDIR(info.st_mode)) return at(FileStep::kOpen, fail(os_error_text(EISDIR)));
    return at(FileStep::kOpen, fail(not_regular_text(target)));
  }
  if (auto written = write_fresh(temporary, bytes, mode, true, target); !written) return written;
  if (::rename(temporary.c_str(), target.c_str()) != 0) {
    const Failure failure = fail(last_os_error_text());
    ::unlink(temporary.c_str());
    return at(FileStep::kRename, failure);
  }
  return {};
}

Result<void> write_unsynced(const std::filesystem::path& target,
                            const std::filesystem::path& temporary, std::string_view bytes,
                            unsigned mode) {
  return write_fresh(temporary, bytes, mode, false, target);
}

Result<void> sync_file_system(const std::filesystem::path& folder) {
  const UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd) return fail(last_os_error_text());
  if (::syncfs(fd.get()) != 0) return fail(last_os_error_text());
  return ok();
}

bool ends_with_separator(std::string_view path) { return path.ends_with('/'); }

FileResult<void> replace_file(const std::filesystem::path& target, std::string_view bytes,
                              unsigned mode) {
  return write_atomic(target, temporary_beside(target), bytes, mode);
}

namespace {

OsFailure os_failure(int error) { return OsFailure{fail(os_error_text(error)), error}; }

// Whether `a` and `b` are names of one file (links not followed).
bool same_entry(const std::filesystem::path& a, const std::filesystem::path& b) {
  struct stat first;
  struct stat second;
  return ::lstat(a.c_str(), &first) == 0 && ::lstat(b.c_str(), &second) == 0 &&
         same_file(first, second);
}

// renameat2(2) errors of a file system (or a kernel) without RENAME_NOREPLACE.
bool no_replace_unsupported(int error) {
  return error == EINVAL || error == ENOSYS || error == ENOTSUP || error == EOPNOTSUPP;
}

// link(2) errors of a file system that has no hard links.
bool links_unsupported(int error) {
  return error == EPERM || error == ENOTSUP || error == EOPNOTSUPP || error == ENOSYS;
}

// Takes `path` for a file of our own: 0 when it was free and is now ours, else the errno.
int reserve(const std::filesystem::path& path) {
  const UniqueFd fd(
      ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
  return fd ? 0 : errno;
}

Result<void> sync_path(const std::filesystem::path& path) {
  const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd) return fail(last_os_error_text());
  if (::fsync(fd.get()) != 0) return fail(last_os_error_text());
  return ok();
}

}  // namespace

Result<void, OsFailure> move_without_replacing(const std::filesystem::path& from,
                                               const std::filesystem::path& to) {
  if (rename_noreplace(from.c_str(), to.c_str()) == 0) return {};
  if (const int error = errno; !no_replace_unsupported(error)) return os_failure(error);
  // A link is refused where the name is taken, as the rename would be; the old name goes once
  // the new one stands.
  if (::link(from.c_str(), to.c_str()) != 0) return os_failure(errno);
  if (unlink_name(from.c_str()) != 0) {
    // Left in place, the new name would be a second one of the file that nobody asked for:
    // it goes again, and the move fails with the unlink's error. Only while the old name
    // still holds the file, though: one that someone took away meanwhile leaves the new
    // name the file's last.
    const int error = errno;
    if (same_entry(from, to)) unlink_name(to.c_str());
    return os_failure(error);
  }
  return {};
}

std::filesystem::path NameSeries::at(unsigned number) const {
  if (number <= 1) return folder / (stem + suffix);
  return folder / (stem + "_" + std::to_string(number) + suffix);
}

Result<std::filesystem::path> place_under_first_free_name(const std::filesystem::path& temporary,
                                                          const NameSeries& names) {
  bool use_moves = true;  // false on a file system without hard links
  for (unsigned number = names.first;; ++number) {
    const std::filesystem::path candidate = names.at(number);
    if (use_moves) {
      auto moved = move_without_replacing(temporary, candidate);
      if (moved) return candidate;
      const int error = moved.failure().error;
      if (error == EEXIST) continue;
      if (!links_unsupported(error)) {
        ::unlink(temporary.c_str());
        return fail(moved.error());
      }
      use_moves = false;
    }
    const int error = reserve(candidate);
    if (error == EEXIST) continue;
    if (error != 0 || ::rename(temporary.c_str(), candidate.c_str()) != 0) {
      const Failure failure = fail(os_error_text(error != 0 ? error : errno));
      if (error == 0) ::unlink(candidate.c_str());
      ::unlink(temporary.c_str());
      return failure;
    }
    return candidate;
  }
}

Result<std::filesystem::path> create_under_first_free_name(const NameSeries& names,
                                                           std::string_view bytes) {
  const std::filesystem::path first = names.at(names.first);
  const std::filesystem::path temporary = temporary_beside(first);
  if (auto written = write_unsynced(first, temporary, bytes); !written) {
    return written.failure();
  }
  if (auto synced = sync_path(temporary); !synced) {
    ::unlink(temporary.c_str());
    return synced.failure();
  }
  return place_under_first_free_name(temporary, names);
}

std::string in_use_text(const std::filesystem::path& target) {
  return target.string() + " is in use by another GrainLedger; try again";
}

Result<FileLock> lock_for(const std::filesystem::path& target, std::chrono::milliseconds wait) {
  std::filesystem::path path = target;
  path += ".lock";
  // O_NONBLOCK: a FIFO at that path must not hold the caller up before it is refused.
  constexpr int kFlags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
  UniqueFd owned(::open(path.c_str(), O_RDWR | O_CREAT | kFlags, 0644));
  // A lock file left read-only (0444) still locks: flock(2) needs no write access locally.
  // Write access comes first all the same, since NFS takes an exclusive flock only on a file
  // open for writing.
  if (!owned && errno == EACCES) {
    const int denied = errno;
    owned.reset(::open(path.c_str(), O_RDONLY | kFlags));
    if (!owned) errno = denied;
  }
  if (!owned) return fail(last_os_error_text() + ": " + path.string());
  const int fd = owned.get();
  FileLock lock(std::move(owned));
  if (auto regular = require_regular(fd, path); !regular) {
    const std::string& text = regular.error();
    return fail(text == not_regular_text(path) ? text : text + ": " + path.string());
  }
  // Polled rather than waited for: a process that holds the lock and is stuck must not hold
  // this one up for longer than a person would wait.
  const auto deadline = std::chrono::steady_clock::now() + wait;
  auto pause = std::chrono::milliseconds(2);
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) return fail(last_os_error_text() + ": " + path.string());
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) return fail(in_use_text(target));
    std::this_thread::sleep_for(
        std::min<std::chrono::steady_clock::duration>(pause, deadline - now));
    pause = std::min(pause * 2, std::chrono::milliseconds(50));
  }
  return lock;
}

}  // namespace gl::fs
