// The program's command groups, all registered into one table.
#pragma once

#include "commands/command_table.h"

namespace gl {

/// Registers every command group the program offers.
void register_all_commands(CommandTable& table);

}  // namespace gl
