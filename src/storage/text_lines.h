// Text helpers of the preset files: lines, "key: value" pairs, trimming and UTF-8 checks.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gl::storage {

/// Splits at each line feed; a carriage return directly before a line feed goes with it, and
/// a final line feed makes no extra empty line.
std::vector<std::string_view> split_lines(std::string_view text);

/// Removes Unicode white space from both ends.
std::string_view trim_space(std::string_view text);

struct KeyValue {
  std::string_view key;
  std::string_view value;
};

/// The key before the first ":" and the value after it, both trimmed; none without ":".
std::optional<KeyValue> split_key_value(std::string_view line);

/// True when `bytes` is well-formed UTF-8.
bool is_valid_utf8(std::string_view bytes);

/// `bytes` with every ill-formed UTF-8 sequence replaced by U+FFFD.
std::string utf8_lossy(std::string_view bytes);

}  // namespace gl::storage
