// The host's answer for an unknown command.
#include "core/answer.h"

namespace gl {

std::string command_not_found_text(std::string_view name) {
  return "Command " + std::string(name) + " not found";
}

}  // namespace gl
