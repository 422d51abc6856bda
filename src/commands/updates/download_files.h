// The files of an update download: the safe name, the digest and the Downloads folder check.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "core/result.h"

namespace gl::updates {

/// The platform's download folder, else the home folder, else ".".
std::filesystem::path downloads_folder();

/// Keeps Unicode letters and digits, " ", "-", "." and "_", turns anything else into "_",
/// trims white space and then leading dots; "GrainLedger-update" when nothing is left.
std::string safe_filename(std::string_view name);

/// SHA-256 of the file's content as 64 lower-case hexadecimal digits. Error: the OS text.
Result<std::string> sha256_of_file(const std::filesystem::path& path);

/// The canonical path of `path` when it lies inside the Downloads folder (compared component
/// by component). Errors: "File not found: {path}" or "Refusing to open a file outside the
/// Downloads folder".
Result<std::filesystem::path> ensure_in_downloads(const std::string& path);

}  // namespace gl::updates
