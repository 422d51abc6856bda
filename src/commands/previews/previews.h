// Previews: the cache commands and the generation of cached JPEG previews, one photo at a
// time or as a batch that reports each photo by an event (events::kPreviewReady).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "commands/app.h"
#include "commands/command_table.h"
#include "commands/previews/preview_cache.h"
#include "commands/previews/vips_jpeg.h"
#include "core/json/json_record.h"
#include "core/result.h"

namespace gl::previews {

/// The image tool the preview code runs where a Mac runs `sips`: beside the program, else
/// along PATH.
inline constexpr const char* kImageToolName = "grainledger-image";

/// Makes (or finds) the cached preview of `photo` at `target_px` and answers its path. Tries
/// the embedded JPEG of a camera-raw file (ExifTool, then shrunk by the image tool), the image
/// tool's conversion, then libvips in this process; two calls for one key never both write.
/// Only a miss opens the photo. Errors: "File does not exist: {}", "File not found: {}", the
/// cache folder's texts, "image: Failed to open image: {photo}: {reason}" for a photo that
/// cannot be opened as a file (no producer runs), "Failed to finalise preview: {}", or the
/// producers' texts joined by "; ".
Result<std::filesystem::path> generate_preview_impl(const App& app, const std::string& photo,
                                                    std::uint32_t target_px);

/// Writes the first embedded image that ExifTool gives ("-PreviewImage", "-JpgFromRaw",
/// "-ThumbnailImage") to `partial`. Errors: "Failed to run ExifTool: {}",
/// "Failed to write preview: {}", ExifTool's message or "No embedded preview found".
Result<void> extract_embedded(const std::filesystem::path& exiftool,
                              const std::filesystem::path& photo,
                              const std::filesystem::path& partial);

/// Shrinks the JPEG file in place with the image tool; the outcome is not examined.
void downscale_in_place(const App& app, const std::filesystem::path& file, std::uint32_t target_px);

/// Declares get_preview_cache_info, clear_preview_cache, get_preview, generate_previews.
void register_previews_commands(CommandTable& table);

}  // namespace gl::previews
