// A run's received documents applied in one pass over the local presets.
#include "commands/sync/sync_apply.h"

#include <optional>
#include <string>
#include <tuple>
#include <unordered_map>
#include <utility>

#include "commands/backup/backup.h"
#include "commands/sync/sync_docs.h"
#include "core/fs.h"
#include "core/json_record.h"
#include "core/time.h"

namespace gl::sync {
namespace {

namespace stdfs = std::filesystem;

// One document's outcome: known at once, or a preset file still to be written.
struct Outcome {
  std::optional<Result<bool>> known;
  int kind = -1;  // index of the kind whose batch holds the file
  std::optional<std::string> preset_hash;
};

// The presets of one kind as the batch goes: those listed at its start and those it adds, each
// under its document key, and the files still to be written.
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
      std::optional<std::size_t> found = first_with_key(doc.doc_key);
      if (!found) found = recorded_preset(path);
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
    T preset = std::move(read).value();
    // Left unrecorded like any document that fails, so the service's copy is tried again once
    // it has been mended; nothing local is written or removed meanwhile.
    if (auto refused = backup::storable_refusal(preset)) return done(fail(bad_doc + *refused));
    std::string payload = preset_payload(preset);
    std::string hash = hash_of(payload);
    std::string key = preset_key(preset);
    // The service's key first, then the preset the state recorded for this document, then the
    // key this content gives here: another device may key the same preset otherwise, and its
    // edit must replace the preset, not come in beside it. Only a preset no other document
    // took or holds: two cameras of one make and model without a serial give one key.
    std::optional<std::size_t> found = first_with_key(doc.doc_key);
    if (!found) found = recorded_preset(path);
    if (!found && !key.empty() && key != doc.doc_key) {
      found = first_free_with_key(key, path);
      // Already here as it is: a run cut short after writing it, say.
      if (found && preset_payload(locals_[*found].preset) == payload) {
        locals_[*found].claimed = true;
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
      if (local.key != key) {
        local.key = key;
        by_key_[key].push_back(at);
      }
    } else if (auto same = unclaimed_with_content(hash, path)) {
      // Already here, and no key tells it: a preset whose content gives none.
      locals_[*same].claimed = true;
      return done(false, std::move(hash));
    } else {
      preset.id.clear();
      preset.created = now;
      at = add(std::move(key), std::move(preset));
    }
    Local& local = locals_[at];
    local.claimed = true;
    if (!local.changed) {
      local.changed = true;
      changed_.push_back(at);
    }
    return Outcome{std::nullopt, kIndex, std::move(hash)};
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
    std::string key;       // its document key as its present content gives it
    bool claimed = false;  // taken by a document of this batch
    bool removed = false;
    bool changed = false;  // its file is to be written
  };

  static Outcome done(Result<bool> result, std::optional<std::string> hash = std::nullopt) {
    return Outcome{std::move(result), -1, std::move(hash)};
  }

  void load(const storage::Storage& store) {
    if (loaded_) return;
    loaded_ = true;
    for (T& preset : store.load<T>()) {
      std::string key = preset_key(preset);
      add(std::move(key), std::move(preset));
    }
    listed_ = locals_.size();
  }

  std::size_t add(std::string key, T preset) {
    const std::size_t at = locals_.size();
    by_key_[key].push_back(at);
    Local local;
    local.preset = std::move(preset);
    local.key = std::move(key);
    locals_.push_back(std::move(local));
    return at;
  }

  // The first preset, in listing order and then as added, whose key is `key` now.
  std::optional<std::size_t> first_with_key(const std::string& key) const {
    auto found = by_key_.find(key);
    if (found == by_key_.end()) return std::nullopt;
    std::optional<std::size_t> first;
    for (std::size_t at : found->second) {
      const Local& local = locals_[at];
      if (!local.removed && local.key == key && (!first || at < *first)) first = at;
    }
    return first;
  }

  // The same among the presets listed at the start that no document of this batch took and
  // that no other document than the one at `path` holds by its record.
  std::optional<std::size_t> first_free_with_key(const std::string& key, const std::string& path) {
    auto found = by_key_.find(key);
    if (found == by_key_.end()) return std::nullopt;
    std::optional<std::size_t> first;
    for (std::size_t at : found->second) {
      const Local& local = locals_[at];
      if (at >= listed_ || local.removed || local.claimed || local.key != key) continue;
      if (first && at > *first) continue;
      if (!held_by_another(at, path)) first = at;
    }
    return first;
  }

  // The listed preset, not taken yet, whose content the state recorded for the document at
  // `path`: the preset that document came from, whatever key it has here.
  std::optional<std::size_t> recorded_preset(const std::string& path) {
    auto record = records_.find(path);
    if (record == records_.end() || record->second.hash.empty()) return std::nullopt;
    const auto& by_hash = listed_by_hash();
    auto found = by_hash.find(record->second.hash);
    if (found == by_hash.end()) return std::nullopt;
    for (std::size_t at : found->second) {
      const Local& local = locals_[at];
      if (!local.removed && !local.claimed) return at;
    }
    return std::nullopt;
  }

  // Whether the state records the listed preset at `at` for a document of this kind other
  // than the one at `path` and other than the one its own key names here.
  bool held_by_another(std::size_t at, const std::string& path) {
    if (at >= listed_) return false;
    listed_by_hash();
    auto holders = recorded_paths().find(listed_hashes_[at]);
    if (holders == recorded_paths().end()) return false;
    const std::string own = doc_path(storage::PresetTraits<T>::kPlural, locals_[at].key);
    for (const std::string& holder : holders->second) {
      if (holder != path && holder != own) return true;
    }
    return false;
  }

  // A preset listed at the start whose content has the hash `hash`, that no document took yet
  // (those taken or added are never matched by content) nor another document's record holds.
  // The contents are worked out only once a document needs them, and never when nothing was
  // listed.
  std::optional<std::size_t> unclaimed_with_content(const std::string& hash,
                                                    const std::string& path) {
    if (listed_ == 0) return std::nullopt;
    const auto& by_hash = listed_by_hash();
    auto found = by_hash.find(hash);
    if (found == by_hash.end()) return std::nullopt;
    for (std::size_t at : found->second) {
      const Local& local = locals_[at];
      if (!local.removed && !local.claimed && !held_by_another(at, path)) return at;
    }
    return std::nullopt;
  }

  // The payload hashes of the presets listed at the start, worked out once a document needs
  // them: by hash, and by position in listed_hashes_.
  const std::unordered_map<std::string, std::vector<std::size_t>>& listed_by_hash() {
    if (!by_hash_) {
      by_hash_.emplace();
      listed_hashes_.reserve(listed_);
      for (std::size_t at = 0; at < listed_; ++at) {
        listed_hashes_.push_back(hash_of(preset_payload(locals_[at].preset)));
        (*by_hash_)[listed_hashes_.back()].push_back(at);
      }
    }
    return *by_hash_;
  }

  // The recorded documents of this kind by the hash of their content.
  const std::unordered_map<std::string, std::vector<std::string>>& recorded_paths() {
    if (!recorded_paths_) {
      recorded_paths_.emplace();
      const std::string prefix = std::string(storage::PresetTraits<T>::kPlural) + "/";
      for (auto at = records_.lower_bound(prefix);
           at != records_.end() && at->first.starts_with(prefix); ++at) {
        if (!at->second.hash.empty()) (*recorded_paths_)[at->second.hash].push_back(at->first);
      }
    }
    return *recorded_paths_;
  }

  const DocStates& records_;
  bool loaded_ = false;
  std::size_t listed_ = 0;  // locals_ up to here were listed at the start
  std::vector<Local> locals_;
  std::unordered_map<std::string, std::vector<std::size_t>> by_key_;
  std::optional<std::unordered_map<std::string, std::vector<std::size_t>>> by_hash_;
  std::vector<std::string> listed_hashes_;
  std::optional<std::unordered_map<std::string, std::vector<std::string>>> recorded_paths_;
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
        outcome = Outcome{apply_file(app_data_dir / kUsageFileName, *doc), -1, std::nullopt};
      } else if (doc->collection == kConfig) {
        outcome = Outcome{apply_file(app_data_dir / storage::kCustomConfigFileName, *doc), -1,
                          std::nullopt};
      } else {
        outcome = Outcome{Result<bool>(false), -1, std::nullopt};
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
      results.emplace_back(Applied{**outcome.known, std::move(outcome.preset_hash)});
    } else if (const auto& failure = written[outcome.kind]) {
      results.emplace_back(*failure);
    } else {
      results.emplace_back(Applied{true, std::move(outcome.preset_hash)});
    }
  }
  return results;
}

}  // namespace gl::sync
