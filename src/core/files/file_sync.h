// Syncing a file's data to its disk before it replaces another, swappable in tests, which
// cannot see a sync any other way.
#pragma once

#include <functional>

namespace gl::fs {

/// fsync(2) of `fd`, or the stand-in a test set: 0, or -1 with errno set.
int sync_file(int fd);

/// Replaces fsync(2) in sync_file for a test; an empty function restores it.
void set_sync_for_testing(std::function<int(int fd)> sync);

}  // namespace gl::fs
