// Whether a file is a photo the tag writer can take, told by its first bytes rather than
// its name, so that a text file called fake.jpg is caught before anything is copied.
#pragma once

#include <string>
#include <string_view>

namespace gl::files {

/// True when `head` (a file's first bytes; 16 are enough) starts like a JPEG, TIFF (and the
/// camera-raw and DNG files built on it), PNG, HEIC/AVIF/CR3 or another camera-raw format.
bool has_image_signature(std::string_view head);

/// has_image_signature on the first bytes of the file at `path`, links followed; false when
/// it cannot be opened or read, or is not a regular file.
bool looks_like_image(const std::string& path);

}  // namespace gl::files
