// An open file descriptor with one owner, closed on every way out.
#pragma once

#include <unistd.h>

#include <cerrno>
#include <utility>

namespace gl::fs {

/// Owns a file descriptor (-1: none) and closes it when destroyed or reset. Moves hand the
/// descriptor on; copies are not made.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) noexcept : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd() { reset(); }

  int get() const noexcept { return fd_; }
  explicit operator bool() const noexcept { return fd_ >= 0; }

  /// Gives the descriptor up without closing it; the caller owns it then.
  int release() noexcept { return std::exchange(fd_, -1); }

  /// Closes the descriptor held (if any) and holds `fd` instead.
  void reset(int fd = -1) noexcept {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

  /// Closes the descriptor now, for callers that report a failed close (it may carry a
  /// delayed write error): 0, or the errno of close(2). The descriptor is gone either way.
  int close() noexcept {
    if (fd_ < 0) return 0;
    return ::close(release()) == 0 ? 0 : errno;
  }

 private:
  int fd_ = -1;
};

}  // namespace gl::fs
