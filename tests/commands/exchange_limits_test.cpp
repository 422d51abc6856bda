// The time limits of every exchange with the maker's services: a pause inside an exchange is
// never cut before the time the whole exchange may take. (The HTTP layer's own tests show
// that each configured limit holds against a silent or trickling server.)
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "commands/account/service_request.h"
#include "commands/sync/sync_protocol.h"
#include "commands/updates/update_check.h"
#include "commands/updates/update_download.h"
#include "core/json/json.h"
#include "platform/http.h"
#include "support/temp_home.h"

namespace gl {
namespace {

using namespace std::chrono_literals;

TEST(ExchangeLimitsTest, NoExchangeWaitsLessForASilentServerThanItMayTakeInAll) {
  testing::TempHome home;
  const json::Value body = json::Value::object();
  struct Case {
    const char* name;
    http::Request request;
    std::chrono::milliseconds whole;  // what the exchange may take from start to end
  };
  const Case cases[] = {
      {"account", account::build_request(account::account_service(), "login", body, {}), 15s},
      {"sync pull", account::build_request(sync::sync_service(), "pull", body, "token"), 60s},
      {"update check", updates::check_request("stable"), 8s},
      {"update download", updates::download_request("https://127.0.0.1/u.dmg"), 1800s},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.request.timeout, c.whole);
    // 0 would be no idle limit at all, which is never shorter.
    if (c.request.idle_timeout.count() != 0) {
      EXPECT_GE(c.request.idle_timeout, c.whole);
    }
    EXPECT_GT(c.request.connect_timeout.count(), 0);
  }
}

}  // namespace
}  // namespace gl
