// What someone else may do to the whole copy a killed copy-in left beside a photo, for the
// tests of the start's recovery and of the writes after it.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <thread>

#include "support/test_files.h"

namespace gl::testing {

/// A hard-link backup links the copy, a chmod changes its mode, it is removed, or another
/// file is put at its name.
enum class CopyTouch { kLinked, kModeChanged, kRemoved, kReplaced };

/// Does `touch` (given the round) to `path` until its change time is another than before
/// (changes within one tick of the clock share one).
template <typename Touch>
void until_change_time_moves(const std::filesystem::path& path, Touch touch) {
  struct stat before {};
  ASSERT_EQ(::stat(path.c_str(), &before), 0) << path;
  for (int round = 0;; ++round) {
    touch(round);
    struct stat after {};
    ASSERT_EQ(::stat(path.c_str(), &after), 0) << path;
    if (after.st_ctim.tv_sec != before.st_ctim.tv_sec ||
        after.st_ctim.tv_nsec != before.st_ctim.tv_nsec) {
      return;
    }
    std::this_thread::yield();
  }
}

/// Does `how` to `copy`; a hard link goes into `backup`, which must be there.
inline void touch_copy(const std::filesystem::path& copy, CopyTouch how,
                       const std::filesystem::path& backup) {
  switch (how) {
    case CopyTouch::kLinked:
      until_change_time_moves(copy, [&](int round) {
        std::filesystem::create_hard_link(copy, backup / ("copy " + std::to_string(round)));
      });
      break;
    case CopyTouch::kModeChanged:
      until_change_time_moves(
          copy, [&](int round) { ::chmod(copy.c_str(), round % 2 == 0 ? 0400 : 0600); });
      break;
    case CopyTouch::kRemoved:
      std::filesystem::remove(copy);
      break;
    case CopyTouch::kReplaced:
      std::filesystem::remove(copy);
      write_file(copy, "not the copy");
      break;
  }
}

/// Whether the copy is still there, as it was, after `how`.
inline bool copy_stays(CopyTouch how) {
  return how == CopyTouch::kLinked || how == CopyTouch::kModeChanged;
}

}  // namespace gl::testing
