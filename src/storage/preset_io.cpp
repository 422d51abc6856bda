// Existence tests, folder listings and atomic writes of preset files.
#include "storage/preset_io.h"

#include <dirent.h>
#include <unistd.h>

#include <memory>

#include "core/fs.h"

namespace gl::storage {
namespace {

namespace stdfs = std::filesystem;

struct DirCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};

}  // namespace

bool entry_exists(const stdfs::path& path) {
  std::error_code error;
  const stdfs::file_type type = stdfs::symlink_status(path, error).type();
  return type != stdfs::file_type::not_found && type != stdfs::file_type::none;
}

std::optional<std::vector<std::string>> list_folder(const stdfs::path& folder) {
  std::unique_ptr<DIR, DirCloser> dir(::opendir(folder.c_str()));
  if (!dir) return std::nullopt;
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(dir.get())) {
    const std::string_view name(entry->d_name);
    if (name != "." && name != "..") names.emplace_back(name);
  }
  return names;
}

Result<void> write_preset_bytes(const stdfs::path& path, std::string_view bytes) {
  return fs::replace_file(path, bytes);
}

}  // namespace gl::storage
