// The debug log writer: one appended line per call, and the on/off switch file.
#include "platform/debug_logger.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "core/files/fs.h"
#include "core/json/json.h"
#include "core/json/json_record.h"
#include "core/os_error.h"
#include "core/safe_write/temporary_file.h"
#include "core/text/text.h"
#include "core/text/time.h"
#include "platform/folders.h"

namespace gl::debug {

namespace {
constexpr const char* kLogsFolder = "logs";
constexpr const char* kLogFile = "debug.log";
constexpr const char* kConfigFile = "debug_config.json";
constexpr const char* kEnabledLine = "Debug logging enabled";
constexpr const char* kDisabledLine = "Debug logging disabled";
constexpr const char* kWriteConfigText = "Failed to write debug config: ";
constexpr const char* kWriteLogText = "Failed to write debug log: ";

struct DebugConfig {
  bool enabled = false;
};
}  // namespace
}  // namespace gl::debug

template <>
struct gl::json::Record<gl::debug::DebugConfig> {
  static constexpr std::string_view kName = "DebugConfig";
  static constexpr auto fields() {
    return std::make_tuple(field("enabled", &debug::DebugConfig::enabled));
  }
};

namespace gl::debug {

namespace {
// A damaged or unreadable switch file counts as "off", exactly like a missing one.
bool read_switch(const std::filesystem::path& config_path) {
  struct stat info;
  if (::stat(config_path.c_str(), &info) != 0) return false;
  auto text = text::read_text_file(config_path);
  if (!text) return false;
  auto config = json::from_text<DebugConfig>(*text);
  return config && config->enabled;
}

// One open-append-close per line, so each line is on disk as soon as the caller goes on.
// A line that does not fit whole is cut off where it began; `torn` is set when even that
// fails, and asks the next line to start on a line of its own. Error: the OS text.
Result<void> append_line(const std::filesystem::path& log_path, std::string line, bool& torn) {
  // O_NONBLOCK: a FIFO in the log's place without a reader must not stop the caller.
  fs::UniqueFd owned(::open(
      log_path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666));
  if (!owned) return fail(last_os_error_text());
  const int fd = owned.get();
  if (torn) line.insert(line.begin(), '\n');
  struct stat before;
  const bool sized = ::fstat(fd, &before) == 0 && S_ISREG(before.st_mode);
  std::string_view rest = line;
  int error = 0;
  while (!rest.empty()) {
    const ssize_t written = ::write(fd, rest.data(), rest.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      error = written < 0 ? errno : ENOSPC;
      break;
    }
    rest.remove_prefix(static_cast<std::size_t>(written));
  }
  if (error == 0) {
    torn = false;
  } else if (rest.size() < line.size()) {
    torn = !(sized && ::ftruncate(fd, before.st_size) == 0);
  }
  if (const int closed = owned.close(); closed != 0 && error == 0 && closed != EINTR) {
    error = closed;
  }
  if (error != 0) return fail(fs::write_error_text(error, log_path));
  return ok();
}

std::string stamp() { return time::format_log_stamp(time::now()); }
}  // namespace

DebugLogger::DebugLogger(std::filesystem::path log_path, std::filesystem::path config_path,
                         bool enabled)
    : log_path_(std::move(log_path)), config_path_(std::move(config_path)), enabled_(enabled) {}

Result<DebugLogger> DebugLogger::create() {
  auto app_data_dir = platform::app_data_dir();
  if (!app_data_dir) return app_data_dir.failure();
  auto logs_dir = *app_data_dir / kLogsFolder;
  if (auto made = fs::create_dir_all(logs_dir); !made) return made.failure();
  auto config_path = *app_data_dir / kConfigFile;
  bool enabled = read_switch(config_path);
  return DebugLogger(logs_dir / kLogFile, std::move(config_path), enabled);
}

std::string_view level_text(LogLevel level) {
  switch (level) {
    case LogLevel::kDebug:
      return "DEBUG";
    case LogLevel::kInfo:
      return "INFO";
    case LogLevel::kWarn:
      return "WARN";
    case LogLevel::kError:
      return "ERROR";
    case LogLevel::kPerf:
      return "PERF";
  }
  return "INFO";  // not reached: every level is named above
}

Result<void> DebugLogger::try_log_with_level(LogLevel level, std::string_view message) {
  if (!enabled_) return ok();
  std::string line = "[" + stamp() + "] [";
  line.append(level_text(level)).append("] ").append(message).append("\n");
  auto written = append_line(log_path_, std::move(line), torn_);
  if (!written) return fail(kWriteLogText + written.error());
  return ok();
}

Result<void> DebugLogger::try_log(std::string_view message) {
  if (!enabled_) return ok();
  std::string line = "[" + stamp() + "] ";
  line.append(message).append("\n");
  auto written = append_line(log_path_, std::move(line), torn_);
  if (!written) return fail(kWriteLogText + written.error());
  return ok();
}

void DebugLogger::log_with_level(LogLevel level, std::string_view message) {
  (void)try_log_with_level(level, message);  // a lost line is not reported here
}

void DebugLogger::log(std::string_view message) {
  (void)try_log(message);  // a lost line is not reported here
}

Result<void> DebugLogger::set_enabled(bool enabled) {
  if (enabled) {
    enabled_ = true;
    log(kEnabledLine);
  } else {
    log(kDisabledLine);
    enabled_ = false;
  }
  std::string text = json::write_pretty(json::to_json(DebugConfig{enabled}));
  if (auto written = fs::replace_file(config_path_, text); !written)
    return fail(kWriteConfigText + written.error());
  return ok();
}

Result<std::string> DebugLogger::get_logs() const {
  // A log grows for as long as logging stays on: its cap is a larger one than a state file's.
  constexpr std::uint64_t kMaxLogBytes = 4 * fs::kMaxReadBytes;
  return text::read_text_file(log_path_, kMaxLogBytes);
}

Result<void> DebugLogger::clear_logs() { return fs::write_file(log_path_, ""); }

std::string DebugLogger::get_log_path() const { return text::to_utf8_lossy(log_path_.native()); }

}  // namespace gl::debug
