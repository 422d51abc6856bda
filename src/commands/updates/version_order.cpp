// Splitting and comparing release version texts.
#include "commands/updates/version_order.h"

#include <algorithm>

#include "core/text/text.h"

namespace gl::updates {

namespace {
// 0 when the piece does not start with a digit, or its number is too large for 64 bits.
std::uint64_t leading_number(std::string_view piece) {
  // "10rc" gives 10, because the first non-digit is at position 2. "rc" has it at position 0,
  // which leaves an empty piece and so 0; a piece of digits alone is taken whole.
  return text::digits_value(piece.substr(0, piece.find_first_not_of("0123456789"))).value_or(0);
}
}  // namespace

VersionParts split(std::string_view version) {
  std::string_view text = text::trim_white_space(version);
  while (!text.empty() && text.front() == 'v') text.remove_prefix(1);
  VersionParts parts;
  // The cut must come before the split at dots: otherwise "1.2.0-beta.1" would yield the numbers
  // 1, 2, 0, 1 and rank above "1.2.0".
  if (auto dash = text.find('-'); dash != std::string_view::npos) {
    parts.pre_release = std::string(text.substr(dash + 1));
    text = text.substr(0, dash);
  }
  // Runs at least once, so even an empty text yields one number, 0.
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
    // Padding with 0 makes "1.2" equal to "1.2.0".
    std::uint64_t x = i < a.numbers.size() ? a.numbers[i] : 0;
    std::uint64_t y = i < b.numbers.size() ? b.numbers[i] : 0;
    if (x != y) return x <=> y;
  }
  if (!a.pre_release && !b.pre_release) return std::strong_ordering::equal;
  if (!a.pre_release) return std::strong_ordering::greater;
  if (!b.pre_release) return std::strong_ordering::less;
  // Byte order puts "beta.10" before "beta.2", since '1' is less than '2'.
  return *a.pre_release <=> *b.pre_release;
}

}  // namespace gl::updates
