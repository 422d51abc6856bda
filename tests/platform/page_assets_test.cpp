// The page files, built in or from a folder: the serving rules, the build suffix of asset
// names, the types.
#include "platform/page_assets.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <string>

#include "support/temp_home.h"

namespace gl::page {
namespace {

struct PageCase {
  const char* request;
  const char* served;
};

TEST(PageServing, FollowsTheTableThenFallsBackToIndex) {
  const std::set<std::string> table = {"index.html", "assets/index-AbC_12-x.js", "about.html",
                                       "docs/index.html"};
  const PageCase cases[] = {
      {"", "index.html"},
      {"/", "index.html"},
      {"/index.html", "index.html"},
      {"assets/index-AbC_12-x.js", "assets/index-AbC_12-x.js"},
      {"/assets/index-AbC_12-x.js", "assets/index-AbC_12-x.js"},
      {"/about", "about.html"},
      {"/docs", "docs/index.html"},
      {"/nowhere/page", "index.html"},
      {"nowhere", "index.html"},
      {"//index.html", "index.html"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(
        resolve_page_path(c.request, [&](const std::string& p) { return table.count(p) > 0; }),
        c.served)
        << c.request;
  }
}

TEST(PageServing, FolderSourceNeverLeavesItsFolder) {
  testing::TempHome env;
  const auto dir = env.root() / "page";
  std::filesystem::create_directories(dir / "assets");
  std::ofstream(dir / "index.html") << "<p>index</p>";
  std::ofstream(dir / "assets" / "app.js") << "1";
  std::ofstream(env.root() / "secret.html") << "secret";
  auto source = PageSource::from_dir(dir);

  auto script = source.serve("/assets/app.js");
  ASSERT_TRUE(script);
  EXPECT_EQ(script->bytes, "1");
  EXPECT_EQ(script->content_type, "text/javascript; charset=utf-8");
  for (const char* escape : {"/../secret.html", "/../secret", "assets/../../secret.html"}) {
    auto served = source.serve(escape);
    ASSERT_TRUE(served) << escape;
    EXPECT_EQ(served->path, "index.html") << escape;
  }
  EXPECT_FALSE(PageSource::from_dir(env.root() / "missing").serve("/"));
}

TEST(PageServing, EmbeddedFilesHaveAnIndex) {
  auto index = PageSource::embedded().serve("/");
  ASSERT_TRUE(index);
  EXPECT_EQ(index->content_type, "text/html; charset=utf-8");
  EXPECT_NE(index->bytes.find("<html"), std::string::npos);
}

TEST(PageAssetsTest, IndexIsInTheTableAndLooksLikeThePage) {
  auto index = find_page_file("index.html");
  ASSERT_TRUE(index.has_value());
  EXPECT_EQ(index->content_type, "text/html; charset=utf-8");
  EXPECT_NE(index->bytes.find("<html lang=\"en\">"), std::string::npos);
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
    auto file = PageSource::embedded().serve(c.request);
    ASSERT_TRUE(file.has_value()) << c.request;
    EXPECT_EQ(file->path, c.served) << c.request;
  }
  for (const auto& path : page_file_paths()) {
    auto file = PageSource::embedded().serve("/" + path);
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
      {"assets/worker-AbCd_-12.mjs", "text/javascript; charset=utf-8"},
      {"assets/grain-AbCd_-12.webp", "image/webp"},
      {"assets/font-AbCd_-12.ttf", "font/ttf"},
      {"assets/index-AbCd_-12.js.map", "application/json"},
      {"ABOUT.HTML", "text/html; charset=utf-8"},
      {"scan.JPEG", "image/jpeg"},
      {"assets/noextension", "application/octet-stream"},
  };
  for (const auto& c : cases) EXPECT_EQ(page_content_type(c.path), c.type) << c.path;
}

}  // namespace
}  // namespace gl::page
