// Lines, keys and values of the preset files.
#include "storage/text_lines.h"

#include "core/text/text.h"

namespace gl::storage {

// Cuts text into lines and lines into pairs without copying, so the views returned are valid only
// while the caller's text is.
std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    // A last line without a line feed keeps its carriage return, if it has one.
    if (end == std::string_view::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    std::size_t stop = end;
    // The bound stops an empty line from looking before its own start.
    if (stop > start && text[stop - 1] == '\r') --stop;
    lines.push_back(text.substr(start, stop - start));
    start = end + 1;
  }
  return lines;
}

std::optional<KeyValue> split_key_value(std::string_view line) {
  std::size_t colon = line.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  return KeyValue{text::trim_white_space(line.substr(0, colon)),
                  text::trim_white_space(line.substr(colon + 1))};
}

}  // namespace gl::storage
