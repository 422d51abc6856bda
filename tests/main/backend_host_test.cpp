// The host's one queue: calls run, or start, in the order they arrive, whatever their mode.
#include "main/backend_host.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/debug_logger.h"
#include "support/temp_home.h"
#include "support/test_files.h"

namespace gl {
namespace {

using namespace std::chrono_literals;

TEST(BackendHost, AnAsynchronousCommandStartsAfterTheLinesSentBeforeIt) {
  testing::TempHome env;
  HostOptions options;
  options.extra_commands = [](CommandTable& table) {
    // Writes its line the moment it starts, as write_metadata does.
    table.add("probe_async_line", Mode::kAsync, kLogger, std::make_tuple(),
              [](App& app) -> Result<void> {
                app.log(debug::LogLevel::kInfo, "command line");
                return ok();
              });
  };
  auto opened =
      BackendHost::open([](std::string_view, const json::Ordered&) {}, std::move(options));
  ASSERT_TRUE(opened) << opened.error();
  BackendHost& host = **opened;
  std::atomic<int> answered = 0;
  auto count = [&](Answer answer) {
    EXPECT_TRUE(answer) << answer.error();
    ++answered;
    host.main_queue().wake();
  };
  host.invoke("enable_debug_logging", json::Value::object(), count);
  host.main_queue().run_until([&] { return answered == 1; });

  // The page sends two lines and the command without waiting in between.
  host.invoke("debug_log_info", {{"component", "Page"}, {"info", "first line"}}, count);
  host.invoke("debug_log_info", {{"component", "Page"}, {"info", "second line"}}, count);
  host.invoke("probe_async_line", json::Value::object(), count);
  // A task started at once would write its line while the main thread is still busy elsewhere.
  std::this_thread::sleep_for(100ms);
  host.main_queue().run_until([&] { return answered == 4; });

  const std::string log = testing::read_file(env.app_data() / "logs" / "debug.log");
  const auto first = log.find("first line");
  const auto second = log.find("second line");
  const auto command = log.find("command line");
  ASSERT_NE(command, std::string::npos) << log;
  EXPECT_LT(first, second) << log;
  EXPECT_LT(second, command) << log;
}

}  // namespace
}  // namespace gl
