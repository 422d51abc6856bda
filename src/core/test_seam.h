// A stand-in a test puts in place of a system call or the clock. Unset, a call costs one
// atomic load; set, the call runs the stand-in under a lock, so that a test may replace or
// remove it while other threads call, and stand-ins that record what they see need no lock of
// their own.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <utility>

namespace gl {

template <class Signature>
class TestSeam;

template <class R, class... Args>
class TestSeam<R(Args...)> {
 public:
  /// The stand-in's answer when a test set one, else `real`'s.
  template <class Real>
  R call(Real&& real, Args... args) {
    if (set_.load(std::memory_order_acquire)) {
      std::lock_guard lock(mutex_);
      if (stand_in_) return stand_in_(args...);
    }
    return std::forward<Real>(real)(args...);
  }

  /// Puts `stand_in` in place; an empty function restores the real call.
  void set(std::function<R(Args...)> stand_in) {
    std::lock_guard lock(mutex_);
    set_.store(static_cast<bool>(stand_in), std::memory_order_release);
    stand_in_ = std::move(stand_in);
  }

 private:
  std::mutex mutex_;
  std::atomic<bool> set_{false};
  std::function<R(Args...)> stand_in_;  // guarded by mutex_
};

}  // namespace gl
