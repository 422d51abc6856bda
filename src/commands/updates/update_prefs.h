// The update preferences in "update_prefs.json": channel, skipped version and the last check.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "commands/app.h"
#include "core/json/json_record.h"
#include "core/result.h"

namespace gl::updates {

inline constexpr const char* kStableChannel = "stable";
inline constexpr const char* kBetaChannel = "beta";

struct UpdatePrefs {
  std::string channel = kStableChannel;
  std::optional<std::string> skipped_version;
  std::optional<std::string> last_checked;
  std::optional<std::string> last_available_version;
  /// Derived, never read from the file: empty after a read, "stable" for the defaults, the
  /// channel once decorate_prefs has run.
  std::string effective_channel = kStableChannel;
};

/// "update_prefs.json" in the app data directory the store holds. Takes nothing itself: the
/// caller holds the store's mutex.
std::filesystem::path prefs_path(const std::filesystem::path& app_data_dir);

/// The record in the file, or the defaults when it is missing or not a whole readable record.
/// Never fails.
UpdatePrefs read_prefs(const std::filesystem::path& path);

/// Writes the record in place (pretty, five keys, no final line feed), creating missing
/// folders. Error: the OS text.
Result<void> write_prefs(const std::filesystem::path& path, const UpdatePrefs& prefs);

/// Sets effective_channel to the channel.
void decorate_prefs(UpdatePrefs& prefs);

/// Writes "[Updates] {message}" at INFO through the shared logger; loses it silently when the
/// logger is poisoned or logging is off.
void log(const App& app, std::string_view message);

/// The stored channel after lower-casing `requested`, or "Channel must be 'stable' or 'beta'".
Result<std::string> normalize_channel(std::string_view requested);

}  // namespace gl::updates

template <>
struct gl::json::Record<gl::updates::UpdatePrefs> {
  static constexpr std::string_view kName = "UpdatePrefs";
  static constexpr auto fields() {
    using P = updates::UpdatePrefs;
    return std::make_tuple(field("channel", &P::channel),
                           field("skipped_version", &P::skipped_version),
                           field("last_checked", &P::last_checked),
                           field("last_available_version", &P::last_available_version),
                           field("effective_channel", &P::effective_channel));
  }
};
