// Lines, keys and values, white space and UTF-8 of the preset files.
#include "storage/text_lines.h"

#include <cstdint>

#include "core/text.h"

namespace gl::storage {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Length of the well-formed UTF-8 sequence at `at` (with its code point), or 0 when the
// bytes there are ill-formed; `bad` is then the number of bytes to replace by one U+FFFD.
std::size_t decode_at(std::string_view s, std::size_t at, char32_t& code, std::size_t& bad) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(s[i]); };
  const std::uint8_t lead = byte(at);
  bad = 1;
  if (lead < 0x80) {
    code = lead;
    return 1;
  }
  std::size_t length;
  std::uint8_t low = 0x80, high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  char32_t value = lead & (0xFF >> (length + 1));
  for (std::size_t i = 1; i < length; ++i) {
    if (at + i >= s.size()) return 0;
    const std::uint8_t next = byte(at + i);
    const std::uint8_t min = i == 1 ? low : 0x80;
    const std::uint8_t max = i == 1 ? high : 0xBF;
    if (next < min || next > max) return 0;
    value = (value << 6) | (next & 0x3F);
    bad = i + 1;
  }
  code = value;
  return length;
}

}  // namespace

std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    std::size_t stop = end;
    if (stop > start && text[stop - 1] == '\r') --stop;
    lines.push_back(text.substr(start, stop - start));
    start = end + 1;
  }
  return lines;
}

std::string_view trim_space(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    char32_t code;
    std::size_t bad;
    std::size_t length = decode_at(text, begin, code, bad);
    if (length == 0 || !text::is_white_space(code)) break;
    begin += length;
  }
  std::size_t end = text.size();
  while (end > begin) {
    // Step back to the start of the last character.
    std::size_t start = end - 1;
    while (start > begin && (static_cast<std::uint8_t>(text[start]) & 0xC0) == 0x80) --start;
    char32_t code;
    std::size_t bad;
    std::size_t length = decode_at(text, start, code, bad);
    if (length != end - start || !text::is_white_space(code)) break;
    end = start;
  }
  return text.substr(begin, end - begin);
}

std::optional<KeyValue> split_key_value(std::string_view line) {
  std::size_t colon = line.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  return KeyValue{trim_space(line.substr(0, colon)), trim_space(line.substr(colon + 1))};
}

bool is_valid_utf8(std::string_view bytes) {
  std::size_t at = 0;
  while (at < bytes.size()) {
    if (static_cast<std::uint8_t>(bytes[at]) < 0x80) {
      ++at;
      continue;
    }
    char32_t code;
    std::size_t bad;
    std::size_t length = decode_at(bytes, at, code, bad);
    if (length == 0) return false;
    at += length;
  }
  return true;
}

std::string utf8_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t at = 0;
  while (at < bytes.size()) {
    char32_t code;
    std::size_t bad;
    std::size_t length = decode_at(bytes, at, code, bad);
    if (length == 0) {
      out += kReplacement;
      at += bad;
    } else {
      out.append(bytes.substr(at, length));
      at += length;
    }
  }
  return out;
}

}  // namespace gl::storage
