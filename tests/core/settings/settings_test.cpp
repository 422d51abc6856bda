// Service addresses: built-in defaults, environment overrides, and the allowed-address rule.
#include "core/settings/settings.h"

#include <gtest/gtest.h>

#include <functional>

#include "support/temp_home.h"

namespace gl::settings {
namespace {

// Reads every setting through its function while one environment variable is overridden, and
// compares the answer with a literal table. Each override is a local object in its own block, so
// one state ends before the next begins. The readers are stored as functions and called again
// inside each block, which lets a single row check the default, the blank and the overridden
// state. The address rule is tried on its own table and on the built-in defaults, while limits are
// checked as a bargain between the caller's number and the variable.
struct Setting {
  const char* variable;
  std::function<std::string()> read;
  const char* fallback;
};

TEST(Settings, DefaultsAreHttpsAndEachVariableOverridesItsOwn) {
  const Setting settings[] = {
      {"GRAINLEDGER_ACCOUNT_API_BASE", account_api_base, "https://api.grainledger.app/api/account"},
      {"GRAINLEDGER_SYNC_API_BASE", sync_api_base, "https://api.grainledger.app/api/account/sync"},
      {"GRAINLEDGER_UPDATE_CHECK_URL", update_check_url,
       "https://api.grainledger.app/api/updates/check"},
      {"GRAINLEDGER_DOWNLOADS_PAGE_URL", downloads_page_url, "https://grainledger.app/download"},
      {"GRAINLEDGER_PLUGIN_DOWNLOAD_URL", plugin_download_url,
       "https://grainledger.app/downloads/GrainLedger_LR_Plugin.zip"},
      {"GRAINLEDGER_EXIFTOOL_RELEASE_URL", exiftool_release_url,
       "https://fastapi.metacpan.org/v1/release/Image-ExifTool"},
      {"GRAINLEDGER_WEBSITE_URL", website_url, "https://grainledger.app"},
      {"GRAINLEDGER_WEB_FONT_ORIGIN", web_font_origin, "https://fonts.googleapis.com"},
  };
  for (const auto& s : settings) {
    {
      // Without this, a value already set in the shell running the tests would replace the
      // fallback being compared.
      testing::ScopedEnv unset(s.variable, std::nullopt);
      EXPECT_EQ(s.read(), s.fallback) << s.variable;
      EXPECT_TRUE(is_allowed_service_url(s.read())) << s.variable;
    }
    {
      testing::ScopedEnv blank(s.variable, "");
      EXPECT_EQ(s.read(), s.fallback) << s.variable << " set but empty";
    }
    {
      testing::ScopedEnv fake(s.variable, "http://127.0.0.1:8123/fake");
      EXPECT_EQ(s.read(), "http://127.0.0.1:8123/fake") << s.variable;
      // Catches two readers wired to one variable: the fake address may come back only from the
      // row that set it.
      for (const auto& other : settings) {
        // Compares pointers, not text, which is enough because both sides come from the same table
        // and each row names a different variable.
        if (other.variable != s.variable) {
          EXPECT_NE(other.read(), "http://127.0.0.1:8123/fake") << other.variable;
        }
      }
    }
  }
}

TEST(Settings, AllowsHttpsAnywhereAndHttpOnlyToLoopback) {
  struct Case {
    const char* url;
    bool allowed;
  };
  const Case cases[] = {
      {"https://api.grainledger.app/api/account", true},
      {"HTTPS://Example.com", true},
      {"https://example.com:8443/x?y#z", true},
      {"http://127.0.0.1:8080/api", true},
      {"http://127.1.2.3/", true},
      {"http://localhost:3000", true},
      {"http://LOCALHOST", true},
      {"http://[::1]:9000/path", true},
      {"http://user@127.0.0.1/", true},
      {"http://example.com/", false},
      {"http://127.0.0.1.example.com/", false},
      {"http://127.0.0.1@example.com/", false},
      {"http://localhost.example.com/", false},
      {"http://128.0.0.1/", false},
      {"http://127.0.0.256/", false},
      {"http://127.0.0/", false},
      {"http://[::2]/", false},
      {"http://[::1/", false},
      {"http://127.0.0.1:80x/", false},
      {"http:///path", false},
      {"https://", false},
      {"ftp://127.0.0.1/", false},
      {"file:///etc/passwd", false},
      {"127.0.0.1:8080", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_allowed_service_url(c.url), c.allowed) << c.url;
}

TEST(Settings, TheEnvironmentOnlyShortensLimits) {
  using std::chrono::milliseconds;
  struct Case {
    std::optional<std::string> value;
    // Zero means the caller sets no limit.
    milliseconds limit;
    milliseconds expected;
  };
  // The smaller of the two limits wins, and text that is not a plain positive number leaves the
  // caller's. Reading 1e3 only up to its first non-digit would give 1 ms; twenty nines do not fit
  // in 64 bits and must not wrap to something short.
  const Case cases[] = {
      {std::nullopt, milliseconds(15000), milliseconds(15000)},
      {"1000", milliseconds(15000), milliseconds(1000)},
      {"99999999", milliseconds(15000), milliseconds(15000)},  // never longer
      {"1000", milliseconds(0), milliseconds(1000)},           // none becomes a limit
      {"0", milliseconds(15000), milliseconds(15000)},         // never turned off
      {"", milliseconds(15000), milliseconds(15000)},
      {"-5", milliseconds(15000), milliseconds(15000)},
      {"1e3", milliseconds(15000), milliseconds(15000)},
      {"99999999999999999999", milliseconds(15000), milliseconds(15000)},
  };
  const std::pair<TimeLimit, const char*> kinds[] = {
      {TimeLimit::kConnect, "GRAINLEDGER_HTTP_CONNECT_TIMEOUT_MS"},
      {TimeLimit::kIdle, "GRAINLEDGER_HTTP_IDLE_TIMEOUT_MS"},
      {TimeLimit::kTotal, "GRAINLEDGER_HTTP_TOTAL_TIMEOUT_MS"},
  };
  for (const auto& [kind, variable] : kinds) {
    for (const auto& c : cases) {
      testing::ScopedEnv set(variable, c.value);
      EXPECT_EQ(time_limit(kind, c.limit), c.expected) << variable << "=" << c.value.value_or("");
      // Shortening one kind of limit must leave the other two at the caller's value.
      for (const auto& [other, other_variable] : kinds) {
        if (other != kind) {
          EXPECT_EQ(time_limit(other, c.limit), c.limit) << other_variable;
        }
      }
    }
  }
  {
    testing::ScopedEnv unset("GRAINLEDGER_HTTP_REPLY_LIMIT_BYTES", std::nullopt);
    EXPECT_EQ(reply_limit(4096), 4096u);
  }
  // A ceiling of 100 cuts 4096 down but cannot raise 50.
  testing::ScopedEnv smaller("GRAINLEDGER_HTTP_REPLY_LIMIT_BYTES", "100");
  EXPECT_EQ(reply_limit(4096), 100u);
  EXPECT_EQ(reply_limit(50), 50u);
}

}  // namespace
}  // namespace gl::settings
