// Texts for failed operating-system calls: "<description> (os error N)".
#include "core/os_error.h"

#include <cerrno>
#include <cstring>

namespace gl {

std::string os_error_text(int error_number) {
  char buffer[256];
  // The GNU strerror_r returns either `buffer` or a static text; both are fine to copy.
  const char* description = strerror_r(error_number, buffer, sizeof buffer);
  return std::string(description) + " (os error " + std::to_string(error_number) + ")";
}

std::string last_os_error_text() { return os_error_text(errno); }

}  // namespace gl
