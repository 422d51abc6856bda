// Recording fakes of outside programs (ExifTool, the desktop opener, …) for tests where the
// exact argument list is the point: an executable that records every run, then behaves as the
// test says, and a reader for the recorded runs.
//
//   gl::testing::FakeExifTool exiftool(bin, "case \"$last\" in *fail*) exit 1;; esac");
//   gl::testing::PathPrepend path(bin);
//   ... run the code under test ...
//   EXPECT_EQ(exiftool.runs().at(0).args, (std::vector<std::string>{"-j", photo}));
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace gl::testing {

/// One run of a recording fake: its working directory, what its standard input was (the path
/// of a file, as /proc names it, or "pipe:[…]", "/dev/null") and its arguments, byte for byte.
struct RecordedRun {
  std::string cwd;
  std::vector<std::string> args;
  std::string input;
};

/// Writes the executable `folder/name`: each run first appends its working directory and
/// arguments to a log beside it, in one write, then runs `then` (shell text; `$last` holds the
/// last argument, "" without any, or the file standard input reads when that argument is "-"
/// or a link to /dev/stdin, as ExifTool's stand for standard input). Only shell built-ins are used,
/// and readlink by its full path, so the fake also works with PATH holding nothing but its own
/// folder.
class RecordingFake {
 public:
  RecordingFake(const std::filesystem::path& folder, const std::string& name,
                const std::string& then = "exit 0");

  /// The program itself.
  const std::filesystem::path& path() const { return path_; }
  const std::filesystem::path& folder() const { return folder_; }

  /// Every run recorded so far, in order.
  std::vector<RecordedRun> runs() const;
  /// Waits up to 20 s for at least `count` runs (for programs started detached) and returns
  /// the runs recorded by then.
  std::vector<RecordedRun> wait_for_runs(std::size_t count = 1) const;
  /// Forgets the runs recorded so far.
  void clear() const;

 private:
  std::filesystem::path folder_;
  std::filesystem::path path_;
  std::filesystem::path log_;
};

/// Shell text for a fake ExifTool: writes the photo's new copy, the text "rewritten", where
/// "-o" says: to standard output for "-o -", else to the file named.
inline constexpr const char* kWritesOutputFile =
    "out=; prev=; for a in \"$@\"; do [ \"$prev\" = -o ] && out=$a; prev=$a; done\n"
    "if [ \"$out\" = - ]; then printf 'rewritten'; elif [ -n \"$out\" ]; then "
    "printf 'rewritten' > \"$out\"; fi\n";

/// A recording fake ExifTool: `folder/exiftool`.
class FakeExifTool : public RecordingFake {
 public:
  explicit FakeExifTool(const std::filesystem::path& folder, const std::string& then = "exit 0")
      : RecordingFake(folder, "exiftool", then) {}
};

}  // namespace gl::testing
