// What every host of the back end shares (the window, the command-line tool, the loopback
// server): the two shared objects, the runtime, the command table, the application handle
// and the queue of work for the main thread, on which synchronous commands run in order.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "commands/app.h"
#include "commands/command_table.h"
#include "core/json/json.h"
#include "core/result.h"
#include "core/runtime.h"
#include "platform/debug_logger.h"
#include "storage/storage.h"

namespace gl {

/// Work for the main thread, run one item at a time in the order posted.
class MainQueue {
 public:
  /// Adds `work`; callable from any thread. Calls the waker afterwards, when one is set.
  void post(std::function<void()> work);
  /// Runs what is queued, including what the work itself posts, then returns. Main thread only.
  void run_pending();
  /// Runs queued work as it arrives until `done()` holds (checked after each batch of work
  /// and after each wake). Main thread only.
  void run_until(const std::function<bool()>& done);
  /// Makes run_until look at its condition again; callable from any thread.
  void wake();
  /// A hook called after every post, for hosts whose main thread sleeps in an event loop of
  /// its own (it should arrange a run_pending call on that thread). Set before any post.
  void set_waker(std::function<void()> waker);

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> items_;
  std::function<void()> waker_;
};

/// What a host may add while it opens: start-up work on the freshly opened store, and
/// command groups of its own beside the program's (test hosts).
struct HostOptions {
  /// Runs once, right after the store opens and before the debug logger does.
  std::function<void(const storage::Storage&)> after_storage;
  /// Registers further commands into the table after the program's own.
  std::function<void(CommandTable&)> extra_commands;
};

class BackendHost {
 public:
  /// Opens the preset store, then the debug logger, as start-up does. Errors:
  /// "Failed to initialize storage: {}" and "Failed to initialize debug logger: {}".
  static Result<std::unique_ptr<BackendHost>> open(EventSink sink, HostOptions options = {});

  /// A host over objects opened by the caller; `sink` receives every event, from any thread.
  BackendHost(storage::Storage storage, debug::DebugLogger logger, EventSink sink,
              const std::function<void(CommandTable&)>& extra_commands = {});
  /// Waits for the runtime's threads to finish their work.
  ~BackendHost();
  BackendHost(const BackendHost&) = delete;
  BackendHost& operator=(const BackendHost&) = delete;

  /// Handles one call; callable from any thread. An unknown name is answered at once with
  /// "Command {} not found"; every other call is queued for the main thread in arrival order
  /// (it runs at the next run_pending/run_until there): a synchronous command runs there, an
  /// asynchronous one becomes a runtime task there, after everything sent before it.
  /// `respond` is called exactly once, on the thread that finished the command.
  void invoke(std::string name, json::Value args, Responder respond);

  MainQueue& main_queue() { return main_queue_; }
  App& app() { return *app_; }
  const CommandTable& table() const { return table_; }
  Runtime& runtime() { return *runtime_; }
  SharedStorage& storage() { return storage_; }
  SharedLogger& logger() { return logger_; }

 private:
  SharedStorage storage_;
  SharedLogger logger_;
  CommandTable table_;
  MainQueue main_queue_;
  std::unique_ptr<Runtime> runtime_;
  std::unique_ptr<App> app_;
};

}  // namespace gl
