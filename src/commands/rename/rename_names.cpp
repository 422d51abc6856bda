// The checks every new name passes before any photo is renamed: a name a file browser shows,
// one a file system can hold, and never one name for two photos.
#include <sys/stat.h>

#include <map>
#include <string>

#include "commands/rename/rename.h"
#include "commands/rename/rename_internal.h"
#include "core/file_names.h"
#include "core/fill.h"

namespace gl::rename {
namespace {

constexpr std::string_view kBlankName =
    "The new name \"{}\" for {} is only dots or blanks: add a tag or a text with a letter or "
    "digit to the pattern";
constexpr std::string_view kLongName =
    "The new name for {} would be {} bytes, more than the {} a file name can hold: use fewer "
    "or shorter parts in the pattern";
constexpr std::string_view kSameName = "Two photos would get the same new name {}: {} and {}";

// The last component as path libraries see it: a trailing "/" leaves none.
std::string last_component(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// One key per file that a new path names: its folder by device and inode where the folder
// can be read, so that "roll", "./roll" and a link to it are one; else the absolute spelling.
std::string target_key(const std::string& new_path) {
  const std::filesystem::path target = resolve_destination_path(new_path).lexically_normal();
  const std::filesystem::path folder = target.parent_path();
  struct stat info {};
  if (::stat(folder.c_str(), &info) != 0) return target.string();
  return std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino) + "/" +
         target.filename().string();
}

}  // namespace

std::optional<std::string> new_name_problem(const std::string& photo, const std::string& new_path) {
  const std::string name = last_component(new_path);
  if (file_names::is_blank(name)) return fill(kBlankName, name, photo);
  if (name.size() > file_names::kMaxNameBytes) {
    return fill(kLongName, photo, std::to_string(name.size()),
                std::to_string(file_names::kMaxNameBytes));
  }
  return std::nullopt;
}

std::optional<std::string> same_new_name_problem(const std::vector<RenamePreview>& pairs) {
  std::map<std::string, const RenamePreview*> first_with;
  for (const RenamePreview& pair : pairs) {
    auto [at, added] = first_with.emplace(target_key(pair.new_path), &pair);
    if (!added) return fill(kSameName, pair.new_path, at->second->old_path, pair.old_path);
  }
  return std::nullopt;
}

}  // namespace gl::rename
