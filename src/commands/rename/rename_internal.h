// Helpers of the rename group shared between its files and its tests.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "commands/rename/rename.h"

namespace gl::rename {

/// False for an empty path and the root, which have no parent folder.
bool has_parent_path(const std::string& path);

/// An existing photo's path: absolute against the current directory (or "."), then made
/// canonical when it exists (links followed, "." and ".." removed).
std::filesystem::path resolve_existing_path(const std::string& path);

/// Why `new_path`'s last component cannot be the new name of `photo`, or nullopt: a name of
/// only dots and blanks (file_names::is_blank), one holding a control character (C0, DEL or
/// C1), or one longer than a file system holds. Texts: "The new name \"{}\" for {} is only
/// dots or blanks: …", "The new name for {} would hold a control character (U+000A): …", "The
/// new name for {} would be {} bytes, more than the 255 a file name can hold: …".
std::optional<std::string> new_name_problem(const std::string& photo, const std::string& new_path);

/// "Two photos would get the same new name {}: {} and {}" for the first pair whose new path
/// names the same file as an earlier pair's (one folder, by device and inode where it can be
/// read, and one name), or nullopt.
std::optional<std::string> same_new_name_problem(const std::vector<RenamePreview>& pairs);

/// "Destination file already exists: {}" (the new path as sent) for the first pair whose new
/// path names a file that exists now (links followed) and that no earlier pair renames away,
/// or nullopt: in any order of the list, a collision is found before the first rename.
std::optional<std::string> existing_target_problem(const std::vector<RenamePreview>& pairs);

}  // namespace gl::rename
