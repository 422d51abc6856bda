// The machine facts that log_system_info writes, and the lines it makes of them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/text/time.h"

namespace gl::debug {

/// Empty texts stand for facts that could not be determined.
struct SystemFacts {
  std::string os_type;         // "Linux"
  std::string kernel_release;  // "6.1.0-18-amd64"
  std::string os_version;      // the distribution's version, "12"
  std::string host_name;
  std::string cpu_brand;
  unsigned cpu_count = 0;  // logical processors; 0 when none is known
  std::uint64_t total_memory = 0;
  std::uint64_t available_memory = 0;
  int process_id = 0;
};

/// Asks the system for every fact at once.
SystemFacts query_system_facts();

/// The messages of the INFO lines, in order; the CPU line is left out without processors.
std::vector<std::string> system_info_lines(const SystemFacts& facts, time::Timestamp now);

}  // namespace gl::debug
