// `grainledger-cli commands`: the program's command table, one JSON line per command; with
// `--events`, its event table instead, one JSON line per event.
#include "cli/cli.h"
#include "core/events.h"
#include "core/json.h"
#include "main/register_commands.h"

namespace gl::cli {

namespace {

void print_commands(Console& console) {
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
}

void print_events(Console& console) {
  for (const auto& event : events::all_events()) {
    json::Ordered line = json::Ordered::object();
    line["name"] = std::string(event.name);
    json::Ordered keys = json::Ordered::array();
    for (auto key : event.keys) keys.push_back(std::string(key));
    line["keys"] = std::move(keys);
    console.out_line(json::write_compact(line));
  }
}

}  // namespace

int run_commands(const std::vector<std::string>& args) {
  Console console;
  if (args.empty()) {
    print_commands(console);
  } else if (args.size() == 1 && args.front() == "--events") {
    print_events(console);
  } else {
    console.err_line("usage: grainledger-cli commands [--events]");
    return kUsageExit;
  }
  return 0;
}

}  // namespace gl::cli
