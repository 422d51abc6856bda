// The sync run and its commands.
#include "commands/sync/sync.h"

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <set>

#include "commands/account/account.h"
#include "commands/sync/sync_apply.h"
#include "commands/sync/sync_docs.h"
#include "commands/sync/sync_plan.h"
#include "commands/sync/sync_state.h"
#include "core/files/fs.h"
#include "core/text/time.h"

namespace gl::sync {
namespace {

namespace stdfs = std::filesystem;

constexpr const char* kPullPath = "pull";
constexpr const char* kPushPath = "push";
constexpr const char* kNotSignedInText = "Not signed in";
constexpr const char* kStatusOk = "ok";
constexpr const char* kStatusConflict = "conflict";
constexpr const char* kRejectedText = "Rejected by the sync service: ";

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

std::string done_text(const SyncSummary& summary) {
  return "Sync done: pulled " + std::to_string(summary.pulled) + ", deleted " +
         std::to_string(summary.deleted_locally) + ", pushed " + std::to_string(summary.pushed) +
         ", conflicts " + std::to_string(summary.conflicts) + ", version " +
         std::to_string(summary.server_version);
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
  std::set<std::string> pulled_presets;  // paths whose record the pull took from a preset here
};

// The reason a document was skipped, in the answer's list and counted there.
void skip(Run& run, std::string path, std::string reason) {
  run.summary.skipped.push_back(SyncSkipped{std::move(path), std::move(reason)});
}

// The locks of "usage.json" and "custom_config.json", taken before the store's mutex for the
// documents that overwrite them, so that no lock file is waited for while the mutex is held.
struct FileLocks {
  std::set<std::string> tried;  // collections
  std::vector<fs::FileLock> held;
  std::map<std::string, Failure> failed;  // by collection

  // The failure to lock the file a document of `collection` writes, if any.
  const Failure* failure_for(const std::string& collection) const {
    auto found = failed.find(collection);
    return found == failed.end() ? nullptr : &found->second;
  }
};

FileLocks lock_files(const Run& run, const std::vector<const RemoteDoc*>& docs) {
  FileLocks locks;
  for (const RemoteDoc* doc : docs) {
    if (doc->deleted || !doc->payload) continue;  // writes nothing
    stdfs::path file;
    if (doc->collection == kUsage) file = run.dir / kUsageFileName;
    if (doc->collection == kConfig) file = run.dir / storage::kCustomConfigFileName;
    if (file.empty() || !locks.tried.insert(doc->collection).second) continue;
    auto lock = run.app.runtime().block_in_place([&] { return fs::lock_for(file); });
    if (lock) {
      locks.held.push_back(std::move(lock).value());
    } else {
      locks.failed.emplace(doc->collection, lock.failure());
    }
  }
  return locks;
}

// Applies the documents whose file could be locked, in one batch; the others fail with the
// lock's text.
std::vector<Result<Applied>> apply_locked(const storage::Storage& store, const Run& run,
                                          const FileLocks& locks,
                                          const std::vector<const RemoteDoc*>& docs) {
  std::vector<const RemoteDoc*> batch;
  for (const RemoteDoc* doc : docs) {
    if (!locks.failure_for(doc->collection)) batch.push_back(doc);
  }
  std::vector<Result<Applied>> applied = apply_documents(store, run.dir, batch, run.state.docs);
  std::vector<Result<Applied>> results;
  results.reserve(docs.size());
  std::size_t next = 0;
  for (const RemoteDoc* doc : docs) {
    if (const Failure* failure = locks.failure_for(doc->collection)) {
      results.push_back(*failure);
    } else {
      results.push_back(std::move(applied[next++]));
    }
  }
  return results;
}

// A step's outcome: go on (none), or end the run with this summary.
using Step = Result<std::optional<SyncSummary>>;
Step go_on() { return std::optional<SyncSummary>(); }
Step end_with(SyncSummary summary) { return std::optional<SyncSummary>(std::move(summary)); }

// Applies the pulled documents whose version differs from the one recorded, all in one batch:
// one that fails is logged, listed as skipped and left unrecorded, so that the next run tries
// it again.
Result<void> apply_pulled(Run& run, const std::vector<RemoteDoc>& documents) {
  std::vector<const RemoteDoc*> changed;
  for (const RemoteDoc& doc : documents) {
    auto recorded = run.state.docs.find(doc_path(doc.collection, doc.doc_key));
    const std::uint64_t known = recorded == run.state.docs.end() ? 0 : recorded->second.version;
    if (doc.version != known) changed.push_back(&doc);
  }
  if (changed.empty()) return ok();
  const FileLocks locks = lock_files(run, changed);
  auto store = run.app.storage().lock();
  if (!store) return store.failure();
  const std::vector<Result<Applied>> applied = apply_locked(*store.value(), run, locks, changed);
  for (std::size_t i = 0; i < changed.size(); ++i) {
    const RemoteDoc& doc = *changed[i];
    const std::string path = doc_path(doc.collection, doc.doc_key);
    if (!applied[i]) {
      log(run.app, "Failed to apply " + path + ": " + applied[i].error());
      skip(run, path, applied[i].error());
      continue;
    }
    // Left alone, and unrecorded: a record would be taken for a preset deleted here.
    if (applied[i]->skipped) {
      skip(run, path, *applied[i]->skipped);
      continue;
    }
    if (applied[i]->changed) {
      run.changed = true;
      ++(doc.deleted ? run.summary.deleted_locally : run.summary.pulled);
    }
    run.state.docs[path] = record_of(doc, applied[i]);
    if (applied[i]->preset_hash) {
      run.pulled_presets.insert(path);
    } else {
      run.pulled_presets.erase(path);
    }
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

// Records each verdict: an accepted change with its new version (a deletion forgotten), a
// conflict by applying the service's document (all of them in one batch).
Result<void> apply_verdicts(Run& run, const Push& push, const std::vector<PushResult>& results) {
  std::vector<const RemoteDoc*> server_documents;
  for (const PushResult& result : results) {
    if (result.status == kStatusConflict && result.server_document) {
      server_documents.push_back(&*result.server_document);
    }
  }
  const FileLocks locks = lock_files(run, server_documents);
  auto store = run.app.storage().lock();
  if (!store) return store.failure();
  const std::vector<Result<Applied>> applied =
      apply_locked(*store.value(), run, locks, server_documents);
  std::size_t next = 0;
  for (const PushResult& result : results) {
    const std::string path = doc_path(result.collection, result.doc_key);
    if (result.status == kStatusOk) {
      record_taken(run.state, push, path, result.version);
      ++run.summary.pushed;
    } else if (result.status == kStatusConflict) {
      ++run.summary.conflicts;
      if (!result.server_document) continue;
      const Result<Applied>& outcome = applied[next++];
      if (outcome && outcome->changed) run.changed = true;
      // Recorded all the same: the local document, now differing, goes again next run.
      if (!outcome) skip(run, path, outcome.error());
      if (outcome && outcome->skipped) skip(run, path, *outcome->skipped);
      run.state.docs[path] = record_of(*result.server_document, outcome);
    } else {
      log(run.app, "Sync rejected " + path);
      skip(run, path, kRejectedText + result.status);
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
    refused.skipped = run.summary.skipped;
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
  Run run{app, service, *dir, session->token, read_state(*dir), SyncSummary{}, false, {}};

  auto pulled = pull(run);
  if (!pulled) return pulled.failure();
  if (*pulled) return **pulled;
  auto local = gather(run);
  if (!local) return local.failure();
  const Push push = plan_push(*local, run.state, run.pulled_presets);
  for (const SyncSkipped& left_out : push.skipped) skip(run, left_out.path, left_out.reason);
  auto pushed = push_changes(run, push);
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
