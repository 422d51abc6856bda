// The page's debug-log commands: writing lines, reading, clearing, switching, system facts
// and debug reports.
#pragma once

#include "commands/command_table.h"

namespace gl::debug {

/// Declares debug_log, debug_log_info, debug_log_error, debug_log_warning,
/// debug_log_performance, log_system_info, get_debug_logs, clear_debug_logs,
/// clear_debug_logs_with_message, is_debug_enabled, enable_debug_logging,
/// disable_debug_logging and generate_debug_report.
void register_debug_commands(CommandTable& table);

}  // namespace gl::debug
