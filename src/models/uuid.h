// Fresh ids for presets that have no file yet.
#pragma once

#include <string>

namespace gl::models {

/// A random version-4 UUID in its lower-case hyphenated 36-character form.
std::string random_uuid_v4();

}  // namespace gl::models
