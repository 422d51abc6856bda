// Text as this program handles it: UTF-8 checks and lossy conversion, Unicode white space
// (the White_Space property) and the full lower-case mapping, through ICU where it needs the
// character tables.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace gl::text {

/// True when `bytes` is well-formed UTF-8 (no overlong forms, surrogates or values past
/// U+10FFFF).
bool is_valid_utf8(std::string_view bytes);

/// `bytes` with each maximal ill-formed subsequence replaced by U+FFFD.
std::string to_utf8_lossy(std::string_view bytes);

/// True for a code point with the Unicode White_Space property.
bool is_white_space(char32_t c);

/// `text` with A to Z lower-cased and every other byte as it is.
std::string ascii_lower(std::string_view text);

/// `text` without Unicode white space at either end. Bytes that are not UTF-8 are kept.
std::string trim_white_space(std::string_view text);

/// The words of `text`: the pieces between runs of Unicode white space, none empty.
std::vector<std::string> split_white_space(std::string_view text);

/// The full Unicode lower-case mapping (one character may become several; a final capital
/// sigma becomes ς). Text that is not UTF-8 has its bad bytes replaced by U+FFFD.
std::string lower_case(std::string_view text);

}  // namespace gl::text
