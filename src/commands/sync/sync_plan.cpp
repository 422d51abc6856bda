// The push of a run: which local documents go out, under which path, and which deletions.
#include "commands/sync/sync_plan.h"

#include <unordered_map>

#include "commands/sync/sync_owners.h"
#include "core/text/fill.h"
#include "storage/preset_kind.h"

namespace gl::sync {
namespace {

constexpr const char* kConfigPrefix = "config/";
constexpr const char* kUsagePrefix = "usage/";
constexpr const char* kNotSynced = "The preset \"{}\" is not synced: ";
constexpr const char* kSyncedInstead = "\"{}\" has the same {} and is synced in its place";
constexpr const char* kSameNameSyncedInstead =
    "another preset of that name has the same {} and is synced in its place";

constexpr const char* kCameraKeyFields = "maker, model and serial number";
constexpr const char* kFilmKeyFields = "maker, film name, ISO and format";
constexpr const char* kLensKeyFields = "lens name, focal lengths and maximum aperture";

// The fields a preset kind's document key is made of, as the user knows them.
const char* key_fields(std::string_view collection) {
  const char* fields = "";
  storage::for_each_kind([&](auto kind) {
    using T = typename decltype(kind)::type;
    if (collection == storage::PresetTraits<T>::kPlural) {
      fields = storage::pick<T>(kCameraKeyFields, kFilmKeyFields, kLensKeyFields);
    }
  });
  return fields;
}

std::string left_out_reason(const LocalDoc& left_out, const LocalDoc& sent) {
  const char* fields = key_fields(left_out.collection);
  std::string reason = fill(kNotSynced, left_out.name);
  if (left_out.name == sent.name) return reason + fill(kSameNameSyncedInstead, fields);
  return reason + fill(kSyncedInstead, sent.name, fields);
}

// Each local preset goes out under the document it belongs to (owners: the matching the pull
// used too), not always under the key it derives here: one that came from another device's
// key, or from an older key form, is that document still, so it is neither sent again under
// its own key nor its document sent back as deleted while the preset is here. `hashes` are
// the documents' payload hashes, in their order.
std::vector<LocalDoc> placed(std::vector<LocalDoc> local, const std::vector<std::string>& hashes,
                             const SyncState& state, const std::set<std::string>& pulled) {
  std::vector<PresetIdentity> presets;
  std::vector<std::size_t> positions;
  for (std::size_t at = 0; at < local.size(); ++at) {
    const LocalDoc& doc = local[at];
    if (doc.collection == kConfig || doc.collection == kUsage) continue;
    presets.push_back(PresetIdentity{doc.collection, doc.doc_key, hashes[at]});
    positions.push_back(at);
  }
  const std::vector<Owner> found = owners(presets, state.docs, pulled);
  for (std::size_t i = 0; i < positions.size(); ++i) {
    LocalDoc& doc = local[positions[i]];
    doc.doc_key = found[i].path.substr(doc.collection.size() + 1);
  }
  return local;
}

std::vector<std::string> hashes_of(const std::vector<LocalDoc>& docs) {
  std::vector<std::string> hashes;
  hashes.reserve(docs.size());
  for (const LocalDoc& doc : docs) hashes.push_back(hash_of(doc.payload));
  return hashes;
}

}  // namespace

std::vector<LocalDoc> under_owning_paths(std::vector<LocalDoc> local, const SyncState& state,
                                         const std::set<std::string>& pulled) {
  const std::vector<std::string> hashes = hashes_of(local);
  return placed(std::move(local), hashes, state, pulled);
}

Push plan_push(const std::vector<LocalDoc>& gathered, const SyncState& state,
               const std::set<std::string>& pulled) {
  Push push;
  const std::vector<std::string> hashes = hashes_of(gathered);
  const std::vector<LocalDoc> local = placed(gathered, hashes, state, pulled);
  std::vector<std::string> paths;
  paths.reserve(local.size());
  // Whether the document at `a` goes out rather than the one at `b`, of one path: the one the
  // state records there, else the one modified last, else the first by name, then by content.
  const auto goes_first = [&](std::size_t a, std::size_t b) {
    auto recorded = state.docs.find(paths[a]);
    const auto holds_record = [&](std::size_t i) {
      return recorded != state.docs.end() && recorded->second.hash == hashes[i];
    };
    if (holds_record(a) != holds_record(b)) return holds_record(a);
    if (local[a].modified != local[b].modified) return local[a].modified > local[b].modified;
    if (local[a].name != local[b].name) return local[a].name < local[b].name;
    return hashes[a] < hashes[b];
  };
  // The one document sent for each path: two sent under one path would take turns there, one
  // run after another, and the other devices would get whichever came last.
  std::unordered_map<std::string, std::size_t> sent;
  for (std::size_t at = 0; at < local.size(); ++at) {
    paths.push_back(doc_path(local[at].collection, local[at].doc_key));
    auto [held, first] = sent.emplace(paths.back(), at);
    if (first) continue;
    if (goes_first(at, held->second)) held->second = at;
  }
  std::set<std::string> local_paths;
  for (std::size_t at = 0; at < local.size(); ++at) {
    const LocalDoc& doc = local[at];
    const std::string& path = paths[at];
    local_paths.insert(path);
    const std::size_t chosen = sent.at(path);
    if (chosen != at) {
      push.skipped.push_back(SyncSkipped{path, left_out_reason(doc, local[chosen])});
      continue;
    }
    push.hashes[path] = hashes[at];
    auto recorded = state.docs.find(path);
    if (recorded != state.docs.end() && recorded->second.hash == hashes[at]) continue;
    PushEntry change;
    if (recorded != state.docs.end()) change.base_version = recorded->second.version;
    change.collection = doc.collection;
    change.doc_key = doc.doc_key;
    change.payload = doc.payload;
    push.entries.push_back(std::move(change));
  }
  for (const auto& [path, record] : state.docs) {
    if (local_paths.count(path) || record.version == 0 || record.hash.empty()) continue;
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

void record_taken(SyncState& state, const Push& push, const std::string& path,
                  std::uint64_t version) {
  if (push.deletions.count(path)) {
    state.docs.erase(path);
    return;
  }
  auto hash = push.hashes.find(path);
  state.docs[path] = DocState{version, hash == push.hashes.end() ? std::string() : hash->second};
}

}  // namespace gl::sync
