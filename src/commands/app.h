// The application handle every command can be given: folders of the application identifier,
// event emission to the page, the two shared objects and the runtime's blocking pool.
#pragma once

#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

#include "core/events.h"
#include "core/json/json.h"
#include "core/result.h"
#include "core/shared.h"
#include "core/version.h"  // kAppVersion and the User-Agent texts, for every command group

namespace gl {

namespace storage {
class Storage;
}
namespace debug {
class DebugLogger;
enum class LogLevel;
}  // namespace debug

class Runtime;

inline constexpr const char* kProductName = "GrainLedger";
inline constexpr const char* kAppIdentifier = "com.grainledger.desktop";

using SharedStorage = Shared<storage::Storage>;
using SharedLogger = Shared<debug::DebugLogger>;

/// Receives every event: name and payload. Set by whoever hosts the dispatcher (the window,
/// the loopback server, the command-line tool); must be safe to call from any thread.
using EventSink = std::function<void(std::string_view name, const json::Ordered& payload)>;

/// The shared objects a command is declared for in the command table. A handler's handle
/// reaches the store only with kStorage, the logger only with kLogger. Everything else of
/// the handle (events, log lines, folders, the runtime) needs no grant.
enum Inject : unsigned { kNone = 0, kStorage = 1, kLogger = 2 };

/// One debug-log line: its level and text.
struct LogLine {
  debug::LogLevel level;
  std::string text;
};

class App {
 public:
  App(SharedStorage& storage, SharedLogger& logger, Runtime& runtime, EventSink sink);

  /// This handle as the command `command` gets it: only the shared objects of `inject`. It
  /// lives as long as this handle, as handlers may keep it for work that outlives the call.
  App& granted_to(std::string_view command, unsigned inject) const;

  /// The store and the logger; reaching one the command is not declared for is a
  /// programming error (std::logic_error, which the dispatcher answers as the command's
  /// failure).
  SharedStorage& storage() const;
  SharedLogger& logger() const;
  Runtime& runtime() const { return runtime_; }

  /// Sends an event to every listener of the page; failures are ignored.
  void emit(std::string_view name, const json::Ordered& payload) const;
  /// The same for one event of the table, with its own payload record.
  template <class Payload>
  void emit(const events::Event<Payload>& event, const Payload& payload) const {
    emit(event.name, events::payload_json(payload));
  }

  /// Writes one debug-log line at `level` through the shared logger; skipped silently when
  /// the logger's mutex is poisoned or logging is off.
  void log(debug::LogLevel level, std::string_view message) const;
  /// Writes `lines` in order under one hold of the logger's mutex, so no other command's
  /// line falls between them; skipped silently like log(). Needs no grant either: a line that
  /// may be lost quietly is no use of the logger.
  void log_lines(std::initializer_list<LogLine> lines) const;

  /// The per-user data folder joined with the application identifier (ExifTool lives here);
  /// empty when the platform has no per-user data folder.
  std::filesystem::path bundle_data_dir() const;
  /// The per-user cache folder joined with the application identifier (previews live here);
  /// empty when the platform has no per-user cache folder.
  std::filesystem::path app_cache_dir() const;
  /// Folder of the program's own resources (beside the executable); empty when unknown.
  std::filesystem::path resource_dir() const;

 private:
  SharedStorage& storage_;
  SharedLogger& logger_;
  Runtime& runtime_;
  std::shared_ptr<const EventSink> sink_;
  unsigned granted_ = kStorage | kLogger;
  std::string command_;
  struct Grants;
  std::shared_ptr<Grants> grants_;
};

/// The store's app data directory, copied under the store's mutex, which is released at once
/// (for work on its files that must not hold the mutex, such as waiting for a file's lock).
/// Error: the poisoned-lock text.
Result<std::filesystem::path> locked_app_data_dir(const App& app);

}  // namespace gl
