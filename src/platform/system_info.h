// Facts about this machine in the convention the program reports them ("linux", "x86_64").
#pragma once

#include <cstdint>
#include <string>

namespace gl::platform {

std::string os_name();     // "linux" here ("macos" on a Mac)
std::string arch_name();   // "x86_64" here ("aarch64" on Apple silicon)
std::string os_version();  // kernel release, e.g. "6.1.0-18-amd64"
std::string host_name();
std::string cpu_brand();  // model name from /proc/cpuinfo
unsigned cpu_count();     // logical processors online; 0 when the system cannot say
std::uint64_t total_memory_bytes();
std::uint64_t available_memory_bytes();
int process_id();

}  // namespace gl::platform
