// Fuzz target for the order of release versions: three version texts (parts split at
// "\n--\n") → compare_versions and split. Invariants: every text equals itself; swapping two
// reverses their order; the order is transitive; two texts are equal exactly when their parts
// are (numbers with trailing zeros dropped, the same pre-release text or none).
#include <compare>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "commands/updates/version_order.h"
#include "fuzz/fuzz_support.h"

namespace {

using gl::updates::compare_versions;

const char* name_of(std::strong_ordering order) {
  return order < 0 ? "less" : order > 0 ? "greater" : "equal";
}

bool same_parts(std::string_view a, std::string_view b) {
  auto x = gl::updates::split(a);
  auto y = gl::updates::split(b);
  while (!x.numbers.empty() && x.numbers.back() == 0) x.numbers.pop_back();
  while (!y.numbers.empty() && y.numbers.back() == 0) y.numbers.pop_back();
  return x.numbers == y.numbers && x.pre_release == y.pre_release;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto parts = gl::fuzz::split_parts(gl::fuzz::text_of(data, size));
  while (parts.size() < 3) parts.push_back(parts.back());
  const std::string_view a = parts[0], b = parts[1], c = parts[2];
  const std::string pair = std::string(a) + " | " + std::string(b);

  GL_FUZZ_CHECK(compare_versions(a, a) == 0, std::string(a));
  const auto ab = compare_versions(a, b);
  const auto ba = compare_versions(b, a);
  GL_FUZZ_CHECK((ab < 0) == (ba > 0) && (ab == 0) == (ba == 0),
                pair + ": " + name_of(ab) + " both ways");
  GL_FUZZ_CHECK((ab == 0) == same_parts(a, b), pair + ": " + name_of(ab));
  const auto bc = compare_versions(b, c);
  const auto ac = compare_versions(a, c);
  if (ab <= 0 && bc <= 0)
    GL_FUZZ_CHECK(ac <= 0, pair + " | " + std::string(c) + ": not transitive");
  if (ab >= 0 && bc >= 0)
    GL_FUZZ_CHECK(ac >= 0, pair + " | " + std::string(c) + ": not transitive");
  return 0;
}
