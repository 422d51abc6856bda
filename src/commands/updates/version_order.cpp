// Splitting and comparing release version texts.
#include "commands/updates/version_order.h"

#include <algorithm>
#include <limits>

#include "core/text.h"

namespace gl::updates {

namespace {
constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();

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
  std::string_view text = text::trim_white_space(version);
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
