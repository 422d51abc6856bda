// The file commands of the workflow: copy, delete, existence, showing a folder, file times and
// the image path check. Paths are used exactly as the page sends them.
#pragma once

#include <optional>
#include <string>

#include "commands/command_table.h"
#include "core/json/json_record.h"
#include "core/result.h"

namespace gl::files {

/// A file's birth and modification times in local time with their offsets (RFC 3339), and
/// what a batch checks before it writes: a regular file, writable by this process, the one
/// path that names it once links, "." and ".." are resolved, and whether it is a photo the
/// tag writer takes (image::judge: its first bytes agree with its name's format and it holds
/// more than they do), with why not when more can be said than that.
struct FileStats {
  std::optional<std::string> created;  // none where the file system keeps no birth time
  std::string modified;
  bool is_file = false;
  bool writable = false;
  std::string resolved_path;
  bool is_image = false;
  std::optional<std::string> image_problem;  // "it looks like a JPEG: name it .jpg", …
};

/// Copies `source` to `destination` with its permission bits, creating the destination's
/// missing folders and replacing an existing destination file; a destination that is a link
/// replaces the file the link names and the link stays (fs::write_target, which also refuses
/// a dangling link and a loop). A destination that is the source itself (any path to the
/// same file), that ends in "/", or whose name before its extension is only dots or blanks
/// ("..jpg", " .jpg") is refused before anything is written or made.
/// Errors: "Source file does not exist: {}", "File name is only dots or blanks: {}",
/// "Failed to create destination directory: {}", "Failed to copy file: {}" (with the texts
/// of fs::write_target among others).
Result<void> copy_file(const std::string& source, const std::string& destination);

/// Removes one directory entry (a file or a link itself, never a folder).
/// Errors: "File does not exist: {}", "Failed to delete file: {}".
Result<void> delete_file(const std::string& path);

/// True when the path's metadata can be read, links followed.
bool file_exists(const std::string& path);

/// Shows the folder (or the folder holding the file) with the desktop's opener, without
/// waiting. Errors: "Could not get parent directory for: {}", "Path does not exist: {}",
/// "Path is not a directory: {}", "Failed to open folder: {}".
Result<void> open_folder(const std::string& path);

/// A path's times, kind, writability, resolved form and image check, links followed; no
/// `created` where the file system keeps no birth time (network and FUSE mounts).
/// Errors: "File not found: {}", "Failed to get file metadata: {}",
/// "Failed to get modification time: {}".
Result<FileStats> get_file_stats(const std::string& path);

/// The path unchanged when it exists; error "File not found: {}".
Result<std::string> load_image_path(const std::string& path);

/// Declares copy_file, delete_file, file_exists, open_folder, get_file_stats, load_image_path.
void register_files_commands(CommandTable& table);

}  // namespace gl::files

template <>
struct gl::json::Record<gl::files::FileStats> {
  static constexpr std::string_view kName = "FileStats";
  static constexpr auto fields() {
    return std::make_tuple(field("created", &gl::files::FileStats::created),
                           field("modified", &gl::files::FileStats::modified),
                           field("is_file", &gl::files::FileStats::is_file),
                           field("writable", &gl::files::FileStats::writable),
                           field("resolved_path", &gl::files::FileStats::resolved_path),
                           field("is_image", &gl::files::FileStats::is_image),
                           field("image_problem", &gl::files::FileStats::image_problem));
  }
};
