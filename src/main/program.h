// The windowed program from launch to exit: start-up in order, the window shell, shut-down.
#pragma once

#include <functional>

#include "commands/command_table.h"

namespace gl::program {

/// Exit status of every stop during start-up.
inline constexpr int kStartupFailedExit = 101;

struct Options {
  /// Further commands beside the program's own (test hosts only).
  std::function<void(CommandTable&)> extra_commands;
  /// Whether GRAINLEDGER_PAGE_DIR may name the page's folder (test hosts; debug builds always).
  bool page_dir_allowed = false;
};

/// Prepares the configuration; when this user's window already runs (its id is held on the
/// session bus), asks it to come forward and returns 0 at once. Otherwise runs the `defaults`
/// writes, opens the store (with its housekeeping) and the debug logger, builds the shell and runs
/// its event loop. A stop during start-up prints its message on standard error and returns
/// kStartupFailedExit with no window shown. When the window closes or Quit is chosen the process
/// ends at once, without waiting for work still running.
int run(const Options& options);

}  // namespace gl::program
