// A shared object behind a mutex that is poisoned when an exception escapes while it is held.
#pragma once

#include <exception>
#include <mutex>
#include <optional>
#include <utility>

#include "core/result.h"

namespace gl {

inline constexpr const char* kPoisonedLockText = "poisoned lock: another task failed inside";

/// Like a mutex-guarded value whose guard marks it poisoned when the holder unwinds through
/// an exception. Plain error returns never poison. Once poisoned, it stays so for the run.
template <class T>
class Shared {
 public:
  template <class... Args>
  explicit Shared(Args&&... args) : value_(std::forward<Args>(args)...) {}

  class Guard {
   public:
    Guard(Guard&& other) noexcept
        : owner_(std::exchange(other.owner_, nullptr)),
          lock_(std::move(other.lock_)),
          exceptions_(other.exceptions_) {}
    Guard& operator=(Guard&&) = delete;
    ~Guard() {
      if (owner_ && std::uncaught_exceptions() > exceptions_) owner_->poisoned_ = true;
    }
    T& operator*() const { return owner_->value_; }
    T* operator->() const { return &owner_->value_; }

   private:
    friend class Shared;
    explicit Guard(Shared* owner)
        : owner_(owner), lock_(owner->mutex_), exceptions_(std::uncaught_exceptions()) {}
    Shared* owner_;
    std::unique_lock<std::mutex> lock_;
    int exceptions_;
  };

  /// Waits for the mutex. Fails with "poisoned lock: another task failed inside" (releasing
  /// the mutex at once) when an earlier holder failed abruptly.
  Result<Guard> lock() {
    Guard guard(this);
    if (poisoned_) return fail(kPoisonedLockText);
    return guard;
  }

  /// The guard, or nothing when poisoned: for log lines, which are skipped silently.
  std::optional<Guard> try_lock_quietly() {
    Guard guard(this);
    if (poisoned_) return std::nullopt;
    return std::optional<Guard>(std::move(guard));
  }

  bool poisoned() const { return poisoned_; }

 private:
  std::mutex mutex_;
  T value_;
  bool poisoned_ = false;  // written and read only with mutex_ held
};

}  // namespace gl
