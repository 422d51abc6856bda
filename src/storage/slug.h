// The file-name part derived from a preset's name.
#pragma once

#include <string>
#include <string_view>

namespace gl::storage {

/// ASCII letters, digits, "-" and "_" kept; the accented letters of the table folded to
/// lower-case ASCII; every other character "_"; spaces "_"; "_" trimmed at both ends;
/// "unnamed" when nothing is left.
std::string preset_slug(std::string_view name);

}  // namespace gl::storage
