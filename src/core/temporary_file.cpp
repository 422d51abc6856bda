// Temporary files beside their targets, their journal and the removal of stale ones.
#include "core/temporary_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>
#include <utility>

#include "core/fs.h"
#include "core/os_error.h"

namespace gl::fs {
namespace {

namespace stdfs = std::filesystem;

// A temporary name that fills the name limit may carry a shortened target name.
constexpr std::size_t kShortenedNameLength = 252;

// True when the process a temporary name carries is gone, so nothing writes the file any
// more; a running process (or one we may not signal) keeps it.
bool writer_gone(std::string_view name) {
  const auto owner = temporary_owner(name);
  if (!owner) return false;
  if (*owner == static_cast<long>(::getpid())) return false;
  if (*owner > 0 && (::kill(static_cast<pid_t>(*owner), 0) == 0 || errno == EPERM)) return false;
  return true;
}

// The target name a temporary name was made for (perhaps shortened), or none.
std::optional<std::string_view> target_name_of(std::string_view name) {
  if (!temporary_owner(name)) return std::nullopt;
  name.remove_suffix(4);  // ".tmp"
  const std::size_t dot = name.rfind('.');
  return name.substr(1, dot - 1);
}

bool made_for(std::string_view name, std::string_view target) {
  const auto base = target_name_of(name);
  if (!base) return false;
  if (*base == target) return true;
  return name.size() >= kShortenedNameLength && target.size() > base->size() &&
         target.starts_with(*base);
}

// Removes `path` when it is a regular file (a link or a folder of the same name stays).
void remove_regular(const stdfs::path& path) {
  struct stat info;
  if (::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)) ::unlink(path.c_str());
}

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
void record(const stdfs::path& entry, const std::string& recorded) {
  const int fd = ::open(entry.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return;
  const bool whole =
      ::write(fd, recorded.data(), recorded.size()) == static_cast<ssize_t>(recorded.size());
  if (::close(fd) != 0 || !whole) ::unlink(entry.c_str());
}

}  // namespace

std::string write_error_text(int error, const stdfs::path& target) {
  if (error == ENOSPC || error == EDQUOT) return os_error_text(error) + ": " + target.string();
  return os_error_text(error);
}

TemporaryFile::TemporaryFile(stdfs::path target, stdfs::path journal)
    : target_(std::move(target)), path_(temporary_beside(target_)) {
  if (!journal.empty()) entry_ = journal / path_.filename();
}

TemporaryFile::~TemporaryFile() {
  if (fd_ >= 0) ::close(fd_);
  if (created_ && !committed_) ::unlink(path_.c_str());
  if (!entry_.empty()) ::unlink(entry_.c_str());
}

void TemporaryFile::reserve() {
  if (!entry_.empty()) {
    std::error_code error;
    const stdfs::path absolute = stdfs::absolute(path_, error);
    if (!error && create_dir_all(entry_.parent_path())) {
      record(entry_, absolute.string());
    } else {
      entry_.clear();
    }
  }
  created_ = true;
}

Result<void> TemporaryFile::create(unsigned mode) {
  remove_stale_temporaries_of(target_);
  reserve();
  created_ = false;
  fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
               static_cast<mode_t>(mode));
  if (fd_ < 0) return fail(last_os_error_text());
  created_ = true;
  return ok();
}

Result<void> TemporaryFile::commit() {
  Result<void> done = ok();
  if (fd_ >= 0) {
    struct stat info;
    const bool replacing = ::stat(target_.c_str(), &info) == 0;
    if (replacing && ::fsync(fd_) != 0) done = fail(write_error_text(errno, target_));
    // close may carry a delayed write error (a full disk on a network file system).
    if (::close(std::exchange(fd_, -1)) != 0 && done && errno != EINTR) {
      done = fail(write_error_text(errno, target_));
    }
  }
  if (done && ::rename(path_.c_str(), target_.c_str()) != 0) done = fail(last_os_error_text());
  committed_ = static_cast<bool>(done);
  if (committed_ && !entry_.empty()) ::unlink(std::exchange(entry_, {}).c_str());
  return done;
}

void remove_stale_temporaries_of(const stdfs::path& target) {
  const std::string target_name = target.filename().string();
  if (target_name.empty()) return;
  const stdfs::path folder = target.parent_path();
  for_each_name(folder, [&](std::string_view name) {
    if (made_for(name, target_name) && writer_gone(name)) remove_regular(folder / name);
  });
}

void remove_journaled_temporaries(const stdfs::path& journal) {
  for_each_name(journal, [&](std::string_view name) {
    if (!writer_gone(name)) return;
    const stdfs::path entry = journal / name;
    if (auto recorded = read_file(entry, 4096)) {
      const stdfs::path temporary(*recorded);
      // Only the file the entry was made for: the same name, of the temporary form.
      if (temporary.is_absolute() && temporary.filename() == name) remove_regular(temporary);
    }
    remove_regular(entry);
  });
}

}  // namespace gl::fs
