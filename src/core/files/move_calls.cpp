// renameat2(2), rename(2) and unlink(2) behind a seam that tests fill.
#include "core/files/move_calls.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <utility>

#include "core/test_seam.h"

namespace gl::fs {
namespace {

TestSeam<int(const char*, const char*)> rename_seam;
TestSeam<int(const char*)> unlink_seam;
TestSeam<int(const char*, const char*)> exchange_seam;
TestSeam<int(const char*, const char*)> plain_rename_seam;

}  // namespace

int rename_noreplace(const char* from, const char* to) {
  return rename_seam.call(
      [](const char* source, const char* target) {
        // The kernel checks for an existing target and renames in one step, failing with EEXIST,
        // so no file can appear in between.
        return ::renameat2(AT_FDCWD, source, AT_FDCWD, target, RENAME_NOREPLACE);
      },
      from, to);
}

int unlink_name(const char* path) {
  return unlink_seam.call([](const char* name) { return ::unlink(name); }, path);
}

void set_move_calls_for_testing(MoveCalls calls) {
  // Both seams are set each time: a MoveCalls with just unlink filled puts the rename back on the
  // system call.
  rename_seam.set(std::move(calls.rename_noreplace));
  unlink_seam.set(std::move(calls.unlink));
}

int rename_exchange(const char* a, const char* b) {
  return exchange_seam.call(
      [](const char* first, const char* second) {
        return ::renameat2(AT_FDCWD, first, AT_FDCWD, second, RENAME_EXCHANGE);
      },
      a, b);
}

int rename_name(const char* from, const char* to) {
  return plain_rename_seam.call(
      [](const char* source, const char* target) { return ::rename(source, target); }, from, to);
}

void set_swap_calls_for_testing(SwapCalls calls) {
  exchange_seam.set(std::move(calls.rename_exchange));
  plain_rename_seam.set(std::move(calls.rename));
}

}  // namespace gl::fs
