// Filling "{}" holes: in order, holes beyond the values kept, values never filled themselves.
#include "core/text/fill.h"

#include <gtest/gtest.h>

#include <string>

namespace gl {
namespace {

TEST(FillTest, FillsTheHolesInOrder) {
  struct Case {
    std::string filled;
    std::string expected;
  };
  const Case cases[] = {
      {fill("no holes"), "no holes"},
      {fill("no holes", "unused"), "no holes"},
      {fill("rewrote icon in {}", "lens_x.txt"), "rewrote icon in lens_x.txt"},
      {fill("renamed {} -> {}", "a.txt", "b.txt"), "renamed a.txt -> b.txt"},
      {fill("{}{}", "x", "y"), "xy"},
      {fill("{} and {}", "only one"), "only one and {}"},
      {fill("{}", ""), ""},
      {fill("{ } {x} {", "v"), "{ } {x} {"},
      {fill("{{}}", "v"), "{v}"},
      // A value holding a hole is written as it is: the next value goes into the pattern's hole.
      {fill("renamed {} -> {}", "odd {} name.txt", "b.txt"), "renamed odd {} name.txt -> b.txt"},
      {fill("Photo {} processed", std::string("12")), "Photo 12 processed"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.filled, c.expected);
}

}  // namespace
}  // namespace gl
