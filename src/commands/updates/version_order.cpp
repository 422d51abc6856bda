// Splitting and comparing release version texts.
#include "commands/updates/version_order.h"

#include <algorithm>
#include <limits>

namespace gl::updates {

namespace {
constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();

// Bytes of the UTF-8 white space character starting at `at`, or 0.
std::size_t white_space_at(std::string_view s, std::size_t at) {
  unsigned char c = static_cast<unsigned char>(s[at]);
  if (c == ' ' || (c >= 0x09 && c <= 0x0D)) return 1;
  auto rest = s.substr(at);
  static constexpr std::string_view kWide[] = {"\xC2\x85",     "\xC2\xA0",     "\xE1\x9A\x80",
                                               "\xE2\x80\xA8", "\xE2\x80\xA9", "\xE2\x80\xAF",
                                               "\xE2\x81\x9F", "\xE3\x80\x80"};
  for (auto w : kWide)
    if (rest.substr(0, w.size()) == w) return w.size();
  // U+2000 to U+200A
  if (rest.size() >= 3 && c == 0xE2 && static_cast<unsigned char>(rest[1]) == 0x80 &&
      static_cast<unsigned char>(rest[2]) >= 0x80 && static_cast<unsigned char>(rest[2]) <= 0x8A)
    return 3;
  return 0;
}

std::string_view trim(std::string_view s) {
  for (;;) {
    if (s.empty()) return s;
    std::size_t n = white_space_at(s, 0);
    if (n == 0) break;
    s.remove_prefix(n);
  }
  // From the end: find the last character that is not white space.
  std::size_t end = s.size();
  for (;;) {
    bool trimmed = false;
    for (std::size_t width = 1; width <= 3 && width <= end; ++width) {
      std::size_t at = end - width;
      if (white_space_at(s, at) == width) {
        end = at;
        trimmed = true;
        break;
      }
    }
    if (!trimmed) break;
  }
  return s.substr(0, end);
}

std::uint64_t leading_number(std::string_view piece) {
  std::uint64_t value = 0;
  std::size_t i = 0;
  for (; i < piece.size() && piece[i] >= '0' && piece[i] <= '9'; ++i) {
    std::uint64_t digit = static_cast<std::uint64_t>(piece[i] - '0');
    if (value > (kMax - digit) / 10) return 0;  // too large for 64 bits
    value = value * 10 + digit;
  }
  return value;  // 0 also when the piece does not start with a digit
}
}  // namespace

VersionParts split(std::string_view version) {
  std::string_view text = trim(version);
  while (!text.empty() && text.front() == 'v') text.remove_prefix(1);
  VersionParts parts;
  if (auto dash = text.find('-'); dash != std::string_view::npos) {
    parts.pre_release = std::string(text.substr(dash + 1));
    text = text.substr(0, dash);
  }
  for (;;) {
    auto dot = text.find('.');
    parts.numbers.push_back(leading_number(text.substr(0, dot)));
    if (dot == std::string_view::npos) break;
    text.remove_prefix(dot + 1);
  }
  return parts;
}

std::strong_ordering compare_versions(std::string_view first, std::string_view second) {
  VersionParts a = split(first);
  VersionParts b = split(second);
  std::size_t positions = std::max(a.numbers.size(), b.numbers.size());
  for (std::size_t i = 0; i < positions; ++i) {
    std::uint64_t x = i < a.numbers.size() ? a.numbers[i] : 0;
    std::uint64_t y = i < b.numbers.size() ? b.numbers[i] : 0;
    if (x != y) return x <=> y;
  }
  if (!a.pre_release && !b.pre_release) return std::strong_ordering::equal;
  if (!a.pre_release) return std::strong_ordering::greater;
  if (!b.pre_release) return std::strong_ordering::less;
  return *a.pre_release <=> *b.pre_release;
}

}  // namespace gl::updates
