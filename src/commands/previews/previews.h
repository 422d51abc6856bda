// Previews: the cache commands and the generation of cached JPEG previews, one photo at a
// time or as a batch that reports each photo by a "preview-ready" event.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "commands/app.h"
#include "commands/command_table.h"
#include "commands/previews/preview_cache.h"
#include "core/json_record.h"
#include "core/result.h"

namespace gl::previews {

/// The name of the "preview-ready" event.
inline constexpr const char* kPreviewReadyEvent = "preview-ready";

/// The payload of "preview-ready": exactly one of preview_path and error is set.
struct PreviewReadyEvent {
  std::string session;
  std::string path;
  std::optional<std::string> preview_path;
  std::optional<std::string> error;
  std::uint64_t done = 0;
  std::uint64_t total = 0;
};

/// The image tool the preview code runs where a Mac runs `sips`: beside the program, else
/// along PATH.
inline constexpr const char* kImageToolName = "grainledger-image";

/// Makes (or finds) the cached preview of `photo` at `target_px` and answers its path. Tries
/// the embedded JPEG of a camera-raw file (ExifTool, then shrunk by the image tool), the image
/// tool's conversion, then libvips in this process; two calls for one key never both write.
/// Errors: "File does not exist: {}", "File not found: {}", the cache folder's texts,
/// "Failed to finalise preview: {}", or the producers' texts joined by "; ".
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

template <>
struct gl::json::Record<gl::previews::PreviewReadyEvent> {
  static constexpr std::string_view kName = "PreviewReadyEvent";
  static constexpr auto fields() {
    using gl::previews::PreviewReadyEvent;
    return std::make_tuple(
        field("session", &PreviewReadyEvent::session), field("path", &PreviewReadyEvent::path),
        field("preview_path", &PreviewReadyEvent::preview_path),
        field("error", &PreviewReadyEvent::error), field("done", &PreviewReadyEvent::done),
        field("total", &PreviewReadyEvent::total));
  }
};
