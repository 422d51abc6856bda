// The per-user folders as the Linux desktop defines them (XDG variables with their defaults).
#pragma once

#include <filesystem>
#include <optional>

#include "core/result.h"

namespace gl::platform {

/// The program's own folder under the per-user data folder (presets, logs, reports).
inline constexpr const char* kAppDataFolder = "GrainLedger";

/// $HOME; when it is unset or empty, this user's entry in the account database.
std::optional<std::filesystem::path> home_dir();
std::optional<std::filesystem::path> data_dir();    // $XDG_DATA_HOME or ~/.local/share
std::optional<std::filesystem::path> cache_dir();   // $XDG_CACHE_HOME or ~/.cache
std::optional<std::filesystem::path> config_dir();  // $XDG_CONFIG_HOME or ~/.config
/// XDG_DOWNLOAD_DIR of user-dirs.dirs ("$HOME/…" expanded), falling back to ~/Downloads.
std::optional<std::filesystem::path> downloads_dir();
std::filesystem::path temp_dir();  // $TMPDIR or /tmp

/// Where home_dir() looks when HOME is unset: this user's home folder in the account database.
using AccountHomeLookup = std::optional<std::filesystem::path> (*)();
/// Replaces that lookup (nullptr: the account database again), so that tests can see the
/// program on a machine where no home folder is known at all.
void set_account_home_lookup(AccountHomeLookup lookup);

/// data_dir() / kAppDataFolder, not created here. Error: "Failed to get local data directory"
/// when there is no per-user data folder.
Result<std::filesystem::path> app_data_dir();

}  // namespace gl::platform
