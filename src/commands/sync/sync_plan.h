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

/// Each local document under the path it belongs to (a preset under the document `owners`
/// gives it), sent when the state records no such payload under that path (with the recorded
/// version as base, or none); then a deletion, with the recorded version as base, for each
/// recorded path of a version other than 0 that no local document has, "config/" and
/// "usage/" paths excepted.
Push plan_push(const std::vector<LocalDoc>& gathered, const SyncState& state);

}  // namespace gl::sync
