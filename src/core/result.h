// The one error channel: a value, or the user-facing text of what went wrong.
#pragma once

#include <cassert>
#include <string>
#include <utility>
#include <variant>

namespace gl {

/// A failure as the user reads it. Set once where the fault is found and passed on unchanged.
struct Failure {
  std::string text;
};

/// Builds a Failure; `return gl::fail("Plugin is not installed");`
inline Failure fail(std::string text) { return Failure{std::move(text)}; }

/// Either a T or a Failure. Ordinary errors travel as values; exceptions are reserved for
/// faults that should poison the shared objects they escape from.
template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  Result(Failure failure) : state_(std::in_place_index<1>, std::move(failure)) {}

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & {
    assert(ok());
    return std::get<0>(state_);
  }
  const T& value() const& {
    assert(ok());
    return std::get<0>(state_);
  }
  T&& value() && {
    assert(ok());
    return std::get<0>(std::move(state_));
  }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  const std::string& error() const {
    assert(!ok());
    return std::get<1>(state_).text;
  }
  Failure failure() const { return std::get<1>(state_); }

 private:
  std::variant<T, Failure> state_;
};

/// Result of an operation that gives nothing back on success.
template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Failure failure) : failure_(std::move(failure)), ok_(false) {}

  bool ok() const { return ok_; }
  explicit operator bool() const { return ok_; }
  const std::string& error() const {
    assert(!ok_);
    return failure_.text;
  }
  Failure failure() const { return failure_; }

 private:
  Failure failure_;
  bool ok_ = true;
};

/// The success value of Result<void>: `return gl::ok();`
inline Result<void> ok() { return {}; }

}  // namespace gl
