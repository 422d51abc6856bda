// The update commands: the program's version (more join as the update service lands).
#pragma once

#include "core/command_table.h"

namespace gl::updates {

/// Declares get_app_version.
void register_updates_commands(CommandTable& table);

}  // namespace gl::updates
