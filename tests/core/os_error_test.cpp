// The OS error text: the system's description, a blank and "(os error N)".
#include "core/os_error.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace gl {
namespace {

// Checks the error text for given numbers and for the current errno. The expected strings are the
// untranslated Linux descriptions, so another platform or message language would fail them.
struct Case {
  int error;
  const char* text;
};

TEST(OsErrorText, ReadsDescriptionThenNumber) {
  const Case cases[] = {
      {ENOENT, "No such file or directory (os error 2)"},
      {EEXIST, "File exists (os error 17)"},
      {EACCES, "Permission denied (os error 13)"},
      {ENOTDIR, "Not a directory (os error 20)"},
      {EISDIR, "Is a directory (os error 21)"},
      {ENOSPC, "No space left on device (os error 28)"},
      {9999, "Unknown error 9999 (os error 9999)"},
  };
  for (const auto& c : cases) EXPECT_EQ(os_error_text(c.error), c.text) << c.error;
}

TEST(OsErrorText, LastErrorUsesErrnoOfThisThread) {
  // Set directly before the call, because library calls in between may overwrite errno.
  errno = EXDEV;
  EXPECT_EQ(last_os_error_text(), "Invalid cross-device link (os error 18)");
}

}  // namespace
}  // namespace gl
