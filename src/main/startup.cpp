// The `defaults` writes and the housekeeping report of start-up.
#include "main/startup.h"

#include "commands/app.h"
#include "core/process/process.h"

namespace gl::startup {

namespace {
constexpr const char* kDefaultsProgram = "defaults";
constexpr const char* kHousekeepingText = "Preset housekeeping: ";
constexpr const char* kHousekeepingFailedText = "Preset housekeeping failed: ";
constexpr const char* kNoteSeparator = "; ";
}  // namespace

std::vector<std::string> defaults_arguments(const char* key) {
  return {"write", kAppIdentifier, key, "-bool", "false"};
}

void write_defaults() {
  for (const char* key : kDefaultsKeys) {
    // Looked up for every run, as each run starts the program anew.
    auto program = process::find_executable(kDefaultsProgram);
    if (!program) continue;  // a start failure, ignored like any outcome of the run
    process::Command command;
    command.program = *program;
    command.args = defaults_arguments(key);
    (void)process::run(command);
  }
}

void report_housekeeping(const Result<std::vector<std::string>>& outcome, std::ostream& err) {
  if (!outcome) {
    err << kHousekeepingFailedText << outcome.error() << '\n' << std::flush;
    return;
  }
  if (outcome.value().empty()) return;
  std::string joined;
  for (const auto& note : outcome.value()) {
    if (!joined.empty()) joined += kNoteSeparator;
    joined += note;
  }
  err << kHousekeepingText << joined << '\n' << std::flush;
}

}  // namespace gl::startup
