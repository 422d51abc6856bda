// A run's received documents applied in one pass over the local presets.
#include "commands/sync/sync_apply.h"

#include <optional>
#include <string>
#include <tuple>
#include <unordered_map>
#include <utility>

#include "commands/backup/backup.h"
#include "commands/sync/sync_docs.h"
#include "commands/sync/sync_owners.h"
#include "core/files/fs.h"
#include "core/json/json_record.h"
#include "core/text/time.h"
#include "storage/preset_text.h"

namespace gl::sync {
namespace {

namespace stdfs = std::filesystem;

constexpr const char* kKeylessCamera =
    "The camera has no maker and no model: it stays on the sync service but is not stored here";
constexpr const char* kKeylessFilm =
    "The film has no maker and no film name: it stays on the sync service but is not stored "
    "here";
constexpr const char* kKeylessLens =
    "The lens has no lens name, maker, model or focal length: it stays on the sync service but "
    "is not stored here";

// One document's outcome: known at once, or a preset file still to be written.
struct Outcome {
  std::optional<Result<bool>> known;
  int kind = -1;  // index of the kind whose batch holds the file
  std::optional<std::string> preset_hash;
  std::optional<std::string> skipped;
};

// The presets of one kind as the batch goes: those listed at its start, each with the document
// it belongs to (owners, as the push will see it), and those the batch adds; and the files
// still to be written. A document takes only a preset that belongs to it or to no recorded
// document, and one taken by a document of the batch belongs to that one from then on: two
// documents never end as one preset, and none is sent back as deleted while its preset is here.
template <class T>
class KindBatch {
 public:
  static constexpr int kIndex = static_cast<int>(storage::PresetTraits<T>::kKind);

  explicit KindBatch(const DocStates& records) : records_(records) {}

  Outcome apply(const storage::Storage& store, const RemoteDoc& doc, const time::Timestamp now,
                const std::string& now_text) {
    load(store);
    const std::string path = doc_path(doc.collection, doc.doc_key);
    if (doc.deleted) {
      std::optional<std::size_t> found = belonging_to(path);
      if (!found) return done(false);
      Local& local = locals_[*found];
      local.removed = true;
      if (!local.preset.id.empty()) delete_file(local.preset.id);
      return done(true);
    }
    if (!doc.payload) return done(false);
    auto completed = hydrate(*doc.payload, now_text);
    if (!completed) return done(completed.failure());
    const std::string bad_doc = "bad " + std::string(storage::PresetTraits<T>::kText) + " doc: ";
    auto read = json::from_value<T>(*completed);
    if (!read) return done(fail(bad_doc + read.error()));
    // Left unrecorded like any document that fails, so the service's copy is tried again once
    // it has been mended; nothing local is written or removed meanwhile.
    if (auto refused = backup::storable_refusal(*read)) return done(fail(bad_doc + *refused));
    // As its file will give it back (a name's trailing blanks trimmed, say): the state records
    // that content, which the push then finds here unchanged.
    T preset = storage::as_stored(std::move(read).value());
    std::string key = preset_key(preset);
    // Never synchronised from here (the push leaves such a preset out), it would go back as
    // deleted: it is left where it is, and no preset here is taken or changed for it.
    if (key.empty()) {
      Outcome outcome = done(false);
      outcome.skipped = storage::pick<T>(kKeylessCamera, kKeylessFilm, kKeylessLens);
      return outcome;
    }
    std::string payload = preset_payload(preset);
    std::string hash = hash_of(payload);
    // The preset this document's record or key names here; or else, when its content gives
    // another key (another device's keys, an older key form), the preset of that key, as long
    // as no recorded document holds it: the edit must replace the preset, not come in beside it.
    std::optional<std::size_t> found = belonging_to(path);
    if (!found && key != doc.doc_key) {
      found = unheld_with_key(key);
      // Already here as it is: a run cut short after writing it, say.
      if (found && preset_payload(locals_[*found].preset) == payload) {
        take(*found, path);
        return done(false, std::move(hash));
      }
    }
    if (!found) {
      // Already here as it is, and held by no recorded document.
      if (auto same = unheld_with_content(hash)) {
        take(*same, path);
        return done(false, std::move(hash));
      }
    }
    preset.modified = now;
    std::size_t at;
    if (found) {
      at = *found;
      Local& local = locals_[at];
      preset.id = local.preset.id;
      preset.created = local.preset.created;
      local.preset = std::move(preset);
      local.key = std::move(key);
    } else {
      preset.id.clear();
      preset.created = now;
      at = add(std::move(key), std::move(preset), path);
    }
    take(at, path);
    Local& local = locals_[at];
    if (!local.changed) {
      local.changed = true;
      changed_.push_back(at);
    }
    return Outcome{std::nullopt, kIndex, std::move(hash), std::nullopt};
  }

  // Writes the files of the presets changed and not removed since, in the order they first
  // changed; the failure when they could not all be written. The batch is done with then.
  Result<void> write(const storage::Storage& store) {
    std::vector<T> pending;
    pending.reserve(changed_.size());
    for (std::size_t at : changed_) {
      if (!locals_[at].removed) pending.push_back(std::move(locals_[at].preset));
    }
    changed_.clear();
    if (pending.empty()) return ok();
    return store.save_all(pending);
  }

 private:
  struct Local {
    T preset;
    std::string key;         // its document key as its content gives it
    std::string owner;       // the path of the document it belongs to
    bool by_record = false;  // the state records `owner` with this preset's content
    bool taken = false;      // by the document at `owner`, in this batch
    bool removed = false;
    bool changed = false;  // its file is to be written
  };

  static Outcome done(Result<bool> result, std::optional<std::string> hash = std::nullopt) {
    return Outcome{std::move(result), -1, std::move(hash), std::nullopt};
  }

  void load(const storage::Storage& store) {
    if (loaded_) return;
    loaded_ = true;
    for (T& preset : store.load<T>()) {
      std::string key = preset_key(preset);
      const std::string own = doc_path(storage::PresetTraits<T>::kPlural, key);
      add(std::move(key), std::move(preset), own);
    }
    listed_ = locals_.size();
    if (listed_ == 0 || !records_of_kind()) return;  // every preset is its own key's
    std::vector<PresetIdentity> identities;
    identities.reserve(listed_);
    for (std::size_t at = 0; at < listed_; ++at) {
      identities.push_back(PresetIdentity{std::string(storage::PresetTraits<T>::kPlural),
                                          locals_[at].key, listed_hash(at)});
    }
    const std::vector<Owner> found = owners(identities, records_);
    for (std::size_t at = 0; at < listed_; ++at) {
      if (found[at].path != locals_[at].owner) {
        locals_[at].owner = found[at].path;
        by_owner_[found[at].path].push_back(at);
      }
      locals_[at].by_record = found[at].by_record;
    }
  }

  std::size_t add(std::string key, T preset, const std::string& owner) {
    const std::size_t at = locals_.size();
    by_key_[key].push_back(at);
    by_owner_[owner].push_back(at);
    Local local;
    local.preset = std::move(preset);
    local.key = std::move(key);
    local.owner = owner;
    locals_.push_back(std::move(local));
    return at;
  }

  // Makes the preset at `at` the one of the document at `path` for the rest of the batch.
  void take(std::size_t at, const std::string& path) {
    Local& local = locals_[at];
    local.taken = true;
    if (local.owner != path) {
      local.owner = path;
      by_owner_[path].push_back(at);
    }
  }

  // The preset that belongs to the document at `path`: the one the batch gave it, else the
  // one the state records with its content, else the first of its key that no other recorded
  // document holds.
  std::optional<std::size_t> belonging_to(const std::string& path) const {
    auto found = by_owner_.find(path);
    if (found == by_owner_.end()) return std::nullopt;
    std::optional<std::size_t> best;
    int best_rank = 0;
    for (std::size_t at : found->second) {
      const Local& local = locals_[at];
      if (local.removed || local.owner != path) continue;
      const int rank = local.taken ? 3 : local.by_record ? 2 : 1;
      if (rank > best_rank || (rank == best_rank && at < *best)) {
        best = at;
        best_rank = rank;
      }
    }
    return best;
  }

  // Whether a preset listed at the start, not taken, belongs to no recorded document.
  bool unheld(std::size_t at) const {
    const Local& local = locals_[at];
    return at < listed_ && !local.removed && !local.taken && !records_.count(local.owner);
  }

  // The first such preset whose key is `key`.
  std::optional<std::size_t> unheld_with_key(const std::string& key) const {
    auto found = by_key_.find(key);
    if (found == by_key_.end()) return std::nullopt;
    for (std::size_t at : found->second) {
      if (unheld(at)) return at;
    }
    return std::nullopt;
  }

  // The first such preset whose content has the hash `hash`. The contents are worked out only
  // once a document needs them, and never when nothing was listed.
  std::optional<std::size_t> unheld_with_content(const std::string& hash) {
    if (listed_ == 0) return std::nullopt;
    listed_hash(0);
    auto found = listed_by_hash_.find(hash);
    if (found == listed_by_hash_.end()) return std::nullopt;
    for (std::size_t at : found->second) {
      if (unheld(at)) return at;
    }
    return std::nullopt;
  }

  // The payload hash of the preset listed at `at` (one the batch changed is taken, and never
  // looked for by its content again); all of them are worked
  // out, and indexed by hash, the first time one is asked for.
  const std::string& listed_hash(std::size_t at) {
    if (listed_hashes_.empty()) {
      listed_hashes_.reserve(listed_);
      for (std::size_t i = 0; i < listed_; ++i) {
        listed_hashes_.push_back(hash_of(preset_payload(locals_[i].preset)));
        listed_by_hash_[listed_hashes_.back()].push_back(i);
      }
    }
    return listed_hashes_[at];
  }

  // Whether the state records any document of this kind.
  bool records_of_kind() const {
    const std::string prefix = std::string(storage::PresetTraits<T>::kPlural) + "/";
    auto at = records_.lower_bound(prefix);
    return at != records_.end() && at->first.starts_with(prefix);
  }

  const DocStates& records_;
  bool loaded_ = false;
  std::size_t listed_ = 0;  // locals_ up to here were listed at the start
  std::vector<Local> locals_;
  std::unordered_map<std::string, std::vector<std::size_t>> by_key_;
  std::unordered_map<std::string, std::vector<std::size_t>> by_owner_;
  std::vector<std::string> listed_hashes_;
  std::unordered_map<std::string, std::vector<std::size_t>> listed_by_hash_;
  std::vector<std::size_t> changed_;  // in locals_, in the order they first changed
};

Result<bool> apply_file(const stdfs::path& path, const RemoteDoc& doc) {
  if (doc.deleted || !doc.payload) return false;  // sync never deletes these files
  auto content = unwrap_file(*doc.payload);
  if (!content) return false;
  auto written = fs::replace_file(path, *content);
  if (!written) return written.failure();
  return true;
}

// Whether documents of `collection` are files of this program.
bool known_collection(const std::string& collection) {
  bool known = collection == kUsage || collection == kConfig;
  storage::for_each_kind([&](auto kind) {
    known = known || collection == storage::PresetTraits<typename decltype(kind)::type>::kPlural;
  });
  return known;
}

}  // namespace

std::vector<Result<Applied>> apply_documents(const storage::Storage& store,
                                             const stdfs::path& app_data_dir,
                                             const std::vector<const RemoteDoc*>& docs,
                                             const DocStates& records) {
  std::tuple<KindBatch<models::CameraPreset>, KindBatch<models::FilmPreset>,
             KindBatch<models::LensPreset>>
      batches{KindBatch<models::CameraPreset>(records), KindBatch<models::FilmPreset>(records),
              KindBatch<models::LensPreset>(records)};
  const time::Timestamp now = time::now();
  const std::string now_text = time::format_rfc3339(now, time::Zone::kOffset);
  std::vector<Outcome> outcomes;
  outcomes.reserve(docs.size());
  for (const RemoteDoc* doc : docs) {
    std::optional<Outcome> outcome;
    storage::for_each_kind([&](auto kind) {
      using T = typename decltype(kind)::type;
      if (!outcome && doc->collection == storage::PresetTraits<T>::kPlural) {
        outcome = std::get<KindBatch<T>>(batches).apply(store, *doc, now, now_text);
      }
    });
    if (!outcome) {
      if (doc->collection == kUsage) {
        outcome = Outcome{apply_file(app_data_dir / kUsageFileName, *doc), -1, std::nullopt,
                          std::nullopt};
      } else if (doc->collection == kConfig) {
        outcome = Outcome{apply_file(app_data_dir / storage::kCustomConfigFileName, *doc), -1,
                          std::nullopt, std::nullopt};
      } else {
        outcome = Outcome{Result<bool>(false), -1, std::nullopt, std::nullopt};
      }
    }
    outcomes.push_back(std::move(*outcome));
  }
  std::optional<Failure> written[3];
  storage::for_each_kind([&](auto kind) {
    using T = typename decltype(kind)::type;
    auto& batch = std::get<KindBatch<T>>(batches);
    if (auto saved = batch.write(store); !saved) written[KindBatch<T>::kIndex] = saved.failure();
  });
  std::vector<Result<Applied>> results;
  results.reserve(outcomes.size());
  for (Outcome& outcome : outcomes) {
    if (outcome.known && !*outcome.known) {
      results.emplace_back(outcome.known->failure());
    } else if (outcome.known) {
      results.emplace_back(
          Applied{**outcome.known, std::move(outcome.preset_hash), std::move(outcome.skipped)});
    } else if (const auto& failure = written[outcome.kind]) {
      results.emplace_back(*failure);
    } else {
      results.emplace_back(Applied{true, std::move(outcome.preset_hash), std::nullopt});
    }
  }
  return results;
}

DocState record_of(const RemoteDoc& doc, const Result<Applied>& applied) {
  // A deletion's record holds no hash, whatever text came with it: the push sends a deletion
  // only for a record of a content that was here. A collection this program does not know
  // (one a later version syncs) was never here either, and stays on the service.
  if (doc.deleted || (applied && applied->skipped) || !known_collection(doc.collection)) {
    return DocState{doc.version, std::string()};
  }
  if (applied && applied->preset_hash) return DocState{doc.version, *applied->preset_hash};
  return DocState{doc.version, doc.payload ? hash_of(*doc.payload) : std::string()};
}

}  // namespace gl::sync
