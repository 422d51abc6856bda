// The application handle: event emission, log lines and the folders of the application.
#include "commands/app.h"

#include <system_error>

#include "platform/debug_logger.h"
#include "platform/folders.h"

namespace gl {

namespace {
constexpr const char* kOwnExecutable = "/proc/self/exe";
}

App::App(SharedStorage& storage, SharedLogger& logger, Runtime& runtime, EventSink sink)
    : storage_(storage), logger_(logger), runtime_(runtime), sink_(std::move(sink)) {}

void App::emit(std::string_view name, const json::Ordered& payload) const {
  if (!sink_) return;
  try {
    sink_(name, payload);
  } catch (...) {
    // A listener that cannot be reached is no failure of the command that emitted.
  }
}

void App::log(std::string_view level, std::string_view message) const {
  if (auto logger = logger_.try_lock_quietly()) (*logger)->log_with_level(level, message);
}

std::filesystem::path App::bundle_data_dir() const {
  auto data = platform::data_dir();
  return data ? *data / kAppIdentifier : std::filesystem::path();
}

std::filesystem::path App::app_cache_dir() const {
  auto cache = platform::cache_dir();
  return cache ? *cache / kAppIdentifier : std::filesystem::path();
}

std::filesystem::path App::resource_dir() const {
  std::error_code error;
  auto executable = std::filesystem::read_symlink(kOwnExecutable, error);
  return error ? std::filesystem::path() : executable.parent_path();
}

}  // namespace gl
