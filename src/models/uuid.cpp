// Version-4 UUIDs through libuuid.
#include "models/uuid.h"

#include <uuid/uuid.h>

namespace gl::models {

std::string random_uuid_v4() {
  uuid_t raw;
  uuid_generate_random(raw);
  char text[37];
  uuid_unparse_lower(raw, text);
  return std::string(text, 36);
}

}  // namespace gl::models
