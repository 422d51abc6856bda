// File-system helpers with the OS error texts of os_error.h; never a library exception text.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "core/result.h"

namespace gl::fs {

/// Creates `path` and every missing parent with mkdir(2), mode 0777 before the umask.
/// An existing folder is success; a file in the way gives "File exists (os error 17)".
Result<void> create_dir_all(const std::filesystem::path& path);

/// Reads a whole file. Error: the OS text of the failed open or read.
Result<std::string> read_file(const std::filesystem::path& path);

/// Creates or truncates `path` and writes `bytes` in place. Error: the OS text.
Result<void> write_file(const std::filesystem::path& path, std::string_view bytes);

/// Writes `bytes` to `temporary` (created fresh: a leftover is removed first, never followed
/// through a link, created with `mode`), syncs it and renames it over `target`. On failure the
/// temporary file is removed and `target` is untouched. Error: the OS text.
Result<void> write_atomic(const std::filesystem::path& target,
                          const std::filesystem::path& temporary, std::string_view bytes,
                          unsigned mode = 0644);

/// The first half of write_atomic for a batch: writes `bytes` to `temporary`, created fresh
/// as write_atomic creates it, without syncing. On failure nothing is left at `temporary`.
Result<void> write_unsynced(const std::filesystem::path& temporary, std::string_view bytes,
                            unsigned mode = 0644);

/// Flushes every file of the file system holding `folder` to the disk (syncfs(2)): one flush
/// for a batch of write_unsynced files before they are renamed into place. Error: the OS text.
Result<void> sync_file_system(const std::filesystem::path& folder);

/// write_atomic with a unique hidden temporary name beside `target`.
Result<void> replace_file(const std::filesystem::path& target, std::string_view bytes,
                          unsigned mode = 0644);

}  // namespace gl::fs
