// Folder steps shared by the store and its housekeeping pass.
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

}  // namespace gl::storage
