// Debug reports: the user's description and the whole log in one text file.
#pragma once

#include <string>
#include <string_view>

#include "core/result.h"
#include "platform/debug_logger.h"

namespace gl::debug {

/// The report's text: heading, generation time, log path, the description exactly as given
/// and `logs` (the caller passes "No logs available" when the log could not be read).
std::string report_text(std::string_view generated, std::string_view log_path,
                        std::string_view description, std::string_view logs);

/// Writes "debug_reports/debug_report_YYYYMMDD_HHMMSS.txt" (UTC) in the app data directory
/// and returns its path; a later report of the same second takes the first free name beside
/// it ("…_2.txt", "…_3.txt"), so none is replaced. Writes no log line. The caller holds the
/// logger's lock. Errors: "Failed to get local data directory" or the OS text.
Result<std::string> write_debug_report(const DebugLogger& logger, std::string_view description);

}  // namespace gl::debug
