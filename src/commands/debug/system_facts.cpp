// Gathering the machine facts for the debug log and wording them as its lines.
#include "commands/debug/system_facts.h"

#include <sys/utsname.h>

#include <algorithm>
#include <chrono>
#include <fstream>

#include "platform/system_info.h"

namespace gl::debug {

namespace {
// Collects facts about the machine and turns them into log messages in two separate steps.
// query_system_facts fills a SystemFacts from uname, the os-release file and the platform helpers,
// leaving a text empty when it cannot be found. system_info_lines then works only from those facts
// and the time it is given, so it asks the system nothing and the same input gives the same lines.
constexpr const char* kUnknown = "Unknown";
constexpr const char* kOsReleaseFile = "/etc/os-release";
constexpr const char* kVersionIdKey = "VERSION_ID=";
constexpr std::uint64_t kBytesPerMb = 1024 * 1024;

std::string or_unknown(const std::string& fact) { return fact.empty() ? kUnknown : fact; }

// The distribution's version as /etc/os-release states it (quotes removed).
std::string distribution_version() {
  // A file that cannot be opened makes the first getline fail, so the version comes back empty.
  std::ifstream file(kOsReleaseFile);
  std::string line;
  const std::string key = kVersionIdKey;
  while (std::getline(file, line)) {
    // The key must start the line, and the first match decides: VERSION_ID="12" gives 12. A line
    // shorter than the key simply compares unequal.
    if (line.compare(0, key.size(), key) != 0) continue;
    std::string value = line.substr(key.size());
    // The size check keeps a lone quote, which is both first and last character, from making
    // `size() - 2` wrap around.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front())
      value = value.substr(1, value.size() - 2);
    return value;
  }
  return "";
}

std::string kernel_type() {
  struct utsname names;
  if (::uname(&names) != 0) return "";
  return names.sysname;
}
}  // namespace

SystemFacts query_system_facts() {
  SystemFacts facts;
  facts.os_type = kernel_type();
  facts.kernel_release = platform::os_version();
  facts.os_version = distribution_version();
  facts.host_name = platform::host_name();
  facts.cpu_brand = platform::cpu_brand();
  facts.cpu_count = platform::cpu_count();
  facts.total_memory = platform::total_memory_bytes();
  facts.available_memory = platform::available_memory_bytes();
  facts.process_id = platform::process_id();
  return facts;
}

std::vector<std::string> system_info_lines(const SystemFacts& facts, time::Timestamp now) {
  std::vector<std::string> lines;
  lines.push_back("System: " + or_unknown(facts.os_type) + " " + or_unknown(facts.kernel_release));
  lines.push_back("OS Version: " + or_unknown(facts.os_version));
  lines.push_back("Host Name: " + or_unknown(facts.host_name));
  // No line for a processor that is not known: neither its name nor its count is guessed.
  if (!facts.cpu_brand.empty() && facts.cpu_count > 0)
    lines.push_back("CPU: " + facts.cpu_brand + " (" + std::to_string(facts.cpu_count) + " cores)");
  // Total and available memory come from separate calls. Capping available at the total keeps the
  // unsigned subtraction below from wrapping to a huge number.
  std::uint64_t available = std::min(facts.available_memory, facts.total_memory);
  // Each figure is rounded down by itself, so used and free may add up to less than the total: 3
  // MB with 1.5 MB available reads 3 total, 1 used, 1 free.
  lines.push_back("Memory: " + std::to_string(facts.total_memory / kBytesPerMb) + " MB total, " +
                  std::to_string((facts.total_memory - available) / kBytesPerMb) + " MB used, " +
                  std::to_string(available / kBytesPerMb) + " MB free");
  lines.push_back("Process ID: " + std::to_string(facts.process_id));
  auto seconds = std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
  // A clock set before the epoch is written as 0, not as a negative number.
  lines.push_back("System info logged at timestamp: " + std::to_string(seconds < 0 ? 0 : seconds));
  return lines;
}

}  // namespace gl::debug
