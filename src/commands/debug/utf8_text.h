// UTF-8 checks for the debug group: the log is read as UTF-8 text and paths are shown as such.
#pragma once

#include <string>
#include <string_view>

namespace gl::debug {

/// True when `bytes` is well-formed UTF-8 (no overlong forms, surrogates or values past
/// U+10FFFF).
bool is_valid_utf8(std::string_view bytes);

/// `bytes` with each maximal ill-formed subsequence replaced by U+FFFD.
std::string to_utf8_lossy(std::string_view bytes);

}  // namespace gl::debug
