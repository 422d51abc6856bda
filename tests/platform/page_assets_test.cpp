// The embedded page files: the serving rules, the build suffix of asset names, the types.
#include "platform/page_assets.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

namespace gl::page {
namespace {

TEST(PageAssetsTest, IndexIsInTheTableAndLooksLikeThePage) {
  auto index = find_page_file("index.html");
  ASSERT_TRUE(index.has_value());
  EXPECT_EQ(index->mime_type, "text/html; charset=utf-8");
  EXPECT_NE(index->body.find("<html lang=\"en\">"), std::string::npos);
}

TEST(PageAssetsTest, EveryFileUnderAssetsCarriesAnEightCharacterSuffix) {
  const std::regex suffixed(R"(assets/[^/]+-[A-Za-z0-9_-]{8}\.[a-z0-9]+)");
  for (const auto& path : page_file_paths()) {
    if (path.rfind("assets/", 0) != 0) continue;
    EXPECT_TRUE(std::regex_match(path, suffixed)) << path;
    auto file = find_page_file(path);
    ASSERT_TRUE(file.has_value()) << path;
    EXPECT_EQ(file->path, path);
  }
}

TEST(PageAssetsTest, ServingRules) {
  struct Case {
    std::string request;
    std::string served;
  };
  const Case cases[] = {
      {"", "index.html"},
      {"/", "index.html"},
      {"/index.html", "index.html"},
      {"index.html", "index.html"},
      {"/index", "index.html"},
      {"/no/such/file.js", "index.html"},
      {"no/such/file.js", "index.html"},
      {"//index.html", "index.html"},
  };
  for (const auto& c : cases) {
    auto file = serve_page_file(c.request);
    ASSERT_TRUE(file.has_value()) << c.request;
    EXPECT_EQ(file->path, c.served) << c.request;
  }
  for (const auto& path : page_file_paths()) {
    auto file = serve_page_file("/" + path);
    ASSERT_TRUE(file.has_value()) << path;
    EXPECT_EQ(file->path, path);
  }
}

TEST(PageAssetsTest, MimeTypes) {
  struct Case {
    const char* path;
    const char* type;
  };
  const Case cases[] = {
      {"index.html", "text/html; charset=utf-8"},
      {"assets/index-AbCd_-12.js", "text/javascript; charset=utf-8"},
      {"assets/index-AbCd_-12.css", "text/css; charset=utf-8"},
      {"assets/lens-AbCd_-12.svg", "image/svg+xml"},
      {"assets/110-AbCd_-12.png", "image/png"},
      {"assets/noextension", "application/octet-stream"},
  };
  for (const auto& c : cases) EXPECT_EQ(mime_type_for(c.path), c.type) << c.path;
}

}  // namespace
}  // namespace gl::page
