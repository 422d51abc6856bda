// The push of a run: which local documents go out, under which path, and which deletions.
#include "commands/sync/sync_plan.h"

#include "commands/sync/sync_owners.h"

namespace gl::sync {
namespace {

constexpr const char* kConfigPrefix = "config/";
constexpr const char* kUsagePrefix = "usage/";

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
  std::set<std::string> local_paths;
  for (std::size_t at = 0; at < local.size(); ++at) {
    const LocalDoc& doc = local[at];
    const std::string path = doc_path(doc.collection, doc.doc_key);
    push.hashes[path] = hashes[at];  // a later document with the same path wins
    local_paths.insert(path);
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

}  // namespace gl::sync
