// What a sync run pushes: the local documents that changed since the state recorded them, and
// a deletion for each recorded preset no longer here.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "commands/sync/sync_docs.h"
#include "commands/sync/sync_protocol.h"
#include "commands/sync/sync_state.h"

namespace gl::sync {

/// The entries of one push, changes then deletions, and what reading its verdicts needs:
/// the paths sent as deletions and the payload hash of each local document by path.
struct Push {
  std::vector<PushEntry> entries;
  std::set<std::string> deletions;
  std::map<std::string, std::string> hashes;
};

/// The local documents, each preset under the document it belongs to (owners over them, the
/// state's records and `pulled`, the paths this run's pull recorded a preset's content for)
/// rather than always under the key it derives here.
std::vector<LocalDoc> under_owning_paths(std::vector<LocalDoc> local, const SyncState& state,
                                         const std::set<std::string>& pulled = {});

/// Each local document under the path it belongs to (a preset under the document `owners`
/// gives it), sent when the state records no such payload under that path (with the recorded
/// version as base, or none); then a deletion, with the recorded version as base, for each
/// recorded path of a version other than 0 that no local document has, "config/" and
/// "usage/" paths excepted.
Push plan_push(const std::vector<LocalDoc>& gathered, const SyncState& state,
               const std::set<std::string>& pulled = {});

}  // namespace gl::sync
