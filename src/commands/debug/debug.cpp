// The debug-log commands, each run with the shared logger locked for its whole run.
#include "commands/debug/debug.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <string>

#include "commands/debug/debug_report.h"
#include "commands/debug/system_facts.h"
#include "core/text/time.h"
#include "platform/debug_logger.h"

namespace gl::debug {

namespace {
// Declares the debug-log commands and runs their bodies against the shared logger. Each handler
// goes through with_logger, which takes the lock, passes the logger to the body and returns the
// body's result as the command's answer. The three register functions split the commands into
// writing lines, working on the log as a whole, and reading or changing the switch;
// register_debug_commands calls them on one table.
constexpr const char* kClearedPrefix = "Debug logs cleared: ";

// Puts the component in front of the text: "ui" and "ready" become "[ui] ready".
std::string tagged(const std::string& component, const std::string& text) {
  return "[" + component + "] " + text;
}

// Runs `body` on the locked logger; a poisoned lock answers its text and runs nothing.
template <class F>
auto with_logger(App& app, F body) -> decltype(body(std::declval<DebugLogger&>())) {
  // The guard lives until this function returns, so a body that writes several lines or clears and
  // then writes does it all under one lock.
  auto guard = app.logger().lock();
  // The failure converts to the body's own result type, which is why the return type is taken from
  // `body`.
  if (!guard) return guard.failure();
  return body(**guard);
}

// Commands that append to the log. They are synchronous, so the line has been tried before
// dispatch returns, and a failed write becomes the command's failure.
void register_line_commands(CommandTable& table) {
  table.add("debug_log", Mode::kSync, kLogger, std::make_tuple(arg<std::string>("message")),
            [](App& app, std::string message) -> Result<void> {
              return with_logger(app, [&](DebugLogger& logger) -> Result<void> {
                return logger.try_log(message);
              });
            });
  table.add("debug_log_info", Mode::kSync, kLogger,
            std::make_tuple(arg<std::string>("component"), arg<std::string>("info")),
            [](App& app, std::string component, std::string info) -> Result<void> {
              return with_logger(app, [&](DebugLogger& logger) -> Result<void> {
                return logger.try_log_with_level(LogLevel::kInfo, tagged(component, info));
              });
            });
  table.add("debug_log_error", Mode::kSync, kLogger,
            std::make_tuple(arg<std::string>("component"), arg<std::string>("error")),
            [](App& app, std::string component, std::string error) -> Result<void> {
              return with_logger(app, [&](DebugLogger& logger) -> Result<void> {
                return logger.try_log_with_level(LogLevel::kError, tagged(component, error));
              });
            });
  // Takes no component, unlike the info and error commands, so the text is logged without a
  // bracketed tag.
  table.add("debug_log_warning", Mode::kSync, kLogger, std::make_tuple(arg<std::string>("warning")),
            [](App& app, std::string warning) -> Result<void> {
              return with_logger(app, [&](DebugLogger& logger) -> Result<void> {
                return logger.try_log_with_level(LogLevel::kWarn, warning);
              });
            });
  table.add("debug_log_performance", Mode::kSync, kLogger,
            std::make_tuple(arg<std::string>("operation"), arg<std::uint64_t>("durationMs")),
            [](App& app, std::string operation, std::uint64_t duration_ms) -> Result<void> {
              return with_logger(app, [&](DebugLogger& logger) -> Result<void> {
                // "load" with a duration of 42 is logged as "load took 42ms".
                return logger.try_log_with_level(
                    LogLevel::kPerf, operation + " took " + std::to_string(duration_ms) + "ms");
              });
            });
  table.add("log_system_info", Mode::kSync, kLogger, std::make_tuple(),
            [](App& app) -> Result<void> {
              return with_logger(app, [&](DebugLogger& logger) -> Result<void> {
                // With logging switched off the command still succeeds and answers null.
                if (!logger.enabled()) return ok();  // the system is not even asked
                // The facts are gathered once and all lines are built before the first is written,
                // so they describe a single query.
                for (const auto& line : system_info_lines(query_system_facts(), time::now())) {
                  auto written = logger.try_log_with_level(LogLevel::kInfo, line);
                  // Stops at the first line that cannot be written; lines written before it stay
                  // in the log.
                  if (!written) return written;
                }
                return ok();
              });
            });
}

// Commands that read, empty or report on the log as a whole.
void register_log_file_commands(CommandTable& table) {
  table.add("get_debug_logs", Mode::kSync, kLogger, std::make_tuple(),
            [](App& app) -> Result<std::string> {
              return with_logger(app, [](DebugLogger& logger) -> Result<std::string> {
                // Nothing logged yet is an empty log, not a failure to read one.
                struct stat info;
                // errno is looked at only after lstat has failed. Any other failure, such as a
                // denied folder, goes on to get_logs. lstat does not follow links, so a dangling
                // link counts as present and is not reported as an empty log.
                if (::lstat(logger.log_path().c_str(), &info) != 0 && errno == ENOENT) {
                  return std::string();
                }
                return logger.get_logs();
              });
            });
  table.add("clear_debug_logs", Mode::kSync, kLogger, std::make_tuple(),
            [](App& app) -> Result<void> {
              return with_logger(app, [](DebugLogger& logger) { return logger.clear_logs(); });
            });
  table.add("clear_debug_logs_with_message", Mode::kSync, kLogger,
            std::make_tuple(arg<std::string>("message")),
            [](App& app, std::string message) -> Result<void> {
              return with_logger(app, [&](DebugLogger& logger) -> Result<void> {
                // Clearing comes first, or it would erase the message too. If it fails, the
                // message is not written and the earlier failure is the answer.
                if (auto cleared = logger.clear_logs(); !cleared) return cleared;
                // The answer covers the clearing alone; the outcome of this write is not part of
                // it. A message of "by user" is logged as "Debug logs cleared: by user".
                logger.log(kClearedPrefix + message);
                return ok();
              });
            });
  // Runs on a worker, yet holds the logger's lock until the report is written, as
  // write_debug_report requires. Other commands that go through with_logger wait for it meanwhile.
  table.add("generate_debug_report", Mode::kAsync, kLogger,
            std::make_tuple(arg<std::string>("userDescription")),
            [](App& app, std::string description) -> Result<std::string> {
              return with_logger(app, [&](DebugLogger& logger) {
                return write_debug_report(logger, description);
              });
            });
}

// Commands for the logging switch. The state is read and changed under the same lock as the
// writes, so it cannot flip halfway through another command of this group.
void register_switch_commands(CommandTable& table) {
  table.add("is_debug_enabled", Mode::kSync, kLogger, std::make_tuple(),
            [](App& app) -> Result<bool> {
              return with_logger(
                  app, [](DebugLogger& logger) -> Result<bool> { return logger.enabled(); });
            });
  table.add("enable_debug_logging", Mode::kSync, kLogger, std::make_tuple(),
            [](App& app) -> Result<void> {
              return with_logger(app, [](DebugLogger& logger) { return logger.set_enabled(true); });
            });
  table.add("disable_debug_logging", Mode::kSync, kLogger, std::make_tuple(),
            [](App& app) -> Result<void> {
              return with_logger(app,
                                 [](DebugLogger& logger) { return logger.set_enabled(false); });
            });
}
}  // namespace

// Call once per table: a second call would declare "debug_log" again, and the table throws
// std::logic_error on a repeated name.
void register_debug_commands(CommandTable& table) {
  register_line_commands(table);
  register_log_file_commands(table);
  register_switch_commands(table);
}

}  // namespace gl::debug
