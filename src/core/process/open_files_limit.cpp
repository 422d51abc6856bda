// The soft limit of open descriptors, raised to the hard one.
#include "core/process/open_files_limit.h"

#include <sys/resource.h>

#include <atomic>

namespace gl::open_files {

namespace {

constexpr std::size_t kUsualLimit = 1024;
constexpr rlim_t kNotRaised = RLIM_INFINITY;

// The soft limit before the first raise; read by every thread that starts a child.
std::atomic<rlim_t> g_soft_at_start = kNotRaised;

}  // namespace

void raise_soft_limit() {
  struct rlimit limit {};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= limit.rlim_max) return;
  const rlim_t before = limit.rlim_cur;
  limit.rlim_cur = limit.rlim_max;
  if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) return;
  // A second call finds the limit raised and changes nothing: the first one's is kept.
  rlim_t unset = kNotRaised;
  g_soft_at_start.compare_exchange_strong(unset, before);
}

std::size_t soft_limit() {
  struct rlimit limit {};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return kUsualLimit;
  if (limit.rlim_cur == RLIM_INFINITY) return static_cast<std::size_t>(-1);
  return static_cast<std::size_t>(limit.rlim_cur);
}

std::optional<std::size_t> soft_limit_at_start() {
  const rlim_t before = g_soft_at_start.load();
  if (before == kNotRaised) return std::nullopt;
  return static_cast<std::size_t>(before);
}

}  // namespace gl::open_files
