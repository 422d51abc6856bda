// grainledger-cli: runs the program's commands through the real dispatcher, without a window.
#include <string>
#include <string_view>
#include <vector>

#include "cli/cli.h"
#include "core/process/open_files_limit.h"

namespace {

struct Subcommand {
  std::string_view name;
  std::string_view usage;
  int (*run)(const std::vector<std::string>& args);
};

constexpr Subcommand kSubcommands[] = {
    {"invoke", "grainledger-cli invoke NAME [ARGS_JSON]", gl::cli::run_invoke},
    {"batch", "grainledger-cli batch", gl::cli::run_batch},
    {"serve", "grainledger-cli serve [--test-hooks]", gl::cli::run_serve},
    {"commands", "grainledger-cli commands [--events | --records | --tables]",
     gl::cli::run_commands},
};

int usage(gl::cli::Console& console) {
  bool first = true;
  for (const auto& subcommand : kSubcommands) {
    console.err_line(std::string(first ? "usage: " : "       ") + std::string(subcommand.usage));
    first = false;
  }
  return gl::cli::kUsageExit;
}

}  // namespace

int main(int argc, char** argv) {
  // `serve` holds a descriptor per connection and `batch` runs many commands side by side.
  gl::open_files::raise_soft_limit();
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  if (!args.empty()) {
    for (const auto& subcommand : kSubcommands) {
      if (args.front() == subcommand.name)
        return subcommand.run(std::vector<std::string>(args.begin() + 1, args.end()));
    }
  }
  gl::cli::Console console;
  return usage(console);
}
