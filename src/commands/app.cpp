// The application handle: event emission, log lines and the folders of the application.
#include "commands/app.h"

#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <system_error>

#include "platform/debug_logger.h"
#include "platform/folders.h"
#include "storage/storage.h"

namespace gl {

namespace {
// Gives commands restricted views of one application handle, along with its events, log lines and
// folders. granted_to() copies the handle once per command name, sets the copy's mask and keeps it
// in a table; storage() and logger() test that mask and throw when their bit is missing. The
// copies refer to the same store, logger, runtime and event sink as the handle they came from.
// Events, log lines and folder lookups do not consult the mask.
constexpr const char* kOwnExecutable = "/proc/self/exe";
}

App::App(SharedStorage& storage, SharedLogger& logger, Runtime& runtime, EventSink sink)
    : storage_(storage),
      logger_(logger),
      runtime_(runtime),
      sink_(std::make_shared<const EventSink>(std::move(sink))),
      grants_(std::make_shared<Grants>()) {}

struct App::Grants {
  std::mutex mutex;
  std::map<std::string, std::unique_ptr<App>, std::less<>> by_command;
};

// The mask counts when a command name is first seen; later calls with that name get the same
// handle back. The map holds pointers, so a returned reference stays valid while other commands
// are added.
App& App::granted_to(std::string_view command, unsigned inject) const {
  if (!grants_) throw std::logic_error("a command's handle grants nothing further");
  std::lock_guard lock(grants_->mutex);
  auto found = grants_->by_command.find(command);
  if (found == grants_->by_command.end()) {
    auto scoped = std::make_unique<App>(*this);
    scoped->granted_ = inject;
    scoped->command_ = std::string(command);
    // The copy shares the table that is about to own it; keeping that pointer would form a cycle
    // that is never freed. It is also why a command's handle throws above.
    scoped->grants_.reset();  // held by this handle's table, not by itself
    found = grants_->by_command.emplace(std::string(command), std::move(scoped)).first;
  }
  return *found->second;
}

SharedStorage& App::storage() const {
  if (!(granted_ & kStorage)) {
    throw std::logic_error("command " + std::string(command_) + " is not declared for the store");
  }
  return storage_;
}

SharedLogger& App::logger() const {
  if (!(granted_ & kLogger)) {
    throw std::logic_error("command " + std::string(command_) + " is not declared for the logger");
  }
  return logger_;
}

void App::emit(std::string_view name, const json::Ordered& payload) const {
  if (!*sink_) return;
  try {
    (*sink_)(name, payload);
  } catch (...) {
    // A listener that cannot be reached is no failure of the command that emitted.
  }
}

void App::log(debug::LogLevel level, std::string_view message) const {
  // A log line is no use of the logger the command must declare: it is lost quietly anyway.
  if (auto logger = logger_.try_lock_quietly()) (*logger)->log_with_level(level, message);
}

void App::log_lines(std::initializer_list<LogLine> lines) const {
  if (auto logger = logger_.try_lock_quietly()) {
    for (const auto& line : lines) (*logger)->log_with_level(line.level, line.text);
  }
}

std::filesystem::path App::bundle_data_dir() const {
  auto data = platform::data_dir();
  // Callers must test for the empty path: joining a name to it would give a path relative to the
  // working directory.
  return data ? *data / kAppIdentifier : std::filesystem::path();
}

std::filesystem::path App::app_cache_dir() const {
  auto cache = platform::cache_dir();
  return cache ? *cache / kAppIdentifier : std::filesystem::path();
}

std::filesystem::path App::resource_dir() const {
  std::error_code error;
  // The error_code overload reports a failed read of the link without throwing. A link to
  // /opt/x/bin/tool gives /opt/x/bin.
  auto executable = std::filesystem::read_symlink(kOwnExecutable, error);
  return error ? std::filesystem::path() : executable.parent_path();
}

Result<std::filesystem::path> locked_app_data_dir(const App& app) {
  // The result is built before the guard is destroyed, so the path is read under the mutex. The
  // handle needs kStorage, or storage() throws.
  auto store = app.storage().lock();
  if (!store) return store.failure();
  return (*store.value()).app_data_dir();
}

}  // namespace gl
