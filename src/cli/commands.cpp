// `grainledger-cli commands`: the program's command table, one JSON line per command.
#include "cli/cli.h"
#include "core/json.h"
#include "main/register_commands.h"

namespace gl::cli {

int run_commands(const std::vector<std::string>& args) {
  Console console;
  if (!args.empty()) {
    console.err_line("usage: grainledger-cli commands");
    return kUsageExit;
  }
  CommandTable table;
  register_all_commands(table);
  for (const auto& name : table.names()) {
    const auto* entry = table.find(name);
    json::Ordered line = json::Ordered::object();
    line["name"] = entry->name;
    line["mode"] = entry->mode == Mode::kSync ? "sync" : "async";
    line["keys"] = entry->keys;
    console.out_line(json::write_compact(line));
  }
  return 0;
}

}  // namespace gl::cli
