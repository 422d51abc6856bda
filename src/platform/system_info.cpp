// Facts about this machine from uname(2), sysinfo(2) and /proc.
#include "platform/system_info.h"

#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <fstream>
#include <optional>
#include <string_view>

#include "core/text/text.h"

namespace gl::platform {
namespace {

constexpr const char* kCpuInfo = "/proc/cpuinfo";
constexpr const char* kMemInfo = "/proc/meminfo";

// Returns a copy of the whole struct, so callers may point into its character arrays only while
// they hold the result.
std::optional<utsname> uname_fields() {
  utsname fields{};
  if (::uname(&fields) != 0) return std::nullopt;
  return fields;
}

// The /proc files pad their keys and values with blanks and tabs only.
std::string_view trim(std::string_view text) { return text::trim_bytes(text, " \t"); }

// The value after "key:" on the first line of a /proc file that starts with `key`.
std::optional<std::string> proc_value(const char* file, std::string_view key) {
  // A file that cannot be opened yields no lines, so it ends as a missing key does, with no value.
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    // Only the first colon separates key from value, so later colons stay in the value; lines
    // without one are skipped.
    const size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    if (trim(std::string_view(line).substr(0, colon)) == key) {
      return std::string(trim(std::string_view(line).substr(colon + 1)));
    }
  }
  return std::nullopt;
}

// "/proc/meminfo" values read "12345 kB".
std::optional<std::uint64_t> meminfo_bytes(std::string_view key) {
  auto value = proc_value(kMemInfo, key);
  if (!value) return std::nullopt;
  try {
    // Parsing stops at the blank before the unit: "16384 kB" gives 16384 * 1024 = 16777216 bytes.
    // Text that does not start with a number throws, and the handler turns that into no value.
    return std::stoull(*value) * 1024;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace

std::string os_name() { return "linux"; }

std::string arch_name() {
  auto fields = uname_fields();
  if (!fields) return "unknown";
  const std::string_view machine = fields->machine;
  if (machine == "arm64" || machine == "aarch64") return "aarch64";
  if (machine == "i386" || machine == "i486" || machine == "i586" || machine == "i686")
    return "x86";
  // Searching backwards from position 0 is a prefix test, so "armv7l" becomes "arm".
  if (machine.rfind("armv", 0) == 0) return "arm";
  return std::string(machine);
}

std::string os_version() {
  auto fields = uname_fields();
  // The text is copied into the returned string before the local struct goes away.
  return fields ? fields->release : "";
}

std::string host_name() {
  auto fields = uname_fields();
  return fields ? fields->nodename : "";
}

std::string cpu_brand() { return proc_value(kCpuInfo, "model name").value_or(""); }

unsigned cpu_count() {
  // sysconf reports failure as -1, which would turn into a huge count if cast to unsigned, hence
  // the check for a positive number.
  const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? static_cast<unsigned>(online) : 0;
}

std::uint64_t total_memory_bytes() {
  if (auto bytes = meminfo_bytes("MemTotal")) return *bytes;
  struct sysinfo info {};
  // totalram counts units of mem_unit bytes. Widening before the multiplication keeps the product
  // from overflowing where long has 32 bits.
  return ::sysinfo(&info) == 0 ? static_cast<std::uint64_t>(info.totalram) * info.mem_unit : 0;
}

std::uint64_t available_memory_bytes() {
  if (auto bytes = meminfo_bytes("MemAvailable")) return *bytes;
  struct sysinfo info {};
  // freeram leaves out cache the kernel could reclaim, so this fallback usually reads lower than
  // MemAvailable.
  return ::sysinfo(&info) == 0 ? static_cast<std::uint64_t>(info.freeram) * info.mem_unit : 0;
}

int process_id() { return static_cast<int>(::getpid()); }

}  // namespace gl::platform
