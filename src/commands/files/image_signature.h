// Whether a file is a photo the tag writer can take, told by its first bytes and its size as
// well as its name, so that a text file called fake.jpg, a JPEG called scan.tif or a copy cut
// off after its first bytes is caught before anything is copied or written.
#pragma once

#include <string>

#include "core/files/image_signature.h"

namespace gl::files {

/// image::judge_file on the file at `path`, links followed, under its name as given and then
/// under `resolved_path`'s name (the file ExifTool is given): an image only when both names
/// agree with its bytes. Not an image, with no problem text, when it cannot be opened or read
/// or is not a regular file.
image::Verdict looks_like_image(const std::string& path, const std::string& resolved_path);

}  // namespace gl::files
