// What the page's host serves: the page files, built in or from a folder (the serving rules,
// the build suffix of asset names, the types), the asset files, the page's security policy
// and the links it may open.
#include "platform/page_assets.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <string>

#include "support/image_fixtures.h"
#include "support/temp_home.h"
#include "support/test_files.h"

namespace gl::page {
namespace {

// Checks how a requested path becomes a served file, first as a bare rule through
// resolve_page_path, then through PageSource with a folder and with the embedded files. Tables of
// input and expected result drive most tests, and each row's input is printed on failure. A second
// group covers the asset scheme, where asset_path_from_uri decodes the address and decide_asset
// turns it into a status, a type and a file. The policy and link tests are plain calls on strings.
struct PageCase {
  const char* request;
  const char* served;
};

TEST(PageServing, FollowsTheTableThenFallsBackToIndex) {
  // Stands in for the files, so the rule is tested without a disk. A request loses its leading
  // slashes and is then looked up as it is, with ".html" added, and as a folder with an index:
  // "/about" finds about.html and "/docs" finds docs/index.html. Whatever matches nothing gets
  // index.html.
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
  // Lies next to the served folder, so a path that climbs out would find a real file and the test
  // would notice.
  std::ofstream(env.root() / "secret.html") << "secret";
  auto source = PageSource::from_dir(dir);

  auto script = source.serve("/assets/app.js");
  ASSERT_TRUE(script);
  EXPECT_EQ(script->bytes, "1");
  EXPECT_EQ(script->content_type, "text/javascript; charset=utf-8");
  // "/../secret" has no extension on purpose: adding ".html" would lead to the file outside just
  // as the full name does.
  for (const char* escape : {"/../secret.html", "/../secret", "assets/../../secret.html"}) {
    auto served = source.serve(escape);
    ASSERT_TRUE(served) << escape;
    EXPECT_EQ(served->path, "index.html") << escape;
  }
  // With no folder there is no index to fall back to, so the result is empty, not a page.
  EXPECT_FALSE(PageSource::from_dir(env.root() / "missing").serve("/"));
}

TEST(PageServing, SettingsTagsCarryOnlyAllowedAddressesEscaped) {
  struct Case {
    const char* website;
    const char* font;
    std::string expected;
  };
  // An address that is not allowed loses its tag without harming the other one. The second row
  // keeps the loopback http website but drops the http font host. The third escapes quotes, angle
  // brackets, the ampersand and the apostrophe, so the value cannot end the attribute.
  const Case cases[] = {
      {"https://grainledger.app", "https://fonts.googleapis.com",
       R"(<meta name="grainledger-website-url" content="https://grainledger.app">)"
       R"(<meta name="grainledger-web-font-origin" content="https://fonts.googleapis.com">)"},
      {"http://127.0.0.1:4000", "http://fonts.example.com",
       R"(<meta name="grainledger-website-url" content="http://127.0.0.1:4000">)"},
      {"https://x.test/?a=\"><script>&'", "javascript:alert(1)",
       R"(<meta name="grainledger-website-url" content="https://x.test/?a=&quot;&gt;&lt;script&gt;&amp;&#39;">)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(page_settings_tags(c.website, c.font), c.expected) << c.website;
  }
}

TEST(PageServing, HtmlCarriesTheAddressSettings) {
  testing::TempHome env;
  testing::ScopedEnv website("GRAINLEDGER_WEBSITE_URL", "http://127.0.0.1:4123");
  testing::ScopedEnv font("GRAINLEDGER_WEB_FONT_ORIGIN", "http://127.0.0.1:4124");
  const auto dir = env.root() / "page";
  std::filesystem::create_directories(dir / "assets");
  std::ofstream(dir / "index.html") << "<html><head><title>t</title></head><body></body></html>";
  // Contains the text "</head>" inside a script, which shows below that tags are inserted by file
  // type and not wherever that text occurs.
  std::ofstream(dir / "assets" / "app.js") << "\"</head>\"";
  auto source = PageSource::from_dir(dir);
  // The tags go directly before the closing head tag, website first, and the rest of the page
  // stays byte for byte the same.
  EXPECT_EQ(source.serve("/")->bytes,
            "<html><head><title>t</title>"
            R"(<meta name="grainledger-website-url" content="http://127.0.0.1:4123">)"
            R"(<meta name="grainledger-web-font-origin" content="http://127.0.0.1:4124">)"
            "</head><body></body></html>");
  EXPECT_EQ(source.serve("/assets/app.js")->bytes, "\"</head>\"");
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
  // The eight characters may themselves include "-" and "_", as in "index-AbCd_-12.js". The
  // pattern allows no subfolder and only one extension after the suffix.
  const std::regex suffixed(R"(assets/[^/]+-[A-Za-z0-9_-]{8}\.[a-z0-9]+)");
  for (const auto& path : page_file_paths()) {
    // rfind with position 0 looks only at the start of the string, so this skips paths outside the
    // assets folder.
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
  // A missing script is answered with the index page too, not with an error, and "/index" reaches
  // it by the added ".html".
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
  // The fallback hides a lookup that fails, so comparing the path is what proves that a listed
  // file is served as itself.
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
  // Only the last extension counts, so ".js.map" is JSON and not a script, and its case does not
  // matter. Without a known extension the type is application/octet-stream.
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

TEST(AssetScheme, DecodesOnlyLocalhostPaths) {
  struct Case {
    const char* uri;
    const char* path;  // nullptr: refused
  };
  // The query and the fragment are dropped before decoding. A cut escape (%2), one with other than
  // hex digits (%zz) and an encoded zero byte (%00) refuse the whole address; the zero byte would
  // end the path early in system calls.
  const Case cases[] = {
      {"asset://localhost/home/me/a.jpg", "/home/me/a.jpg"},
      {"asset://localhost/home/me/Roll%2012/%C3%A9t%C3%A9.JPG", "/home/me/Roll 12/été.JPG"},
      {"asset://localhost/a%20b.png?x=1#y", "/a b.png"},
      {"asset://elsewhere/a.jpg", nullptr},
      {"asset://localhost", nullptr},
      {"asset://localhost/a%2.jpg", nullptr},
      {"asset://localhost/a%zz.jpg", nullptr},
      {"asset://localhost/a%00.jpg", nullptr},
      {"file:///etc/passwd", nullptr},
  };
  for (const auto& c : cases) {
    auto path = asset_path_from_uri(c.uri);
    if (c.path) {
      ASSERT_TRUE(path) << c.uri;
      EXPECT_EQ(path->string(), c.path) << c.uri;
    } else {
      EXPECT_FALSE(path) << c.uri;
    }
  }
}

// The window's asset scheme takes the rule of the check before tags are written (and of the
// loopback server's asset route): a name of an image format, and first bytes and a size that
// agree with it.
TEST(AssetScheme, ServesImagesOnly) {
  using namespace std::string_literals;
  testing::TempHome env;
  const auto dir = env.root() / "scans";
  std::filesystem::create_directories(dir);
  const std::string jpeg = testing::image_bytes("\xFF\xD8\xFF\xE0"s, 300);
  testing::write_file(dir / "frame 01.JPG", jpeg);
  // The s suffix builds a std::string that keeps the zero byte; as a plain literal the signature
  // would stop after "MM".
  testing::write_file(dir / "frame.cr2", testing::image_bytes("MM\0*"s, testing::kRawBytes));
  testing::write_file(dir / "jpeg.tif", jpeg);
  testing::write_file(dir / "text.jpg", "jpeg");
  // Begins like a JPEG but is only three bytes long, so the matching start alone must not be
  // enough. The .nef below does the same for a raw format with 100 bytes.
  testing::write_file(dir / "cut.jpg", "\xFF\xD8\xFF");
  testing::write_file(dir / "stub.nef", testing::image_bytes("II*\0"s, 100));
  // Both the link's name and the bytes behind it say JPEG, yet the expected answer is 403: the
  // name that counts is that of the link's target, jpeg.tif.
  std::filesystem::create_symlink(dir / "jpeg.tif", dir / "tif-as.jpg");
  std::ofstream(dir / "id_ed25519") << "key";
  std::ofstream(dir / "notes.txt") << "text";
  std::filesystem::create_symlink(dir / "id_ed25519", dir / "disguised.jpg");
  std::filesystem::create_directories(dir / "folder.png");
  const auto url = [&](const std::string& name) {
    std::string encoded;
    // Encodes spaces only, the one character in these names that needs it.
    for (char c : (dir / name).string())
      encoded += c == ' ' ? std::string("%20") : std::string(1, c);
    return "asset://localhost" + encoded;
  };
  struct Case {
    std::string name;
    int status;
    const char* type;
  };
  // 403 stands for something that exists but may not be served, including a folder with an image
  // name, and 404 for a name with nothing behind it. An address that cannot be decoded gives 400,
  // checked after the loop.
  const Case cases[] = {
      {"frame 01.JPG", 200, "image/jpeg"},
      {"frame.cr2", 200, "image/x-canon-cr2"},
      {"jpeg.tif", 403, ""},
      {"text.jpg", 403, ""},
      {"cut.jpg", 403, ""},
      {"stub.nef", 403, ""},
      {"tif-as.jpg", 403, ""},
      {"id_ed25519", 403, ""},
      {"notes.txt", 403, ""},
      {"disguised.jpg", 403, ""},
      {"folder.png", 403, ""},
      {"missing.jpg", 404, ""},
  };
  for (const auto& c : cases) {
    auto decision = decide_asset(url(c.name));
    EXPECT_EQ(decision.status, c.status) << c.name;
    if (c.status == 200) {
      EXPECT_EQ(decision.content_type, c.type) << c.name;
      // The decision carries the resolved path, so the caller opens the same file that was judged
      // and does not follow a link again.
      EXPECT_EQ(decision.file, std::filesystem::canonical(dir / c.name));
    }
  }
  EXPECT_EQ(decide_asset("asset://other/x.jpg").status, 400);
}

TEST(PagePolicy, AllowsOwnFilesAssetsDataImagesAndTheFontHostOnly) {
  const std::string policy = content_security_policy("https://fonts.example.test");
  // The semicolon after script-src 'self' is part of the check: no further source may follow it,
  // whereas styles also allow inline code and the font host.
  for (const char* part : {"default-src 'self'", "script-src 'self';",
                           "img-src 'self' asset: data:", "object-src 'none'",
                           "font-src 'self' data: https://fonts.example.test",
                           "style-src 'self' 'unsafe-inline' https://fonts.example.test"}) {
    EXPECT_NE(policy.find(part), std::string::npos) << part << " in " << policy;
  }
  EXPECT_EQ(policy.find("unsafe-eval"), std::string::npos);
  // Google's style sheets come from googleapis.com but point to font files on gstatic.com, so this
  // one host needs a second entry.
  EXPECT_NE(
      content_security_policy("https://fonts.googleapis.com").find("https://fonts.gstatic.com"),
      std::string::npos);
}

TEST(UrlOpener, OpensWebMailAndPhoneLinksOnly) {
  struct Case {
    const char* url;
    bool opens;
  };
  const Case cases[] = {
      {"https://grainledger.app/documentation", true},
      {"HTTP://example.test", true},
      {"mailto:support@example.test", true},
      {"tel:+4912345", true},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"grainledger://localhost/index.html", false},
      {"https://", false},
      {"", false},
      {"-https://x", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_openable_url(c.url), c.opens) << c.url;
}

}  // namespace
}  // namespace gl::page
