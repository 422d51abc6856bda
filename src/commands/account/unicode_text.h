// Unicode-aware text helpers for what users type: white space by the Unicode White_Space
// property and the full lower-case mapping (ICU).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace gl::account {

/// `text` without Unicode white space at either end. Bytes that are not UTF-8 are kept.
std::string trim_white_space(std::string_view text);

/// The words of `text`: the pieces between runs of Unicode white space, none empty.
std::vector<std::string> split_white_space(std::string_view text);

/// The full Unicode lower-case mapping (one character may become several; a final capital
/// sigma becomes ς). Text that is not UTF-8 has its bad bytes replaced by U+FFFD.
std::string lower_case(std::string_view text);

}  // namespace gl::account
