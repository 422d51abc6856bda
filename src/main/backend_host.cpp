// The shared back end behind every host, and the main-thread queue.
#include "main/backend_host.h"

#include <utility>

#include "main/register_commands.h"

namespace gl {

namespace {
constexpr const char* kStorageFailedText = "Failed to initialize storage: ";
constexpr const char* kLoggerFailedText = "Failed to initialize debug logger: ";
}  // namespace

void MainQueue::post(std::function<void()> work) {
  std::function<void()> waker;
  {
    std::lock_guard lock(mutex_);
    items_.push_back(std::move(work));
    waker = waker_;
  }
  ready_.notify_all();
  if (waker) waker();
}

void MainQueue::run_pending() {
  for (;;) {
    std::function<void()> work;
    {
      std::lock_guard lock(mutex_);
      if (items_.empty()) return;
      work = std::move(items_.front());
      items_.pop_front();
    }
    try {
      work();
    } catch (...) {
      // The main thread goes on serving calls whatever one piece of work did.
    }
  }
}

void MainQueue::run_until(const std::function<bool()>& done) {
  for (;;) {
    run_pending();
    std::unique_lock lock(mutex_);
    if (done()) return;
    ready_.wait(lock, [&] { return !items_.empty() || done(); });
  }
}

void MainQueue::wake() {
  { std::lock_guard lock(mutex_); }  // orders the caller's state change before the check
  ready_.notify_all();
}

void MainQueue::set_waker(std::function<void()> waker) {
  std::lock_guard lock(mutex_);
  waker_ = std::move(waker);
}

Result<std::unique_ptr<BackendHost>> BackendHost::open(EventSink sink, HostOptions options) {
  auto storage = storage::Storage::create();
  if (!storage) return fail(kStorageFailedText + storage.error());
  if (options.after_storage) options.after_storage(storage.value());
  auto logger = debug::DebugLogger::create();
  if (!logger) return fail(kLoggerFailedText + logger.error());
  return std::make_unique<BackendHost>(std::move(storage).value(), std::move(logger).value(),
                                       std::move(sink), options.extra_commands);
}

BackendHost::BackendHost(storage::Storage storage, debug::DebugLogger logger, EventSink sink,
                         const std::function<void(CommandTable&)>& extra_commands)
    : storage_(std::move(storage)),
      logger_(std::move(logger)),
      runtime_(std::make_unique<Runtime>()),
      app_(std::make_unique<App>(storage_, logger_, *runtime_, std::move(sink))) {
  register_all_commands(table_);
  if (extra_commands) extra_commands(table_);
}

BackendHost::~BackendHost() {
  // Tasks still running use the application handle and the shared objects: let them end first.
  runtime_.reset();
}

void BackendHost::invoke(std::string name, json::Value args, Responder respond) {
  const CommandTable::Entry* entry = table_.find(name);
  if (!entry) {
    respond(fail(command_not_found_text(name)));
    return;
  }
  // Every call passes the one ordered queue: an asynchronous command starts only after the
  // calls sent before it, so a debug line the page did not wait for is written before the
  // lines of the command that follows it. Starting a task takes next to no time there.
  main_queue_.post([this, name = std::move(name), args = std::move(args),
                    respond = std::move(respond)]() mutable {
    table_.dispatch(*app_, name, std::move(args), std::move(respond));
  });
}

}  // namespace gl
