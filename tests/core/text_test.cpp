// The shared text helpers: the White_Space property and ASCII lower-casing.
#include "core/text.h"

#include <gtest/gtest.h>

namespace gl::text {
namespace {

TEST(TextTest, WhiteSpaceIsTheUnicodeProperty) {
  for (char32_t c : {U'\t', U'\n', U'\v', U'\f', U'\r', U' ', U'\u0085', U'\u00A0', U'\u1680',
                     U'\u2000', U'\u200A', U'\u2028', U'\u2029', U'\u202F', U'\u205F', U'\u3000'}) {
    EXPECT_TRUE(is_white_space(c)) << static_cast<unsigned>(c);
  }
  // Zero-width and joiner characters look empty but are not white space.
  for (char32_t c : {U'a', U'\u200B', U'\u200D', U'\u2060', U'\uFEFF', U'\u180E', U'\0'}) {
    EXPECT_FALSE(is_white_space(c)) << static_cast<unsigned>(c);
  }
}

TEST(TextTest, AsciiLowerLeavesEveryOtherByte) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"HTTPS://Example.COM", "https://example.com"},
      {"\xC3\x89T\xC3\x89", "\xC3\x89t\xC3\x89"},  // É stays: only A to Z change
      {"@[`{", "@[`{"},                            // the neighbours of A-Z and a-z
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(ascii_lower(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace gl::text
