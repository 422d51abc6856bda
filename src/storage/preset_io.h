// File-system steps shared by the store and its housekeeping pass.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"

namespace gl::storage {

/// True when any directory entry stands at `path`, a dangling link included; an entry that
/// cannot be examined counts as absent.
bool entry_exists(const std::filesystem::path& path);

/// The raw names in `folder` in listing order ("." and ".." left out). Error: the OS text of
/// the failed open or read of the folder.
Result<std::vector<std::string>> list_folder(const std::filesystem::path& folder);

/// The file names a new preset may take, in the order they are tried: "{stem}.txt" for number
/// 1, "{stem}_{number}.txt" from 2 on.
struct NameSeries {
  std::filesystem::path folder;
  std::string stem;
  unsigned first = 1;  // the number tried first
  std::filesystem::path at(unsigned number) const;
};

/// Puts the written file `temporary` into place as a new preset file under the first name of
/// `names` that no entry holds, without ever replacing one: the name is taken with a rename
/// that refuses to replace (renameat2's RENAME_NOREPLACE), with link(2) on a file system
/// without it, or, on one without links either, reserved with O_EXCL before the rename, so
/// that two processes saving the same name at once get a file each. `temporary` is gone afterwards.
/// Answers the path taken. Error: the OS text (a name too long for the file system, say).
Result<std::filesystem::path> place_new(const std::filesystem::path& temporary,
                                        const NameSeries& names);

/// Writes a new preset file (synced, through a hidden temporary file) with place_new.
/// Error: the OS text; nothing is left behind then.
Result<std::filesystem::path> create_preset_file(const NameSeries& names, std::string_view bytes);

}  // namespace gl::storage
