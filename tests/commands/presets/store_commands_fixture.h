// A back end over a temporary home with the preset, usage and backup commands, a fixed
// clock, a chosen time zone and small file helpers.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "commands/command_table.h"
#include "commands/presets/presets.h"
#include "commands/usage/usage.h"
#include "core/json/json.h"
#include "core/text/time.h"
#include "support/dispatch_harness.h"
#include "support/test_files.h"

namespace gl::testing {

/// 2026-03-01 09:04:05.120 UTC.
inline time::Timestamp fixed_moment() {
  using namespace std::chrono;
  return time::Timestamp(sys_days(year(2026) / 3 / 1).time_since_epoch() + 9h + 4min + 5s + 120ms);
}

/// Caps the size of files this process writes (writes beyond it fail with EFBIG, as on a
/// full disk) until destroyed.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    old_signal_ = ::signal(SIGXFSZ, SIG_IGN);
    ::getrlimit(RLIMIT_FSIZE, &old_);
    rlimit limit = old_;
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &old_);
    ::signal(SIGXFSZ, old_signal_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit old_{};
  sighandler_t old_signal_;
};

class StoreCommandsTest : public ::testing::Test {
 protected:
  StoreCommandsTest() {
    set_zone("UTC");
    std::filesystem::create_directories(presets_dir());
    time::set_clock_for_testing([this] { return now_; });
    presets::register_presets_commands(table_);
    usage::register_usage_commands(table_);
  }
  ~StoreCommandsTest() override { time::set_clock_for_testing({}); }

  void set_zone(const char* zone) {
    backend_.home.set("TZ", std::filesystem::path(zone));
    ::tzset();
  }
  void advance(std::chrono::nanoseconds step) { now_ += step; }

  /// "ok <compact JSON>" or "error <text>".
  std::string run(const std::string& name, const std::string& args = "{}") {
    return call(table_, backend_.app, name, args);
  }
  /// The answer of a command that must succeed, parsed.
  json::Value run_ok(const std::string& name, const std::string& args = "{}") {
    const std::string answer = run(name, args);
    EXPECT_TRUE(answer.starts_with("ok ")) << name << ": " << answer;
    if (!answer.starts_with("ok ")) return json::Value();
    return json::parse(answer.substr(3)).value();
  }

  /// Leaves the store's mutex poisoned, as a holder that failed abruptly would.
  void poison_store() {
    try {
      auto guard = backend_.storage.lock();
      throw std::runtime_error("abrupt failure");
    } catch (const std::runtime_error&) {
    }
    ASSERT_TRUE(backend_.storage.poisoned());
  }

  std::filesystem::path app_data_dir() const { return backend_.home.app_data(); }
  std::filesystem::path presets_dir() const { return app_data_dir() / "presets"; }
  std::filesystem::path home() const { return backend_.home.home(); }

  static void write(const std::filesystem::path& path, const std::string& bytes) {
    testing::write_file(path, bytes);
  }
  static std::string read(const std::filesystem::path& path) { return testing::read_file(path); }
  /// File names of a folder, sorted.
  static std::vector<std::string> names_in(const std::filesystem::path& folder) {
    return testing::names_in(folder);
  }
  /// A JSON string literal of `text`, for building arguments.
  static std::string quoted(const std::string& text) {
    return json::write_compact(json::Value(text));
  }

  // Destroyed last, after the home has put TZ back: the zone is read again.
  struct ZoneReset {
    ~ZoneReset() { ::tzset(); }
  } zone_reset_;
  Backend backend_;
  CommandTable table_;
  time::Timestamp now_ = fixed_moment();
};

}  // namespace gl::testing
