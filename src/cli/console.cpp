// Line output, the event printer and the opening of the back end for the command-line tool.
#include <cstdio>
#include <iostream>

#include "cli/cli.h"
#include "core/json/json.h"
#include "main/startup_tasks.h"

namespace gl::cli {

namespace {
constexpr const char* kEventPrefix = "event ";

void write_line(std::FILE* stream, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stream);
  std::fputc('\n', stream);
  std::fflush(stream);
}
}  // namespace

void Console::out_line(std::string_view text) {
  std::lock_guard lock(mutex_);
  write_line(stdout, text);
}

void Console::err_line(std::string_view text) {
  std::lock_guard lock(mutex_);
  write_line(stderr, text);
}

EventSink event_printer(Console& console) {
  return [&console](std::string_view name, const json::Ordered& payload) {
    std::string line = kEventPrefix;
    line.append(name).append(" ").append(json::write_compact(payload));
    console.err_line(line);
  };
}

std::unique_ptr<BackendHost> open_host(Console& console) {
  HostOptions options;
  // The same tidying as the window's start: a kill of an earlier run leaves nothing behind.
  options.after_storage = [](const storage::Storage& store) {
    startup::tidy_at_start(store, std::cerr);
  };
  auto host = BackendHost::open(event_printer(console), std::move(options));
  if (!host) {
    console.err_line(host.error());
    return nullptr;
  }
  return std::move(host).value();
}

}  // namespace gl::cli
