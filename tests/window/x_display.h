// A private X display for one test (Xvfb on a free display number) and child processes of
// the program started with the test's environment.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/temp_home.h"

namespace gl::testing {

/// Starts Xvfb on a display number it picks itself and points DISPLAY at it until the end of
/// the test. available() is false when no server could be started (then tests skip).
class XDisplay {
 public:
  XDisplay();
  ~XDisplay();
  XDisplay(const XDisplay&) = delete;
  XDisplay& operator=(const XDisplay&) = delete;

  bool available() const { return pid_ > 0 && !name_.empty(); }
  const std::string& name() const { return name_; }

 private:
  pid_t pid_ = -1;
  std::string name_;
  std::optional<ScopedEnv> display_;
  std::optional<ScopedEnv> no_a11y_;
};

/// A child process with the current environment, its output streams going to files.
class Child {
 public:
  Child(const std::filesystem::path& program, const std::vector<std::string>& args,
        const std::filesystem::path& out_file, const std::filesystem::path& err_file);
  ~Child();  // kills the child when it still runs
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  /// The exit status once the child has ended (128 + N for signal N); none after `timeout`.
  std::optional<int> wait_for(std::chrono::milliseconds timeout);
  bool running();
  void kill();
  /// Sends `number` (SIGSTOP, SIGCONT, ...) while the child runs.
  void signal(int number);

 private:
  pid_t pid_ = -1;
  std::optional<int> status_;
};

/// The whole text of a file; empty when it cannot be read.
std::string read_text(const std::filesystem::path& path);

/// Waits until `path` contains `needle` (checking every 50 ms); false after `timeout`.
bool wait_for_text(const std::filesystem::path& path, const std::string& needle,
                   std::chrono::milliseconds timeout);

/// The test's output folder (screenshots), created on demand.
std::filesystem::path output_dir();

/// Saves the whole screen of DISPLAY as a PNG with ImageMagick's `import`; false when that
/// cannot be done.
bool screenshot(const std::filesystem::path& png);

/// The titles of the top-level windows on DISPLAY (`xwininfo -root -tree`).
std::string window_list();

/// What `xprop -name <title> _NET_WM_ICON` says of the window titled `title`; empty when
/// xprop cannot be run.
std::string window_icon_property(const std::string& title);

}  // namespace gl::testing
