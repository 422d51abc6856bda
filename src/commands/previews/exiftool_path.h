// Where the preview code gets ExifTool from: the ExifTool locator, asked once per photo.
#pragma once

#include <filesystem>

#include "core/app.h"
#include "core/result.h"

namespace gl::previews {

/// The ExifTool program to run, or the locator's error text.
Result<std::filesystem::path> exiftool_path(const App& app);

}  // namespace gl::previews
