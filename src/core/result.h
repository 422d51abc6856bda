// The one error channel: a value, or the user-facing text of what went wrong.
#pragma once

#include <cassert>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace gl {

/// A failure as the user reads it. Set once where the fault is found and passed on unchanged.
struct Failure {
  std::string text;
};

/// Builds a Failure; `return gl::fail("Plugin is not installed");`
inline Failure fail(std::string text) { return Failure{std::move(text)}; }

/// Either a T or a failure of type E: a Failure, or a kind of Failure that tells more (the step
/// of a file write, say) and passes on as a plain one. Ordinary errors travel as values;
/// exceptions are reserved for faults that should poison the shared objects they escape from.
template <class T, class E = Failure>
class [[nodiscard]] Result {
  static_assert(std::is_base_of_v<Failure, E>);

 public:
  Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  Result(E failure) : state_(std::in_place_index<1>, std::move(failure)) {}
  /// A result with a more telling failure, as a plain one.
  template <class Telling>
  requires(std::is_base_of_v<E, Telling> && !std::is_same_v<E, Telling>)
      Result(Result<T, Telling> other)
      : state_(other.ok() ? State(std::in_place_index<0>, std::move(other).value())
                          : State(std::in_place_index<1>, E(other.failure()))) {}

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
  E failure() const { return std::get<1>(state_); }

 private:
  using State = std::variant<T, E>;
  State state_;
};

/// Result of an operation that gives nothing back on success.
template <class E>
class [[nodiscard]] Result<void, E> {
  static_assert(std::is_base_of_v<Failure, E>);

 public:
  Result() = default;
  Result(E failure) : failure_(std::move(failure)), ok_(false) {}
  template <class Telling>
  requires(std::is_base_of_v<E, Telling> && !std::is_same_v<E, Telling>)
      Result(Result<void, Telling> other)
      : ok_(other.ok()) {
    if (!ok_) failure_ = other.failure();
  }

  bool ok() const { return ok_; }
  explicit operator bool() const { return ok_; }
  const std::string& error() const {
    assert(!ok_);
    return failure_.text;
  }
  E failure() const { return failure_; }

 private:
  E failure_;
  bool ok_ = true;
};

/// The success value of Result<void>: `return gl::ok();`
inline Result<void> ok() { return {}; }

}  // namespace gl
