// Assembling and writing a debug report.
#include "commands/debug/debug_report.h"

#include "core/files/fs.h"
#include "core/text/text.h"
#include "core/text/time.h"
#include "platform/folders.h"

namespace gl::debug {

namespace {
constexpr const char* kReportsFolder = "debug_reports";
constexpr const char* kReportPrefix = "debug_report_";
constexpr const char* kReportNameTime = "%Y%m%d_%H%M%S";
constexpr const char* kReportSuffix = ".txt";
constexpr const char* kGeneratedTime = "%Y-%m-%d %H:%M:%S UTC";
constexpr const char* kNoLogsText = "No logs available";
}  // namespace

std::string report_text(std::string_view generated, std::string_view log_path,
                        std::string_view description, std::string_view logs) {
  std::string text = "GrainLedger Debug Report\n";
  text += std::string(24, '=') + "\n\n";
  text.append("Generated: ").append(generated).append("\n");
  text.append("Log File: ").append(log_path).append("\n\n");
  text += "User Description:\n";
  text += std::string(16, '-') + "\n";
  text.append(description).append("\n\n");
  text += "Debug Logs:\n";
  text += std::string(11, '-') + "\n";
  text.append(logs).append("\n");
  return text;
}

Result<std::string> write_debug_report(const DebugLogger& logger, std::string_view description) {
  std::string generated = time::format_utc(time::now(), kGeneratedTime);
  std::string log_path = logger.get_log_path();
  auto logs = logger.get_logs();
  auto app_data_dir = platform::app_data_dir();
  if (!app_data_dir) return app_data_dir.failure();
  auto reports_dir = *app_data_dir / kReportsFolder;
  if (auto made = fs::create_dir_all(reports_dir); !made) return made.failure();
  // A second report in the same second takes the first free name beside the first one
  // ("…_2.txt", "…_3.txt"). The logger's mutex keeps the threads of one process apart, not
  // other processes: each name is taken with link(2) or O_EXCL, never by replacing a file.
  const fs::NameSeries names{
      reports_dir, kReportPrefix + time::format_utc(time::now(), kReportNameTime), kReportSuffix};
  std::string text =
      report_text(generated, log_path, description, logs ? std::string_view(*logs) : kNoLogsText);
  auto path = fs::create_under_first_free_name(names, text);
  if (!path) return path.failure();
  return text::to_utf8_lossy(path->native());
}

}  // namespace gl::debug
