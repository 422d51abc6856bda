// Helpers of the rename group shared between its files and its tests.
#pragma once

#include <filesystem>
#include <string>

namespace gl::rename {

/// False for an empty path and the root, which have no parent folder.
bool has_parent_path(const std::string& path);

/// An existing photo's path: absolute against the current directory (or "."), then made
/// canonical when it exists (links followed, "." and ".." removed).
std::filesystem::path resolve_existing_path(const std::string& path);

/// Renames `from` to `to` unless `to` exists, atomically: renameat2 with RENAME_NOREPLACE,
/// or (when the file system lacks it, or `try_rename_noreplace` is false) a hard link and
/// the removal of the old name. Answers 0 or the errno (EEXIST when `to` exists).
int move_without_replacing(const std::filesystem::path& from, const std::filesystem::path& to,
                           bool try_rename_noreplace);

}  // namespace gl::rename
