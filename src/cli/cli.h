// The command-line tool's shared pieces: whole-line output from any thread, the event
// printer, opening the back end as the program does, and one entry per subcommand.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "commands/app.h"
#include "main/backend_host.h"

namespace gl::cli {

/// Exit status of a stop while opening the back end, as the program's own start-up uses.
inline constexpr int kStartupFailedExit = 101;
/// Exit status for a command line the tool does not understand.
inline constexpr int kUsageExit = 2;

/// Writes whole lines to standard output or standard error, flushed at once; lines written
/// from different threads never mix.
class Console {
 public:
  void out_line(std::string_view text);
  void err_line(std::string_view text);

 private:
  std::mutex mutex_;
};

/// The event sink that writes each event as "event NAME PAYLOAD_JSON" on standard error.
EventSink event_printer(Console& console);

/// Opens the preset store and the debug logger as the program does, with the event printer.
/// On failure prints the start-up text on standard error and returns null.
std::unique_ptr<BackendHost> open_host(Console& console);

/// `invoke NAME [ARGS_JSON]`: one command, its answer as compact JSON (exit 0) or its error
/// text (exit 1) on standard output.
int run_invoke(const std::vector<std::string>& args);

/// `batch`: one call per line of standard input, answers in completion order.
int run_batch(const std::vector<std::string>& args);

/// `serve [--test-hooks]`: the page and the back end on 127.0.0.1 for browser tests; prints the
/// page's address (with its token) and runs until SIGINT or SIGTERM.
int run_serve(const std::vector<std::string>& args);

/// `commands`: one JSON line per registered command: name, mode and argument keys; with
/// `--events` one per event, `--records` one per record the commands carry (name and keys),
/// `--tables` one per photo-format list ("name" and "values").
int run_commands(const std::vector<std::string>& args);

}  // namespace gl::cli
