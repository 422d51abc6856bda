// Assertions on gl::Result: the exact failure text, or success.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "core/result.h"

namespace gl::testing {

/// Succeeds when `result` failed with exactly `expected`; otherwise says what it got.
template <class T, class E>
::testing::AssertionResult has_error_text(const char* result_text, const char*,
                                          const Result<T, E>& result, std::string_view expected) {
  if (result.ok()) {
    return ::testing::AssertionFailure()
           << result_text << " succeeded; expected the error \"" << expected << "\"";
  }
  if (result.error() != expected) {
    return ::testing::AssertionFailure() << result_text << " failed with\n  \"" << result.error()
                                         << "\"\nexpected\n  \"" << expected << "\"";
  }
  return ::testing::AssertionSuccess();
}

/// Succeeds when `result` holds a value; otherwise shows its error text.
template <class T, class E>
::testing::AssertionResult is_ok(const char* result_text, const Result<T, E>& result) {
  if (result.ok()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << result_text << " failed with \"" << result.error() << "\"";
}

}  // namespace gl::testing

/// EXPECT_ERROR_TEXT(gl::json::parse(""), "EOF while parsing a value at line 1 column 0");
#define EXPECT_ERROR_TEXT(stmt, text) EXPECT_PRED_FORMAT2(::gl::testing::has_error_text, stmt, text)
#define ASSERT_ERROR_TEXT(stmt, text) ASSERT_PRED_FORMAT2(::gl::testing::has_error_text, stmt, text)
/// EXPECT_OK(result): the Result holds a value (or, for Result<void>, succeeded).
#define EXPECT_OK(stmt) EXPECT_PRED_FORMAT1(::gl::testing::is_ok, stmt)
#define ASSERT_OK(stmt) ASSERT_PRED_FORMAT1(::gl::testing::is_ok, stmt)
