// Temporary files beside their targets, renamed into place once whole.
#include "core/temporary_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "core/copy_in_place.h"
#include "core/file_sync.h"
#include "core/fs.h"
#include "core/os_error.h"

namespace gl::fs {
namespace {

namespace stdfs = std::filesystem;

// Closes a file this process wrote (`fd`, open) or a child wrote (`fd` < 0, at `path`),
// synced first when `sync`. close may carry a delayed write error (a full disk on a network
// file system). Error: the OS text, a full disk's naming `target`.
Result<void> close_file(UniqueFd& fd, const stdfs::path& path, const stdfs::path& target,
                        bool sync) {
  Result<void> done = ok();
  if (!fd && sync) {
    fd.reset(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd) return fail(last_os_error_text());
  }
  if (!fd) return done;
  if (sync && sync_file(fd.get()) != 0) done = fail(write_error_text(errno, target));
  if (const int error = fd.close(); error != 0 && done && error != EINTR) {
    done = fail(write_error_text(error, target));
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

TemporaryFile::TemporaryFile(stdfs::path target, stdfs::path journal)
    : target_(std::move(target)), path_(temporary_beside(target_)), journal_(std::move(journal)) {}

TemporaryFile::~TemporaryFile() {
  kept_.reset();
  fd_.reset();
  if (created_ && !committed_) ::unlink(path_.c_str());
}

void TemporaryFile::journal_name_for_child() {
  kept_.reset();
  entry_ = PendingEntry(journal_, path_, PendingEntry::Kind::kFile);
  if (entry_.lock_fd() >= 0) kept_.emplace(entry_.lock_fd());
  created_ = true;
}

Result<void> TemporaryFile::create(unsigned mode) {
  entry_ = PendingEntry(journal_, path_, PendingEntry::Kind::kFile);
  fd_.reset(::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                   static_cast<mode_t>(mode)));
  if (!fd_) return fail(last_os_error_text());
  entry_.record_identity(fd_.get());
  created_ = true;
  return ok();
}

Result<void> TemporaryFile::commit() {
  struct stat info;
  const bool replacing = ::stat(target_.c_str(), &info) == 0;
  Result<void> done = close_file(fd_, path_, target_, replacing);
  if (done && ::rename(path_.c_str(), target_.c_str()) != 0) done = fail(last_os_error_text());
  committed_ = static_cast<bool>(done);
  if (committed_) {
    kept_.reset();
    entry_.done();
  }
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
  const UniqueFd from(::open(path_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (!from) return fail(last_os_error_text());
  if (sync_file(from.get()) != 0) return fail(write_error_text(errno, target_));
  // Non-blocking: a FIFO put at the target's name is refused, never waited on.
  UniqueFd to(::open(target_.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!to) return fail(last_os_error_text());
  // Until the target is whole again this file is the one whole copy of the new bytes: out of
  // the journal, a start after a kill in between keeps it.
  entry_.done();
  Result<void> done = copy_in_place(from.get(), to.get(), target_);
  if (const int error = to.close(); error != 0 && done && error != EINTR) {
    done = fail(write_error_text(error, target_));
  }
  if (done) ::unlink(path_.c_str());
  committed_ = static_cast<bool>(done);
  return done;
}

}  // namespace gl::fs
