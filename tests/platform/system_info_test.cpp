// Facts about this machine, in the names the program reports.
#include "platform/system_info.h"

#include <gtest/gtest.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <set>

namespace gl::platform {
namespace {

TEST(SystemInfo, NamesFollowTheProgramsConvention) {
  EXPECT_EQ(os_name(), "linux");
  utsname fields{};
  ASSERT_EQ(::uname(&fields), 0);
  const std::string machine = fields.machine;
  // The convention names 64-bit ARM "aarch64", whatever the kernel calls it.
  if (machine == "x86_64") {
    EXPECT_EQ(arch_name(), "x86_64");
  } else if (machine == "aarch64" || machine == "arm64") {
    EXPECT_EQ(arch_name(), "aarch64");
  }
  EXPECT_FALSE(arch_name().empty());
  EXPECT_EQ(os_version(), fields.release);
  EXPECT_EQ(host_name(), fields.nodename);
}

TEST(SystemInfo, CountsAreSane) {
  EXPECT_GE(cpu_count(), 1u);
  EXPECT_GT(total_memory_bytes(), 0u);
  EXPECT_LE(available_memory_bytes(), total_memory_bytes());
  EXPECT_EQ(process_id(), static_cast<int>(::getpid()));
  // Memory is reported in bytes, not in the kB of /proc/meminfo.
  EXPECT_GT(total_memory_bytes(), 64ull * 1024 * 1024);
}

}  // namespace
}  // namespace gl::platform
