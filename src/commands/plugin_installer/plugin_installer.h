// The Lightroom Classic plug-in installer: install from the download service,
// report the installed version, remove.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "commands/command_table.h"
#include "core/result.h"

namespace gl::plugin_installer {

/// HOME joined with "Library/Application Support/Adobe/Lightroom/Modules". Only
/// looks: nothing is created (an install makes the folder). Error: "Failed to
/// get HOME directory" (HOME unset or not UTF-8).
Result<std::filesystem::path> get_lightroom_modules_path();

/// The version an "Info.lua" declares: between the first two double quotes (or
/// to the end of the line) of the first line holding "VERSION" or "Version"
/// that gives a non-empty text; "1.0.0" when none does.
std::string version_from_info(std::string_view info_text);

/// Declares install_lightroom_plugin, uninstall_lightroom_plugin,
/// is_lightroom_plugin_installed and get_installed_plugin_version.
void register_plugin_installer_commands(CommandTable& table);

}  // namespace gl::plugin_installer
