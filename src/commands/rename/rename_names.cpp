// The checks every new name passes before any photo is renamed: a name a file browser shows,
// one a file system can hold, never one name for two photos nor the name of a file already
// there.
#include <sys/stat.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>

#include "commands/rename/rename.h"
#include "commands/rename/rename_internal.h"
#include "core/files/file_names.h"
#include "core/text/fill.h"

namespace gl::rename {
namespace {

constexpr std::string_view kBlankName =
    "The new name \"{}\" for {} is only dots or blanks: add a tag or a text with a letter or "
    "digit to the pattern";
constexpr std::string_view kLongName =
    "The new name for {} would be {} bytes, more than the {} a file name can hold: use fewer "
    "or shorter parts in the pattern";
constexpr std::string_view kSameName = "Two photos would get the same new name {}: {} and {}";
constexpr std::string_view kControlCharacter =
    "The new name for {} would hold a control character ({}): take it out of the pattern";
constexpr std::string_view kExists = "Destination file already exists: {}";

// The first control character of a name as "U+000A", or nullopt: C0, DEL and C1, Unicode's
// general category Cc. A file browser shows none of them, and a line break or a tab in a name
// breaks the lists and scripts that read names a line or a field at a time.
std::optional<std::string> control_character_in(std::string_view name) {
  for (std::size_t i = 0; i < name.size(); ++i) {
    const auto byte = static_cast<unsigned char>(name[i]);
    unsigned code = 0x110000;
    if (byte < 0x20 || byte == 0x7F) {
      code = byte;
    } else if (byte == 0xC2 && i + 1 < name.size()) {
      const auto next = static_cast<unsigned char>(name[i + 1]);
      if (next >= 0x80 && next <= 0x9F) code = next;  // U+0080 to U+009F
    }
    if (code == 0x110000) continue;
    char text[8];
    std::snprintf(text, sizeof text, "U+%04X", code);
    return std::string(text);
  }
  return std::nullopt;
}

// The last component as path libraries see it: a trailing "/" leaves none.
std::string last_component(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// One key per file that an absolute path names: its folder by device and inode where the
// folder can be read, so that "roll", "./roll" and a link to it are one; else the spelling.
std::string file_key(const std::filesystem::path& path) {
  const std::filesystem::path target = path.lexically_normal();
  const std::filesystem::path folder = target.parent_path();
  struct stat info {};
  if (::stat(folder.c_str(), &info) != 0) return target.string();
  return std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino) + "/" +
         target.filename().string();
}

std::string target_key(const std::string& new_path) {
  return file_key(resolve_destination_path(new_path));
}

}  // namespace

std::optional<std::string> new_name_problem(const std::string& photo, const std::string& new_path) {
  const std::string name = last_component(new_path);
  if (file_names::is_blank(name)) return fill(kBlankName, name, photo);
  if (auto control = control_character_in(name)) return fill(kControlCharacter, photo, *control);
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

std::optional<std::string> existing_target_problem(const std::vector<RenamePreview>& pairs) {
  std::set<std::string> renamed_away;  // the names of the photos renamed before the pair
  for (const RenamePreview& pair : pairs) {
    struct stat info {};
    const std::filesystem::path to = resolve_destination_path(pair.new_path);
    if (::stat(to.c_str(), &info) == 0 && !renamed_away.count(file_key(to))) {
      return fill(kExists, pair.new_path);
    }
    renamed_away.insert(file_key(resolve_existing_path(pair.old_path)));
  }
  return std::nullopt;
}

}  // namespace gl::rename
