// Unpacking the plug-in archive: only the plug-in folder's regular files and folders, with
// safe names, within caps on the number of entries and the bytes unpacked.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"

namespace gl::plugin_installer {

inline constexpr const char* kPluginFolder = "GrainLedger_LR_Plugin.lrdevplugin";
inline constexpr const char* kVersionFile = "Info.lua";

struct UnpackLimits {
  std::size_t max_entries = 10000;
  std::uint64_t max_total_bytes = 256ull * 1024 * 1024;
};

/// The part of `entry_name` below the plug-in folder ("Info.lua", "lib/x.lua", "" for the
/// folder itself) with "." and empty parts dropped and each ".." taking back the part before
/// it, or nothing when the name lies outside the folder, would lead above it through "..",
/// or holds a backslash or a control character (NUL included).
std::optional<std::string> plugin_relative_name(std::string_view entry_name);

/// Unpacks the plug-in folder's entries of the ZIP archive at `archive` into `destination`
/// (which becomes the plug-in folder's content): folders as folders, files with mode 0755;
/// links and every other entry are skipped. Errors: "Failed to open zip file: {}", "Failed
/// to read zip archive: {}", "Failed to read file from archive: {}", "Failed to create
/// directory: {}", "Failed to create parent directory: {}", "Failed to create file: {}",
/// "Failed to extract file: {}", "Failed to set permissions: {}".
Result<void> unpack_plugin_archive(const std::filesystem::path& archive,
                                   const std::filesystem::path& destination,
                                   const UnpackLimits& limits = {});

}  // namespace gl::plugin_installer
