// UTF-8 well-formedness and lossy conversion.
#include "commands/debug/utf8_text.h"

namespace gl::debug {

namespace {
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Bytes from `at` that begin a well-formed sequence (the whole sequence when `complete`), or
// the length of its longest well-formed start (at least 1) when it is ill-formed.
std::size_t scan(std::string_view s, std::size_t at, bool& complete) {
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  unsigned char lead = byte(at);
  complete = true;
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;  // range of the second byte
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
    complete = false;
    return 1;
  }
  for (std::size_t i = 1; i < length; ++i) {
    bool fits = at + i < s.size() && byte(at + i) >= (i == 1 ? low : 0x80) &&
                byte(at + i) <= (i == 1 ? high : 0xBF);
    if (!fits) {
      complete = false;
      return i;
    }
  }
  return length;
}
}  // namespace

bool is_valid_utf8(std::string_view bytes) {
  for (std::size_t at = 0; at < bytes.size();) {
    bool complete;
    at += scan(bytes, at, complete);
    if (!complete) return false;
  }
  return true;
}

std::string to_utf8_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t at = 0; at < bytes.size();) {
    bool complete;
    std::size_t length = scan(bytes, at, complete);
    if (complete) {
      out.append(bytes.substr(at, length));
    } else {
      out.append(kReplacement);
    }
    at += length;
  }
  return out;
}

}  // namespace gl::debug
