// The window layer's plain decisions: its shell operations, file filters and dropped URIs.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/page_wire.h"
#include "platform/window/shell.h"
#include "platform/window/shell_ops.h"

namespace gl::window {
namespace {

// Compares the results of the window layer's functions with fixed values, without starting the
// program or a display. Both operation lists are sorted first, so their order is free, but a
// missing, extra or repeated name fails.
TEST(ShellOps, AreExactlyTheWiresOwn) {
  auto names = shell_op_names();
  std::vector<std::string_view> wire_names(std::begin(wire::kShellOps), std::end(wire::kShellOps));
  std::sort(names.begin(), names.end());
  std::sort(wire_names.begin(), wire_names.end());
  EXPECT_EQ(names, wire_names);
}

TEST(FileFilters, MatchExtensionsInAnyCase) {
  EXPECT_EQ(case_insensitive_pattern("jpg"), "*.[jJ][pP][gG]");
  // A digit has no case and stays as it is.
  EXPECT_EQ(case_insensitive_pattern("RW2"), "*.[rR][wW]2");
  // In brackets a star stands for itself and is no wildcard.
  EXPECT_EQ(case_insensitive_pattern("a*b"), "*.[aA][*][bB]");
}

TEST(FileDrops, KeepLocalFilesInOrder) {
  EXPECT_EQ(paths_from_uris({"file:///scans/b%20roll.CR2", "https://example.test/x.jpg",
                             "file:///scans/a.jpg", "not a uri"}),
            (std::vector<std::string>{"/scans/b roll.CR2", "/scans/a.jpg"}));
}

}  // namespace
}  // namespace gl::window
