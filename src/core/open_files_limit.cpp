// The soft limit of open descriptors, raised to the hard one.
#include "core/open_files_limit.h"

#include <sys/resource.h>

namespace gl::open_files {

namespace {

constexpr std::size_t kUsualLimit = 1024;

}  // namespace

void raise_soft_limit() {
  struct rlimit limit {};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= limit.rlim_max) return;
  limit.rlim_cur = limit.rlim_max;
  (void)::setrlimit(RLIMIT_NOFILE, &limit);
}

std::size_t soft_limit() {
  struct rlimit limit {};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return kUsualLimit;
  if (limit.rlim_cur == RLIM_INFINITY) return static_cast<std::size_t>(-1);
  return static_cast<std::size_t>(limit.rlim_cur);
}

}  // namespace gl::open_files
