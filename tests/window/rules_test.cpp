// The window layer's plain decisions: file filters and dropped URIs.
#include <gtest/gtest.h>

#include "platform/window/shell.h"

namespace gl::window {
namespace {

TEST(FileFilters, MatchExtensionsInAnyCase) {
  EXPECT_EQ(case_insensitive_pattern("jpg"), "*.[jJ][pP][gG]");
  EXPECT_EQ(case_insensitive_pattern("RW2"), "*.[rR][wW]2");
  EXPECT_EQ(case_insensitive_pattern("a*b"), "*.[aA][*][bB]");
}

TEST(FileDrops, KeepLocalFilesInOrder) {
  EXPECT_EQ(paths_from_uris({"file:///scans/b%20roll.CR2", "https://example.test/x.jpg",
                             "file:///scans/a.jpg", "not a uri"}),
            (std::vector<std::string>{"/scans/b roll.CR2", "/scans/a.jpg"}));
}

}  // namespace
}  // namespace gl::window
