// Registration of the update commands.
#include "commands/updates/updates.h"

#include <string>

namespace gl::updates {

void register_updates_commands(CommandTable& table) {
  // Needs no shared object, so it answers even when both mutexes are poisoned.
  table.add("get_app_version", Mode::kSync, kNone, std::make_tuple(),
            [](App&) -> Result<std::string> { return std::string(kAppVersion); });
}

}  // namespace gl::updates
