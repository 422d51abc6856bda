// Every command group that the program offers, registered once into the one table.
#include "core/command_table.h"

namespace gl {

void register_all_commands(CommandTable& table) {
  (void)table;
}

}  // namespace gl
