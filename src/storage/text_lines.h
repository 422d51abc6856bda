// Text helpers of the preset files: lines and "key: value" pairs. UTF-8 checks and trimming
// are in core/text/text.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

namespace gl::storage {

/// Splits at each line feed; a carriage return directly before a line feed goes with it, and
/// a final line feed makes no extra empty line.
std::vector<std::string_view> split_lines(std::string_view text);

struct KeyValue {
  std::string_view key;
  std::string_view value;
};

/// The key before the first ":" and the value after it, both without Unicode white space at
/// their ends; none without ":".
std::optional<KeyValue> split_key_value(std::string_view line);

}  // namespace gl::storage
