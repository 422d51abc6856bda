// Texts for failed operating-system calls, in the one form every message uses.
#pragma once

#include <string>

namespace gl {

/// "<the system's description> (os error N)", e.g. "No such file or directory (os error 2)".
std::string os_error_text(int error_number);

/// os_error_text(errno) of the calling thread.
std::string last_os_error_text();

}  // namespace gl
