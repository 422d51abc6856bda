// The update commands: the program's version, the update preferences, the update check, the
// verified download and handing the downloaded file to the desktop.
#pragma once

#include "commands/command_table.h"

namespace gl::updates {

/// Declares get_app_version, get_update_prefs, set_update_channel, skip_update_version,
/// clear_skipped_update, check_for_updates, download_update, open_update_file and
/// reveal_update_file.
void register_updates_commands(CommandTable& table);

}  // namespace gl::updates
