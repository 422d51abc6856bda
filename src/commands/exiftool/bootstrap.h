// Installing ExifTool from its release archive into the install folder (the locator's last
// resort), serialised between threads and processes.
#pragma once

#include <filesystem>

#include "commands/exiftool/exiftool.h"

namespace gl::exiftool {

/// Answers the installed script at once when this process saw it answer "-ver" and its file
/// has not changed since. Otherwise, under the install lock: answers the installed script
/// when one is there and answers "-ver";
/// otherwise looks the release up, downloads and verifies the archive against the release's
/// published SHA-256, unpacks it, installs script and library and checks "-ver".
Result<std::filesystem::path> bootstrap(const Places& places);

}  // namespace gl::exiftool
