// Preset sync: one run of pull, apply, gather, push and apply-verdicts with the sync service,
// the status commands, and the application of one received document.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "commands/account/account.h"
#include "commands/command_table.h"
#include "commands/sync/sync_protocol.h"
#include "storage/storage.h"

namespace gl::sync {

/// A document a run could not take in, and why.
struct SyncSkipped {
  std::string path;
  std::string reason;
};

struct SyncSummary {
  bool ok = true;
  std::uint64_t pulled = 0;
  std::uint64_t pushed = 0;
  std::uint64_t deleted_locally = 0;
  std::uint64_t conflicts = 0;
  std::uint64_t server_version = 0;
  std::optional<std::string> last_sync;
  std::optional<std::string> message;
  /// The documents skipped, each with its reason: pulled ones that could not be applied (left
  /// unrecorded, to be tried again), pulled presets whose content gives no document key (left
  /// alone on the service, stored nowhere here), a conflict's service copy that could not be
  /// applied, sent ones the service rejected, and local presets not sent because another of
  /// their document key goes out in their place.
  std::vector<SyncSkipped> skipped;
};

/// One whole run against `service`. A run that starts while another is under way waits for
/// it; a run of another process, for a few seconds, then fails with fs::lock_for's text. Stops
/// answered as a summary with ok false: "Not signed in", "Signed out on the server", a refused pull
/// or push. Errors: the poisoned-lock text, the transfer and unreadable-reply texts, a failure to
/// gather the local documents, a failed state write. Emits events::kSyncApplied when local files
/// changed.
Result<SyncSummary> run_sync(App& app, const account::Service& service);

/// Declares sync_now, get_sync_status and reset_sync_state.
void register_sync_commands(CommandTable& table);

}  // namespace gl::sync

template <>
struct gl::json::Record<gl::sync::SyncSkipped> {
  static constexpr std::string_view kName = "SyncSkipped";
  static constexpr auto fields() {
    using T = gl::sync::SyncSkipped;
    return std::make_tuple(field("path", &T::path), field("reason", &T::reason));
  }
};

template <>
struct gl::json::Record<gl::sync::SyncSummary> {
  static constexpr std::string_view kName = "SyncSummary";
  static constexpr auto fields() {
    using T = gl::sync::SyncSummary;
    return std::make_tuple(
        field("ok", &T::ok), field("pulled", &T::pulled), field("pushed", &T::pushed),
        field("deleted_locally", &T::deleted_locally), field("conflicts", &T::conflicts),
        field("server_version", &T::server_version), field("last_sync", &T::last_sync),
        field("message", &T::message), field("skipped", &T::skipped));
  }
};
