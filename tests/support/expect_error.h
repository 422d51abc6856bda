// EXPECT_ERROR_TEXT(statement, "text"): the statement's Result failed with exactly that text.
#pragma once

#include <gtest/gtest.h>

/// Evaluates `statement` (a gl::Result) once; expects a failure whose text equals `text`.
#define EXPECT_ERROR_TEXT(statement, text)                                         \
  do {                                                                             \
    const auto& gl_result_ = (statement);                                          \
    if (gl_result_.ok()) {                                                         \
      ADD_FAILURE() << #statement << " succeeded; expected the error: " << (text); \
    } else {                                                                       \
      EXPECT_EQ(gl_result_.error(), (text)) << #statement;                         \
    }                                                                              \
  } while (false)
