// The sync run and its commands.
#include "commands/sync/sync.h"

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <set>

#include "commands/account/account.h"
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
  auto preset = json::from_value<T>(*completed);
  if (!preset) {
    return fail("bad " + std::string(storage::PresetTraits<T>::kText) + " doc: " + preset.error());
  }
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
  stdfs::path dir;
  {
    auto store = app.storage().lock();
    if (!store) return store.failure();
    dir = (*store.value()).app_data_dir();
  }
  std::mutex& single_flight = run_mutex(dir);
  std::unique_lock run_lock =
      app.runtime().block_in_place([&] { return std::unique_lock(single_flight); });
  auto session = account::load_local_session(dir);
  if (!session) return stopped(kNotSignedInText);
  SyncState state = read_state(dir);

  auto pull = read_pull(account::post_json(app.runtime(), service, kPullPath,
                                           pull_body(state.server_version), session->token));
  if (!pull) return pull.failure();
  if (pull->kind != PullOutcome::Kind::kAccepted) return stopped(pull->message);

  SyncSummary summary;
  bool changed = false;
  {
    auto store = app.storage().lock();
    if (!store) return store.failure();
    for (const RemoteDoc& doc : pull->reply.documents.value_or(std::vector<RemoteDoc>{})) {
      const std::string path = doc_path(doc.collection, doc.doc_key);
      auto recorded = state.docs.find(path);
      const std::uint64_t known = recorded == state.docs.end() ? 0 : recorded->second.version;
      if (doc.version == known) continue;
      auto applied = apply_remote(*store.value(), dir, doc);
      if (!applied) {
        log(app, "Failed to apply " + path + ": " + applied.error());
        continue;
      }
      if (*applied) {
        changed = true;
        ++(doc.deleted ? summary.deleted_locally : summary.pulled);
      }
      state.docs[path] = record_of(doc);
    }
  }
  state.server_version = std::max(state.server_version, pull->reply.server_version);

  std::vector<LocalDoc> local;
  {
    auto store = app.storage().lock();
    if (!store) return store.failure();
    auto collected = collect_local(*store.value(), dir);
    if (!collected) return collected.failure();
    local = std::move(collected).value();
  }

  const std::map<std::string, std::string> hashes = local_hashes(local);
  std::set<std::string> local_paths;
  std::set<std::string> deletions;
  std::vector<PushEntry> entries;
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
    entries.push_back(std::move(change));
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
    deletions.insert(path);
    entries.push_back(std::move(deletion));
  }

  if (!entries.empty()) {
    auto push = read_push(
        account::post_json(app.runtime(), service, kPushPath, push_body(entries), session->token));
    if (!push) return push.failure();
    if (!push->accepted) {
      (void)write_state(dir, state);  // keeps what the pull applied; last_sync as it was
      SyncSummary refused = stopped(push->message);
      refused.pulled = summary.pulled;
      return refused;
    }
    auto store = app.storage().lock();
    if (!store) return store.failure();
    for (const PushResult& result : push->reply.results.value_or(std::vector<PushResult>{})) {
      const std::string path = doc_path(result.collection, result.doc_key);
      if (result.status == kStatusOk) {
        if (deletions.count(path)) {
          state.docs.erase(path);
        } else {
          auto hash = hashes.find(path);
          state.docs[path] =
              DocState{result.version, hash == hashes.end() ? std::string() : hash->second};
        }
        ++summary.pushed;
      } else if (result.status == kStatusConflict) {
        ++summary.conflicts;
        if (!result.server_document) continue;
        auto applied = apply_remote(*store.value(), dir, *result.server_document);
        if (applied && *applied) changed = true;
        state.docs[path] = record_of(*result.server_document);
      } else {
        log(app, "Sync rejected " + path);
      }
    }
    state.server_version = std::max(state.server_version, push->reply.server_version);
  }

  state.last_sync = time::format_rfc3339(time::now(), time::Zone::kOffset);
  auto written = write_state(dir, state);
  if (!written) return written.failure();

  summary.ok = true;
  summary.server_version = state.server_version;
  summary.last_sync = state.last_sync;
  if (changed) {
    app.emit(events::kSyncApplied,
             events::SyncApplied{summary.conflicts, summary.deleted_locally, summary.pulled});
  }
  log(app, done_text(summary));
  return summary;
}

void register_sync_commands(CommandTable& table) {
  table.add("sync_now", Mode::kAsync, kApp | kStorage, std::make_tuple(),
            [](App& app) { return run_sync(app, sync_service()); });
  table.add("get_sync_status", Mode::kSync, kStorage, std::make_tuple(),
            [](App& app) -> Result<SyncSummary> {
              stdfs::path dir;
              {
                auto store = app.storage().lock();
                if (!store) return store.failure();
                dir = (*store.value()).app_data_dir();
              }
              const SyncState state = read_state(dir);
              SyncSummary summary;
              summary.server_version = state.server_version;
              summary.last_sync = state.last_sync;
              return summary;
            });
  table.add("reset_sync_state", Mode::kSync, kStorage, std::make_tuple(),
            [](App& app) -> Result<void> {
              stdfs::path dir;
              {
                auto store = app.storage().lock();
                if (!store) return store.failure();
                dir = (*store.value()).app_data_dir();
              }
              remove_state(dir);
              return ok();
            });
}

}  // namespace gl::sync
