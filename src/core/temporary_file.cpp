// Temporary files beside their targets, their journal and the removal of stale ones.
#include "core/temporary_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>
#include <utility>

#include "core/copy_in_place.h"
#include "core/file_sync.h"
#include "core/fs.h"
#include "core/os_error.h"

namespace gl::fs {
namespace {

namespace stdfs = std::filesystem;

// True when the process a temporary name carries is gone, so nothing writes the file any
// more; a running process (or one we may not signal) keeps it.
bool writer_gone(std::string_view name) {
  const auto owner = temporary_owner(name);
  if (!owner) return false;
  if (*owner == static_cast<long>(::getpid())) return false;
  if (*owner > 0 && (::kill(static_cast<pid_t>(*owner), 0) == 0 || errno == EPERM)) return false;
  return true;
}

// Removes `path` when it is a regular file (a link or a folder of the same name stays).
void remove_regular(const stdfs::path& path) {
  struct stat info;
  if (::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)) ::unlink(path.c_str());
}

// Removes the folder `path` with everything in it, when it is a folder (never through a link).
void remove_folder(const stdfs::path& path) {
  struct stat info;
  if (::lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return;
  std::error_code ignored;
  stdfs::remove_all(path, ignored);
}

// The first line of an entry: what the path below it is.
constexpr const char* kFileTag = "file";
constexpr const char* kFolderTag = "folder";

template <class Visit>
void for_each_name(const stdfs::path& folder, Visit visit) {
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (dir == nullptr) return;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    visit(name);
  }
  ::closedir(dir);
}

// Writes the journal entry `entry` holding `recorded`; a failure leaves no entry.
bool record(const stdfs::path& entry, const std::string& recorded) {
  const int fd = ::open(entry.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  const bool whole =
      ::write(fd, recorded.data(), recorded.size()) == static_cast<ssize_t>(recorded.size());
  if (::close(fd) != 0 || !whole) {
    ::unlink(entry.c_str());
    return false;
  }
  return true;
}

// Closes a file this process wrote (`fd`, open) or a child wrote (`fd` < 0, at `path`),
// synced first when `sync`. close may carry a delayed write error (a full disk on a network
// file system). Error: the OS text, a full disk's naming `target`.
Result<void> close_file(int& fd, const stdfs::path& path, const stdfs::path& target, bool sync) {
  Result<void> done = ok();
  if (fd < 0 && sync) {
    fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return fail(last_os_error_text());
  }
  if (fd < 0) return done;
  if (sync && sync_file(fd) != 0) done = fail(write_error_text(errno, target));
  if (::close(std::exchange(fd, -1)) != 0 && done && errno != EINTR) {
    done = fail(write_error_text(errno, target));
  }
  return done;
}

// Gives `from` the name `to` only where nothing is: the system's no-replace rename, or a
// link and an unlink on a file system that lacks it.
Result<void> move_without_replacing(const stdfs::path& from, const stdfs::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
    return ok();
  }
  if (errno != EINVAL && errno != ENOSYS) return fail(last_os_error_text());
  if (::link(from.c_str(), to.c_str()) != 0) return fail(last_os_error_text());
  ::unlink(from.c_str());
  return ok();
}

}  // namespace

std::string write_error_text(int error, const stdfs::path& target) {
  if (error == ENOSPC || error == EDQUOT) return os_error_text(error) + ": " + target.string();
  return os_error_text(error);
}

PendingEntry::PendingEntry(const stdfs::path& journal, const stdfs::path& path, Kind kind) {
  if (journal.empty()) return;
  std::error_code error;
  const stdfs::path absolute = stdfs::absolute(path, error);
  if (error || !create_dir_all(journal)) return;
  // A temporary file of ours gives the entry its own name; anything else a fresh one of that
  // form, so that the entry carries the process id either way.
  const std::string name = path.filename().string();
  const bool ours = temporary_owner(name) == static_cast<long>(::getpid());
  entry_ = journal / (ours ? stdfs::path(name) : temporary_beside(path).filename());
  const char* tag = kind == Kind::kFolder ? kFolderTag : kFileTag;
  if (!record(entry_, std::string(tag) + "\n" + absolute.string())) entry_.clear();
}

PendingEntry& PendingEntry::operator=(PendingEntry&& other) noexcept {
  if (this != &other) {
    done();
    entry_ = std::exchange(other.entry_, {});
  }
  return *this;
}

void PendingEntry::done() {
  if (!entry_.empty()) ::unlink(std::exchange(entry_, {}).c_str());
}

TemporaryFile::TemporaryFile(stdfs::path target, stdfs::path journal)
    : target_(std::move(target)), path_(temporary_beside(target_)), journal_(std::move(journal)) {}

TemporaryFile::~TemporaryFile() {
  if (fd_ >= 0) ::close(fd_);
  if (created_ && !committed_) ::unlink(path_.c_str());
}

void TemporaryFile::reserve() {
  entry_ = PendingEntry(journal_, path_, PendingEntry::Kind::kFile);
  created_ = true;
}

Result<void> TemporaryFile::create(unsigned mode) {
  entry_ = PendingEntry(journal_, path_, PendingEntry::Kind::kFile);
  fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
               static_cast<mode_t>(mode));
  if (fd_ < 0) return fail(last_os_error_text());
  created_ = true;
  return ok();
}

Result<void> TemporaryFile::commit() {
  struct stat info;
  const bool replacing = ::stat(target_.c_str(), &info) == 0;
  Result<void> done = close_file(fd_, path_, target_, replacing);
  if (done && ::rename(path_.c_str(), target_.c_str()) != 0) done = fail(last_os_error_text());
  committed_ = static_cast<bool>(done);
  if (committed_) entry_.done();
  return done;
}

Result<void> TemporaryFile::commit_as_new() {
  Result<void> done = close_file(fd_, path_, target_, false);
  if (done) done = move_without_replacing(path_, target_);
  committed_ = static_cast<bool>(done);
  if (committed_) entry_.done();
  return done;
}

Result<void> TemporaryFile::commit_into_target() {
  if (auto closed = close_file(fd_, path_, target_, false); !closed) return closed;
  const int from = ::open(path_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (from < 0) return fail(last_os_error_text());
  if (sync_file(from) != 0) {
    const std::string text = write_error_text(errno, target_);
    ::close(from);
    return fail(text);
  }
  // Non-blocking: a FIFO put at the target's name is refused, never waited on.
  const int to = ::open(target_.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (to < 0) {
    const std::string text = last_os_error_text();
    ::close(from);
    return fail(text);
  }
  // Until the target is whole again this file is the one whole copy of the new bytes: out of
  // the journal, a start after a kill in between keeps it.
  entry_.done();
  Result<void> done = copy_in_place(from, to, target_);
  ::close(from);
  if (::close(to) != 0 && done && errno != EINTR) done = fail(write_error_text(errno, target_));
  if (done) ::unlink(path_.c_str());
  committed_ = static_cast<bool>(done);
  return done;
}

void remove_journaled_temporaries(const stdfs::path& journal) {
  for_each_name(journal, [&](std::string_view name) {
    if (!writer_gone(name)) return;
    const stdfs::path entry = journal / name;
    if (auto recorded = read_file(entry, 8192)) {
      const std::string_view text = *recorded;
      const std::size_t line = text.find('\n');
      const std::string_view tag = line == std::string_view::npos ? "" : text.substr(0, line);
      const stdfs::path path(
          std::string(line == std::string_view::npos ? text : text.substr(line + 1)));
      if (!path.is_absolute()) {
        // nothing: only a whole path names what to remove
      } else if (tag == kFileTag) {
        remove_regular(path);
      } else if (tag == kFolderTag) {
        remove_folder(path);
      } else if (tag.empty() && path.filename() == name) {
        remove_regular(path);  // an entry of earlier versions: the file of the entry's name
      }
    }
    remove_regular(entry);
  });
}

}  // namespace gl::fs
