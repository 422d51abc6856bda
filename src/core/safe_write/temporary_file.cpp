// Temporary files beside their targets, renamed into place once whole.
#include "core/safe_write/temporary_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <string>
#include <utility>

#include "core/files/file_sync.h"
#include "core/files/fs.h"
#include "core/files/temporary_names.h"
#include "core/os_error.h"
#include "core/safe_write/copy_in.h"
#include "core/test_seam.h"

namespace gl::fs {
namespace {

namespace stdfs = std::filesystem;

TestSeam<void(CommitStep, const stdfs::path&)> commit_step_seam;

void at_step(CommitStep step, const stdfs::path& temporary) {
  commit_step_seam.call([](CommitStep, const stdfs::path&) {}, step, temporary);
}

// Closes the file open at `fd` (nothing when none is), synced first when `sync`. close may
// carry a delayed write error (a full disk on a network file system). Error: the OS text, a
// full disk's naming `target`.
Result<void> close_file(UniqueFd& fd, const stdfs::path& target, bool sync) {
  Result<void> done = ok();
  if (!fd) return done;
  if (sync && sync_file(fd.get()) != 0) done = fail(write_error_text(errno, target));
  if (const int error = fd.close(); error != 0 && done && error != EINTR) {
    done = fail(write_error_text(error, target));
  }
  return done;
}

}  // namespace

TemporaryFile::TemporaryFile(stdfs::path target, stdfs::path journal)
    : target_(std::move(target)), path_(temporary_beside(target_)), journal_(std::move(journal)) {}

std::string swapped_text(const stdfs::path& temporary) {
  return temporary.string() +
         " is not the file that was written there: a link or another file took its name";
}

std::string renamed_other_text(const stdfs::path& target, const stdfs::path& temporary) {
  return target.string() +
         " now holds another file than the one written: a link or another file took the name " +
         temporary.string() + " just before it was renamed";
}

void set_commit_step_for_testing(std::function<void(CommitStep, const stdfs::path&)> hook) {
  commit_step_seam.set(std::move(hook));
}

TemporaryFile::~TemporaryFile() {
  kept_.reset();
  fd_.reset();
  if (created_ && !committed_ && !foreign_ && !left_for_start_ && name_holds_written_file()) {
    ::unlinkat(at(), in_folder(path_).c_str(), 0);
  }
}

int TemporaryFile::at() const { return folder_ >= 0 ? folder_ : AT_FDCWD; }

stdfs::path TemporaryFile::in_folder(const stdfs::path& path) const {
  return folder_ >= 0 ? path.filename() : path;
}

bool TemporaryFile::name_holds_written_file() const {
  if (!written_) return true;
  struct stat info;
  return ::fstatat(at(), in_folder(path_).c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
         same_file(info, *written_);
}

Result<void> TemporaryFile::create_for_child(int folder) {
  folder_ = folder;
  entry_ = PendingEntry(journal_, path_, PendingEntry::Kind::kFile);
  fd_.reset(::openat(at(), in_folder(path_).c_str(),
                     O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!fd_) return fail(last_os_error_text());
  created_ = true;
  struct stat info;
  if (::fstat(fd_.get(), &info) != 0) return fail(last_os_error_text());
  written_ = info;
  entry_.record_identity(fd_.get());
  if (entry_.lock_fd() >= 0) kept_.emplace(entry_.lock_fd());
  child_writing_ = true;
  return ok();
}

Result<void> TemporaryFile::open_child_file() {
  if (!written_) return fail(os_error_text(ENOENT));
  if (child_writing_) {
    // Open since before the child started: only the moment a test may act on is left.
    child_writing_ = false;
    at_step(CommitStep::kOpenChildFile, path_);
  }
  return ok();
}

Result<void> TemporaryFile::create(unsigned mode, int folder) {
  folder_ = folder;
  entry_ = PendingEntry(journal_, path_, PendingEntry::Kind::kFile);
  fd_.reset(::openat(at(), in_folder(path_).c_str(),
                     O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                     static_cast<mode_t>(mode)));
  if (!fd_) return fail(last_os_error_text());
  entry_.record_identity(fd_.get());
  created_ = true;
  return ok();
}

Result<void> TemporaryFile::commit() {
  struct stat info;
  const bool replacing = ::fstatat(at(), in_folder(target_).c_str(), &info, 0) == 0;
  Result<void> done = close_file(fd_, target_, replacing);
  // The name goes over the target only while it holds the file written: in a folder others
  // may write, a link or another file could have taken it since.
  if (done && !name_holds_written_file()) {
    foreign_ = true;
    return fail(swapped_text(path_));
  }
  if (done) at_step(CommitStep::kRename, path_);
  if (done && ::renameat(at(), in_folder(path_).c_str(), at(), in_folder(target_).c_str()) != 0) {
    done = fail(last_os_error_text());
  }
  committed_ = static_cast<bool>(done);
  if (committed_) {
    kept_.reset();
    entry_.done();
  }
  // A rename goes by name: in a folder others may write, someone could have put another file
  // at the temporary name since it was opened. The target then holds that one, and the
  // written file is wherever they moved it; neither is touched further.
  if (done && written_) {
    struct stat info;
    if (::fstatat(at(), in_folder(target_).c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 ||
        !same_file(info, *written_)) {
      return fail(renamed_other_text(target_, path_));
    }
  }
  return done;
}

Result<void> TemporaryFile::commit_as_new() {
  Result<void> done = close_file(fd_, target_, false);
  if (done) done = move_without_replacing(path_, target_);
  committed_ = static_cast<bool>(done);
  if (committed_) entry_.done();
  return done;
}

Result<void, CopyInError> TemporaryFile::commit_into_target(int target) {
  UniqueFd from;
  if (written_) {
    // A child's file, made and held open here: its bytes are read through that descriptor,
    // never through the name, which someone sharing the folder could have given to another
    // file since.
    from = std::move(fd_);
  } else {
    if (auto closed = close_file(fd_, target_, false); !closed) {
      return CopyInError{closed.failure()};
    }
    from.reset(::open(path_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!from) return CopyInError{fail(last_os_error_text())};
  }
  CopyIn copy_in(path_, target_, journal_);
  if (auto recorded = copy_in.record(std::move(from), target, at()); !recorded) {
    return recorded;
  }
  // The copy-in's own entry names the file from here on.
  kept_.reset();
  entry_.done();
  auto filled = copy_in.fill();
  committed_ = filled.ok();
  left_for_start_ = copy_in.copy_kept();
  if (!filled) return CopyInError{filled.failure()};
  return {};
}

}  // namespace gl::fs
