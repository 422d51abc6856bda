// The sync run and its commands.
#include "commands/sync/sync.h"

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <set>

#include "commands/account/account.h"
#include "commands/backup/backup.h"
#include "commands/sync/sync_docs.h"
#include "commands/sync/sync_state.h"
#include "core/fs.h"
#include "core/time.h"

namespace gl::sync {
namespace {

namespace stdfs = std::filesystem;

constexpr const char* kPullPath = "pull";
constexpr const char* kPushPath = "push";
constexpr const char* kNotSignedInText = "Not signed in";
constexpr const char* kStatusOk = "ok";
constexpr const char* kStatusConflict = "conflict";
constexpr const char* kConfigPrefix = "config/";
constexpr const char* kUsagePrefix = "usage/";

// Runs over one app data directory never overlap: a second one waits for the first to end.
std::mutex& run_mutex(const stdfs::path& app_data_dir) {
  static std::mutex guard;
  static std::map<std::string, std::unique_ptr<std::mutex>> mutexes;
  std::lock_guard lock(guard);
  auto& slot = mutexes[app_data_dir.string()];
  if (!slot) slot = std::make_unique<std::mutex>();
  return *slot;
}

SyncSummary stopped(std::string message) {
  SyncSummary summary;
  summary.ok = false;
  summary.message = std::move(message);
  return summary;
}

DocState record_of(const RemoteDoc& doc) {
  return DocState{doc.version, doc.payload ? hash_of(*doc.payload) : std::string()};
}

template <class T>
Result<bool> apply_preset(const storage::Storage& store, const RemoteDoc& doc) {
  const std::vector<T> presets = store.load<T>();
  auto found = std::find_if(presets.begin(), presets.end(),
                            [&](const T& preset) { return preset_key(preset) == doc.doc_key; });
  if (doc.deleted) {
    if (found == presets.end()) return false;
    delete_file(found->id);
    return true;
  }
  if (!doc.payload) return false;
  auto completed = hydrate(*doc.payload);
  if (!completed) return completed.failure();
  const std::string bad_doc = "bad " + std::string(storage::PresetTraits<T>::kText) + " doc: ";
  auto preset = json::from_value<T>(*completed);
  if (!preset) return fail(bad_doc + preset.error());
  // Left unrecorded like any document that fails, so the service's copy is tried again once
  // it has been mended; nothing local is written or removed meanwhile.
  if (auto refused = backup::storable_refusal(*preset)) return fail(bad_doc + *refused);
  const time::Timestamp now = time::now();
  if (found != presets.end()) {
    preset->id = found->id;
    preset->created = found->created;
  } else {
    preset->id.clear();
    preset->created = now;
  }
  preset->modified = now;
  auto saved = store.save_all(std::vector<T>{*preset});
  if (!saved) return saved.failure();
  return true;
}

Result<bool> apply_file(const stdfs::path& path, const RemoteDoc& doc) {
  if (doc.deleted || !doc.payload) return false;  // sync never deletes these files
  auto content = unwrap_file(*doc.payload);
  if (!content) return false;
  // The lock the usage and configuration commands hold, also those of another process.
  auto lock = fs::lock_for(path);
  if (!lock) return lock.failure();
  auto written = fs::replace_file(path, *content);
  if (!written) return written.failure();
  return true;
}

std::string done_text(const SyncSummary& summary) {
  return "Sync done: pulled " + std::to_string(summary.pulled) + ", deleted " +
         std::to_string(summary.deleted_locally) + ", pushed " + std::to_string(summary.pushed) +
         ", conflicts " + std::to_string(summary.conflicts) + ", version " +
         std::to_string(summary.server_version);
}

// The app data directory, read under the store's lock.
Result<stdfs::path> locked_app_data_dir(App& app) {
  auto store = app.storage().lock();
  if (!store) return store.failure();
  return (*store.value()).app_data_dir();
}

// What one run carries from step to step.
struct Run {
  App& app;
  const account::Service& service;
  stdfs::path dir;
  std::string token;
  SyncState state;
  SyncSummary summary;
  bool changed = false;
};

// A step's outcome: go on (none), or end the run with this summary.
using Step = Result<std::optional<SyncSummary>>;
Step go_on() { return std::optional<SyncSummary>(); }
Step end_with(SyncSummary summary) { return std::optional<SyncSummary>(std::move(summary)); }

// Applies the pulled documents whose version differs from the one recorded, each on its own:
// one that fails is logged and left unrecorded, so that the next run tries it again.
Result<void> apply_pulled(Run& run, const std::vector<RemoteDoc>& documents) {
  auto store = run.app.storage().lock();
  if (!store) return store.failure();
  for (const RemoteDoc& doc : documents) {
    const std::string path = doc_path(doc.collection, doc.doc_key);
    auto recorded = run.state.docs.find(path);
    const std::uint64_t known = recorded == run.state.docs.end() ? 0 : recorded->second.version;
    if (doc.version == known) continue;
    auto applied = apply_remote(*store.value(), run.dir, doc);
    if (!applied) {
      log(run.app, "Failed to apply " + path + ": " + applied.error());
      continue;
    }
    if (*applied) {
      run.changed = true;
      ++(doc.deleted ? run.summary.deleted_locally : run.summary.pulled);
    }
    run.state.docs[path] = record_of(doc);
  }
  return ok();
}

Step pull(Run& run) {
  auto pulled = read_pull(account::post_json(run.app.runtime(), run.service, kPullPath,
                                             pull_body(run.state.server_version), run.token));
  if (!pulled) return pulled.failure();
  if (pulled->kind != PullOutcome::Kind::kAccepted) return end_with(stopped(pulled->message));
  auto applied = apply_pulled(run, pulled->reply.documents.value_or(std::vector<RemoteDoc>{}));
  if (!applied) return applied.failure();
  run.state.server_version = std::max(run.state.server_version, pulled->reply.server_version);
  return go_on();
}

Result<std::vector<LocalDoc>> gather(const Run& run) {
  auto store = run.app.storage().lock();
  if (!store) return store.failure();
  return collect_local(*store.value(), run.dir);
}

// The changes to send: each local document whose payload differs from the one recorded, and a
// deletion for each recorded preset no longer here (configuration and usage are never
// deleted). `hashes` and `deletions` are kept for reading the verdicts.
struct Push {
  std::vector<PushEntry> entries;
  std::set<std::string> deletions;
  std::map<std::string, std::string> hashes;
};

Push plan_push(const std::vector<LocalDoc>& local, const SyncState& state) {
  Push push;
  push.hashes = local_hashes(local);
  std::set<std::string> local_paths;
  for (const LocalDoc& doc : local) {
    const std::string path = doc_path(doc.collection, doc.doc_key);
    local_paths.insert(path);
    auto recorded = state.docs.find(path);
    if (recorded != state.docs.end() && recorded->second.hash == hash_of(doc.payload)) continue;
    PushEntry change;
    if (recorded != state.docs.end()) change.base_version = recorded->second.version;
    change.collection = doc.collection;
    change.doc_key = doc.doc_key;
    change.payload = doc.payload;
    push.entries.push_back(std::move(change));
  }
  for (const auto& [path, record] : state.docs) {
    if (local_paths.count(path) || record.version == 0) continue;
    if (path.starts_with(kConfigPrefix) || path.starts_with(kUsagePrefix)) continue;
    PushEntry deletion;
    deletion.base_version = record.version;
    deletion.deleted = true;
    const size_t slash = path.find('/');
    if (slash != std::string::npos) {
      deletion.collection = path.substr(0, slash);
      deletion.doc_key = path.substr(slash + 1);
    }
    push.deletions.insert(path);
    push.entries.push_back(std::move(deletion));
  }
  return push;
}

// Records each verdict: an accepted change with its new version (a deletion forgotten), a
// conflict by applying the service's document.
Result<void> apply_verdicts(Run& run, const Push& push, const std::vector<PushResult>& results) {
  auto store = run.app.storage().lock();
  if (!store) return store.failure();
  for (const PushResult& result : results) {
    const std::string path = doc_path(result.collection, result.doc_key);
    if (result.status == kStatusOk) {
      if (push.deletions.count(path)) {
        run.state.docs.erase(path);
      } else {
        auto hash = push.hashes.find(path);
        run.state.docs[path] =
            DocState{result.version, hash == push.hashes.end() ? std::string() : hash->second};
      }
      ++run.summary.pushed;
    } else if (result.status == kStatusConflict) {
      ++run.summary.conflicts;
      if (!result.server_document) continue;
      auto applied = apply_remote(*store.value(), run.dir, *result.server_document);
      if (applied && *applied) run.changed = true;
      run.state.docs[path] = record_of(*result.server_document);
    } else {
      log(run.app, "Sync rejected " + path);
    }
  }
  return ok();
}

Step push_changes(Run& run, const Push& push) {
  if (push.entries.empty()) return go_on();
  auto pushed = read_push(account::post_json(run.app.runtime(), run.service, kPushPath,
                                             push_body(push.entries), run.token));
  if (!pushed) return pushed.failure();
  if (!pushed->accepted) {
    (void)write_state(run.dir, run.state);  // keeps what the pull applied; last_sync as it was
    SyncSummary refused = stopped(pushed->message);
    refused.pulled = run.summary.pulled;
    return end_with(std::move(refused));
  }
  auto settled =
      apply_verdicts(run, push, pushed->reply.results.value_or(std::vector<PushResult>{}));
  if (!settled) return settled.failure();
  run.state.server_version = std::max(run.state.server_version, pushed->reply.server_version);
  return go_on();
}

// Stores the state with the run's time and tells the page and the log.
Result<SyncSummary> finish(Run& run) {
  run.state.last_sync = time::format_rfc3339(time::now(), time::Zone::kOffset);
  auto written = write_state(run.dir, run.state);
  if (!written) return written.failure();
  SyncSummary& summary = run.summary;
  summary.ok = true;
  summary.server_version = run.state.server_version;
  summary.last_sync = run.state.last_sync;
  if (run.changed) {
    run.app.emit(events::kSyncApplied,
                 events::SyncApplied{summary.conflicts, summary.deleted_locally, summary.pulled});
  }
  log(run.app, done_text(summary));
  return summary;
}

}  // namespace

Result<bool> apply_remote(const storage::Storage& store, const stdfs::path& app_data_dir,
                          const RemoteDoc& doc) {
  std::optional<Result<bool>> applied;
  storage::for_each_kind([&](auto kind) {
    using T = typename decltype(kind)::type;
    if (!applied && doc.collection == storage::PresetTraits<T>::kPlural) {
      applied = apply_preset<T>(store, doc);
    }
  });
  if (applied) return *std::move(applied);
  if (doc.collection == kUsage) return apply_file(app_data_dir / kUsageFileName, doc);
  if (doc.collection == kConfig)
    return apply_file(app_data_dir / storage::kCustomConfigFileName, doc);
  return false;
}

Result<SyncSummary> run_sync(App& app, const account::Service& service) {
  auto dir = locked_app_data_dir(app);
  if (!dir) return dir.failure();
  std::mutex& single_flight = run_mutex(*dir);
  std::unique_lock run_lock =
      app.runtime().block_in_place([&] { return std::unique_lock(single_flight); });
  // A run of another process (a second window, grainledger-cli) holds the state's lock from
  // reading the state to writing it back: both runs' versions would otherwise mix.
  auto state_lock = app.runtime().block_in_place([&] { return lock_state(*dir); });
  if (!state_lock) return state_lock.failure();
  auto session = account::load_local_session(*dir);
  if (!session) return stopped(kNotSignedInText);
  Run run{app, service, *dir, session->token, read_state(*dir), SyncSummary{}};

  auto pulled = pull(run);
  if (!pulled) return pulled.failure();
  if (*pulled) return **pulled;
  auto local = gather(run);
  if (!local) return local.failure();
  auto pushed = push_changes(run, plan_push(*local, run.state));
  if (!pushed) return pushed.failure();
  if (*pushed) return **pushed;
  return finish(run);
}

void register_sync_commands(CommandTable& table) {
  table.add("sync_now", Mode::kAsync, kStorage, std::make_tuple(),
            [](App& app) { return run_sync(app, sync_service()); });
  table.add("get_sync_status", Mode::kSync, kStorage, std::make_tuple(),
            [](App& app) -> Result<SyncSummary> {
              auto dir = locked_app_data_dir(app);
              if (!dir) return dir.failure();
              const SyncState state = read_state(*dir);
              SyncSummary summary;
              summary.server_version = state.server_version;
              summary.last_sync = state.last_sync;
              return summary;
            });
  table.add("reset_sync_state", Mode::kSync, kStorage, std::make_tuple(),
            [](App& app) -> Result<void> {
              auto dir = locked_app_data_dir(app);
              if (!dir) return dir.failure();
              remove_state(*dir);
              return ok();
            });
}

}  // namespace gl::sync
