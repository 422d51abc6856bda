// `grainledger-cli commands`: the program's command table, one JSON line per command; with
// `--events`, its event table instead, one JSON line per event; with `--records`, the records
// the commands read and answer, one JSON line per record with its keys; with `--tables`, the
// photo-format and film-type lists the page keeps copies of, one JSON line per list.
#include <string_view>

#include "cli/cli.h"
#include "core/events.h"
#include "core/json/json.h"
#include "core/json/record_keys.h"
#include "main/register_commands.h"
#include "models/film_types.h"
#include "models/photo_formats.h"

namespace gl::cli {

namespace {

constexpr std::string_view kUsage =
    "usage: grainledger-cli commands [--events | --records | --tables]";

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

// Each record once, in the order the commands (sorted by name) first carry it. Two records
// of one name with different keys are both listed.
void print_records(Console& console) {
  CommandTable table;
  register_all_commands(table);
  std::vector<json::RecordKeys> records;
  for (const auto& name : table.names()) {
    for (const auto& record : table.find(name)->records) {
      bool seen = false;
      for (const auto& listed : records) seen = seen || listed == record;
      if (!seen) records.push_back(record);
    }
  }
  for (const auto& record : records) {
    json::Ordered line = json::Ordered::object();
    line["name"] = record.name;
    line["keys"] = record.keys;
    console.out_line(json::write_compact(line));
  }
}

void print_list(Console& console, std::string_view name, std::span<const std::string_view> list) {
  json::Ordered line = json::Ordered::object();
  line["name"] = std::string(name);
  json::Ordered values = json::Ordered::array();
  for (auto value : list) values.push_back(std::string(value));
  line["values"] = std::move(values);
  console.out_line(json::write_compact(line));
}

void print_tables(Console& console) {
  print_list(console, "preview_raw_extensions", models::preview_raw_extensions());
  print_list(console, "camera_raw_extensions", models::camera_raw_extensions());
  print_list(console, "film_types", models::built_in_film_types());
  json::Ordered line = json::Ordered::object();
  line["name"] = "crop_factors";
  json::Ordered values = json::Ordered::object();
  for (const auto& entry : models::crop_factors()) values[std::string(entry.key)] = entry.factor;
  line["values"] = std::move(values);
  console.out_line(json::write_compact(line));
}

}  // namespace

int run_commands(const std::vector<std::string>& args) {
  Console console;
  if (args.empty()) {
    print_commands(console);
  } else if (args.size() == 1 && args.front() == "--events") {
    print_events(console);
  } else if (args.size() == 1 && args.front() == "--records") {
    print_records(console);
  } else if (args.size() == 1 && args.front() == "--tables") {
    print_tables(console);
  } else {
    console.err_line(kUsage);
    return kUsageExit;
  }
  return 0;
}

}  // namespace gl::cli
