// Existence tests and folder listings of the store.
#include "storage/preset_io.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>

#include "core/os_error.h"

namespace gl::storage {
namespace {

namespace stdfs = std::filesystem;

// Looks at the file system by path: one function tests for an entry, the other gathers a folder's
// names through a handle that DirCloser closes on every return.
struct DirCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};

}  // namespace

bool entry_exists(const stdfs::path& path) {
  std::error_code error;
  const stdfs::file_type type = stdfs::symlink_status(path, error).type();
  // symlink_status does not follow a final link, so a dangling one has a type of its own; with the
  // error_code overload a failed look gives none instead of throwing.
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

}  // namespace gl::storage
