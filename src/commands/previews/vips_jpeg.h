// Shrinking an image to a small baseline sRGB JPEG with libvips, shared by the preview code
// and the image tool.
#pragma once

#include <cstdint>
#include <string>

#include "core/result.h"

namespace gl::previews {

/// Starts libvips once per process with its operation cache switched off.
/// Error: libvips' start-up text.
Result<void> start_vips();

/// Decodes the image that `fd` (open for reading, at any offset) holds, scales it down (never
/// up) to fit within `target_px` × `target_px`, turns it upright, makes it 8-bit sRGB with
/// three bands (extra bands such as alpha or infrared are dropped, CMYK and grey converted)
/// and encodes a baseline JPEG at `quality`. Errors: "Failed to detect image format: {}",
/// "Failed to decode image: {}", "Failed to encode preview: {}" with libvips' text.
Result<std::string> shrink_to_jpeg(int fd, std::uint32_t target_px, int quality);

}  // namespace gl::previews
