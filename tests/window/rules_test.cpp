// The window layer's plain decisions: the asset scheme, the page's security policy, the
// opener's schemes, file filters and dropped URIs.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <set>

#include "platform/window/asset_rules.h"
#include "platform/window/shell.h"
#include "support/temp_home.h"

namespace gl::window {
namespace {

TEST(AssetScheme, DecodesOnlyLocalhostPaths) {
  struct Case {
    const char* uri;
    const char* path;  // nullptr: refused
  };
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

TEST(AssetScheme, ServesImagesOnly) {
  testing::TempHome env;
  const auto dir = env.root() / "scans";
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "frame 01.JPG") << "jpeg";
  std::ofstream(dir / "frame.cr2") << "raw";
  std::ofstream(dir / "id_ed25519") << "key";
  std::ofstream(dir / "notes.txt") << "text";
  std::filesystem::create_symlink(dir / "id_ed25519", dir / "disguised.jpg");
  std::filesystem::create_directories(dir / "folder.png");
  const auto url = [&](const std::string& name) {
    std::string encoded;
    for (char c : (dir / name).string())
      encoded += c == ' ' ? std::string("%20") : std::string(1, c);
    return "asset://localhost" + encoded;
  };
  struct Case {
    std::string name;
    int status;
    const char* type;
  };
  const Case cases[] = {
      {"frame 01.JPG", 200, "image/jpeg"},
      {"frame.cr2", 200, "image/x-canon-cr2"},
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
      EXPECT_EQ(decision.file, std::filesystem::canonical(dir / c.name));
    }
  }
  EXPECT_EQ(decide_asset("asset://other/x.jpg").status, 400);
}

TEST(PagePolicy, AllowsOwnFilesAssetsDataImagesAndTheFontHostOnly) {
  const std::string policy = content_security_policy("https://fonts.example.test");
  for (const char* part : {"default-src 'self'", "script-src 'self';",
                           "img-src 'self' asset: data:", "object-src 'none'",
                           "font-src 'self' data: https://fonts.example.test",
                           "style-src 'self' 'unsafe-inline' https://fonts.example.test"}) {
    EXPECT_NE(policy.find(part), std::string::npos) << part << " in " << policy;
  }
  EXPECT_EQ(policy.find("unsafe-eval"), std::string::npos);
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
