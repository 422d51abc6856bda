// fsync(2) behind a seam that tests fill.
#include "core/files/file_sync.h"

#include <unistd.h>

#include <utility>

#include "core/test_seam.h"

namespace gl::fs {
namespace {

TestSeam<int(int)> sync_seam;

}  // namespace

int sync_file(int fd) {
  return sync_seam.call([](int file) { return ::fsync(file); }, fd);
}

void set_sync_for_testing(std::function<int(int fd)> sync) { sync_seam.set(std::move(sync)); }

}  // namespace gl::fs
