// Hands a file, folder or link to the desktop's opener (xdg-open) without waiting.
#pragma once

#include <filesystem>
#include <string>

#include "core/result.h"

namespace gl::platform {

/// Runs the desktop opener with `target` as its one argument (made absolute when it is a path,
/// so it never begins with "-"), detached and reaped. Error: the OS text of the start failure.
Result<void> open_path(const std::filesystem::path& target);

/// Opens an http, https, mailto or tel link; refuses any other scheme.
Result<void> open_url(const std::string& url);

/// Asks the file manager to show `path` selected (org.freedesktop.FileManager1), falling back
/// to opening the containing folder.
Result<void> reveal_path(const std::filesystem::path& path);

}  // namespace gl::platform
