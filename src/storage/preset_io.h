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

/// The raw names in `folder` in listing order ("." and ".." left out); none when the folder
/// cannot be opened.
std::optional<std::vector<std::string>> list_folder(const std::filesystem::path& folder);

/// Writes a preset file through a hidden temporary file beside it that no loader takes for a
/// preset, then renames it over `path`: a failure never leaves a shortened file.
/// Error: the OS text.
Result<void> write_preset_bytes(const std::filesystem::path& path, std::string_view bytes);

}  // namespace gl::storage
