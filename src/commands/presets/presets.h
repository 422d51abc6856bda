// The preset commands: loading, saving and deleting camera, lens and film-stock presets, the
// custom configuration file, and the plain-text preset export and import.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "commands/command_table.h"
#include "core/result.h"
#include "storage/storage.h"

namespace gl::presets {

/// Declares the eleven preset and configuration commands, export_all_presets and
/// import_presets; each holds the store's mutex while it touches the app data directory.
/// save_{kind}_preset refuses a preset whose number models::number_refusal refuses, with its
/// text ("Invalid focal_min: 1e3 (expected …)"), and stores nothing. delete_{kind}_preset
/// removes a stored file of its kind alone; an id naming any other entry is refused and the
/// entry kept ("Not a {kind} preset: {id}" inside the presets folder, "Not in the presets
/// folder: {id}" elsewhere); an id naming nothing answers null.
void register_presets_commands(CommandTable& table);

/// The custom configuration exactly as stored; the empty text when nothing is there.
/// Error: "Failed to read config file: {}". The caller holds the store's mutex.
Result<std::string> read_custom_config(const storage::Storage& store);

/// Stores `text` byte for byte through a temporary file renamed over the old one, holding the
/// file's lock (fs::lock_for) and then the store's mutex, creating the app data directory when
/// it is missing. Errors: the poisoned-lock text, "Failed to create config directory: {}",
/// "Failed to write config file: {}" (also for a lock that cannot be had; the old file then
/// stays whole). The caller holds neither lock.
Result<void> write_custom_config(App& app, std::string_view text);

}  // namespace gl::presets
