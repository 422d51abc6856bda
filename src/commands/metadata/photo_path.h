// Photo paths as ExifTool and the messages get them: absolute and canonical, never an option.
#pragma once

#include <filesystem>
#include <string>

namespace gl::metadata {

/// The page's photo path made absolute: joined to the current folder, or to "." when that
/// cannot be read. Never fails; never begins with "-".
std::filesystem::path absolute_photo_path(const std::string& page_path);

/// absolute_photo_path, then canonical when it exists (links followed, "." and ".." gone);
/// a path that does not exist stays joined. Never fails; never begins with "-".
std::filesystem::path resolve_photo_path(const std::string& page_path);

/// True when the lower-cased extension of `path` is one of the 39 camera-raw extensions
/// (".NEF", ".Cr2", ".data", ".dng" …). ".nef" alone, "name." and names without "." are not.
bool is_camera_raw(const std::filesystem::path& path);

}  // namespace gl::metadata
