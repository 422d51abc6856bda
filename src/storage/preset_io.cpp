// Existence tests, folder listings and atomic writes of preset files.
#include "storage/preset_io.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>

#include "core/fs.h"
#include "core/os_error.h"
#include "storage/preset_kind.h"

namespace gl::storage {
namespace {

namespace stdfs = std::filesystem;

struct DirCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};

// link(2) errors of a file system that has no hard links.
bool links_unsupported(int error) {
  return error == EPERM || error == ENOTSUP || error == EOPNOTSUPP || error == ENOSYS;
}

// Takes `path` for a file of our own: 0 when it was free and is now ours, else the errno.
int reserve(const stdfs::path& path) {
  const fs::UniqueFd fd(
      ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
  return fd ? 0 : errno;
}

Result<void> sync_file(const stdfs::path& path) {
  const fs::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd) return fail(last_os_error_text());
  if (::fsync(fd.get()) != 0) return fail(last_os_error_text());
  return ok();
}

}  // namespace

bool entry_exists(const stdfs::path& path) {
  std::error_code error;
  const stdfs::file_type type = stdfs::symlink_status(path, error).type();
  return type != stdfs::file_type::not_found && type != stdfs::file_type::none;
}

Result<std::vector<std::string>> list_folder(const stdfs::path& folder) {
  std::unique_ptr<DIR, DirCloser> dir(::opendir(folder.c_str()));
  if (!dir) return fail(last_os_error_text());
  std::vector<std::string> names;
  for (;;) {
    errno = 0;  // readdir tells its end from a failure only through errno
    const dirent* entry = ::readdir(dir.get());
    if (!entry) break;
    const std::string_view name(entry->d_name);
    if (name != "." && name != "..") names.emplace_back(name);
  }
  if (errno != 0) return fail(last_os_error_text());
  return names;
}

stdfs::path NameSeries::at(unsigned number) const {
  if (number <= 1) return folder / (stem + std::string(kPresetSuffix));
  return folder / (stem + "_" + std::to_string(number) + std::string(kPresetSuffix));
}

Result<stdfs::path> place_new(const stdfs::path& temporary, const NameSeries& names) {
  bool use_exclusive_rename = true;
  bool use_links = true;
  for (unsigned number = names.first;; ++number) {
    const stdfs::path candidate = names.at(number);
    // One call where the file system has it: a rename that refuses to replace an entry.
    if (use_exclusive_rename) {
      if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, candidate.c_str(), RENAME_NOREPLACE) ==
          0) {
        return candidate;
      }
      const int error = errno;
      if (error == EEXIST) continue;
      if (error != EINVAL && error != ENOSYS && !links_unsupported(error)) {
        ::unlink(temporary.c_str());
        return fail(os_error_text(error));
      }
      use_exclusive_rename = false;
    }
    if (use_links) {
      if (::link(temporary.c_str(), candidate.c_str()) == 0) {
        ::unlink(temporary.c_str());
        return candidate;
      }
      const int error = errno;
      if (error == EEXIST) continue;
      if (!links_unsupported(error)) {
        ::unlink(temporary.c_str());
        return fail(os_error_text(error));
      }
      use_links = false;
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

Result<stdfs::path> create_preset_file(const NameSeries& names, std::string_view bytes) {
  const stdfs::path first = names.at(names.first);
  const stdfs::path temporary = fs::temporary_beside(first);
  if (auto written = fs::write_unsynced(first, temporary, bytes); !written) {
    return written.failure();
  }
  if (auto synced = sync_file(temporary); !synced) {
    ::unlink(temporary.c_str());
    return synced.failure();
  }
  return place_new(temporary, names);
}

}  // namespace gl::storage
