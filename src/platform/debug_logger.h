// The debug log writer: "debug.log" lines and the "debug_config.json" switch.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "core/result.h"

namespace gl::debug {

/// The level of a "[stamp] [LEVEL] message" line.
enum class LogLevel { kDebug, kInfo, kWarn, kError, kPerf };

/// The level as the line writes it: "DEBUG", "INFO", "WARN", "ERROR" or "PERF".
std::string_view level_text(LogLevel level);

class DebugLogger {
 public:
  /// Derives the paths from the per-user data folder, creates "logs", reads the switch file.
  /// Errors: "Failed to get local data directory" or the OS text of the folder creation.
  static Result<DebugLogger> create();

  /// Appends "[stamp] [level] message\n" when enabled; failures lose the line silently.
  void log_with_level(LogLevel level, std::string_view message);
  /// Appends "[stamp] message\n" when enabled; failures lose the line silently.
  void log(std::string_view message);
  /// log_with_level and log for callers that answer a lost line: a line is written whole or
  /// not at all (a part that fitted on a full disk is cut off again, so the next line starts
  /// on a line of its own). Error: "Failed to write debug log: {}" with the OS text (a full
  /// disk's naming the log). Nothing is written, and nothing fails, while logging is off.
  Result<void> try_log_with_level(LogLevel level, std::string_view message);
  Result<void> try_log(std::string_view message);
  /// Switches on or off, writes its line, stores the switch.
  Result<void> set_enabled(bool enabled);
  Result<std::string> get_logs() const;
  Result<void> clear_logs();
  std::string get_log_path() const;

  bool enabled() const { return enabled_; }
  const std::filesystem::path& log_path() const { return log_path_; }
  const std::filesystem::path& config_path() const { return config_path_; }

 private:
  DebugLogger(std::filesystem::path log_path, std::filesystem::path config_path, bool enabled);
  std::filesystem::path log_path_;
  std::filesystem::path config_path_;
  bool enabled_ = false;
  // A torn line could not be cut off: the next line starts with a line feed.
  bool torn_ = false;
};

}  // namespace gl::debug
