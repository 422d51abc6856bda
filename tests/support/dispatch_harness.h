// The back end's shared objects over a temporary home, and calls that wait for their answer.
#pragma once

#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "commands/app.h"
#include "commands/command_table.h"
#include "core/json/json.h"
#include "core/runtime.h"
#include "platform/debug_logger.h"
#include "storage/storage.h"
#include "support/temp_home.h"

namespace gl::testing {

inline debug::DebugLogger open_logger() {
  auto logger = debug::DebugLogger::create();
  if (!logger) throw std::runtime_error("logger: " + logger.error());
  return std::move(logger).value();
}

/// One run's worth of shared objects; events are recorded in order of arrival.
struct Backend {
  struct Event {
    std::string name;
    json::Ordered payload;
  };

  TempHome home;
  SharedStorage storage{storage::Storage(home.app_data())};
  SharedLogger logger{open_logger()};
  std::mutex events_mutex;
  std::vector<Event> events;
  // The runtime goes first on destruction: its tasks use everything above.
  App app{storage, logger, runtime, [this](std::string_view name, const json::Ordered& payload) {
            std::lock_guard lock(events_mutex);
            events.push_back({std::string(name), payload});
          }};
  Runtime runtime;
};

/// The outcome as one comparable text: "ok <compact JSON>" or "error <text>".
inline std::string outcome(const Answer& answer) {
  return answer ? "ok " + json::write_compact(answer.value()) : "error " + answer.error();
}

/// Dispatches and waits (up to 10 s) for the one answer; "not handled" when dispatch says so.
inline std::string call(const CommandTable& table, App& app, const std::string& name,
                        const std::string& args_text = "{}") {
  auto args = json::parse(args_text);
  if (!args) throw std::runtime_error("bad test arguments: " + args.error());
  auto promise = std::make_shared<std::promise<std::string>>();
  auto future = promise->get_future();
  bool handled = table.dispatch(app, name, std::move(args).value(),
                                [promise](Answer answer) { promise->set_value(outcome(answer)); });
  if (!handled) return "not handled";
  if (future.wait_for(std::chrono::seconds(10)) != std::future_status::ready) return "no answer";
  return future.get();
}

}  // namespace gl::testing
