// A cap on the size of the files this process writes, for failing a write as a full disk
// would without filling one.
#pragma once

#include <signal.h>
#include <sys/resource.h>

namespace gl::testing {

/// Writes past `bytes` fail with "File too large (os error 27)" until destroyed.
class WriteSizeLimit {
 public:
  explicit WriteSizeLimit(rlim_t bytes) {
    old_signal_ = ::signal(SIGXFSZ, SIG_IGN);
    ::getrlimit(RLIMIT_FSIZE, &old_);
    rlimit limit = old_;
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~WriteSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &old_);
    ::signal(SIGXFSZ, old_signal_);
  }
  WriteSizeLimit(const WriteSizeLimit&) = delete;
  WriteSizeLimit& operator=(const WriteSizeLimit&) = delete;

 private:
  rlimit old_{};
  sighandler_t old_signal_;
};

}  // namespace gl::testing
