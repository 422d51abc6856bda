// renameat2(2) and unlink(2) behind a seam that tests fill.
#include "core/move_calls.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <utility>

#include "core/test_seam.h"

namespace gl::fs {
namespace {

TestSeam<int(const char*, const char*)> rename_seam;
TestSeam<int(const char*)> unlink_seam;

}  // namespace

int rename_noreplace(const char* from, const char* to) {
  return rename_seam.call(
      [](const char* source, const char* target) {
        // AT_FDCWD resolves relative paths from the working directory; an existing target makes
        // the call fail with EEXIST.
        return ::renameat2(AT_FDCWD, source, AT_FDCWD, target, RENAME_NOREPLACE);
      },
      from, to);
}

int unlink_name(const char* path) {
  return unlink_seam.call([](const char* name) { return ::unlink(name); }, path);
}

void set_move_calls_for_testing(MoveCalls calls) {
  rename_seam.set(std::move(calls.rename_noreplace));
  unlink_seam.set(std::move(calls.unlink));
}

}  // namespace gl::fs
