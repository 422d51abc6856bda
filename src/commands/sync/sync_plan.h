// What a sync run pushes: the local documents that changed since the state recorded them, and
// a deletion for each recorded preset no longer here; and the record an accepted entry leaves.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "commands/sync/sync.h"
#include "commands/sync/sync_docs.h"
#include "commands/sync/sync_protocol.h"
#include "commands/sync/sync_state.h"

namespace gl::sync {

/// The entries of one push, changes then deletions, and what reading its verdicts needs:
/// the paths sent as deletions and the payload hash of each local document sent by path; and
/// the presets left out, each with its reason, for the answer.
struct Push {
  std::vector<PushEntry> entries;
  std::set<std::string> deletions;
  std::map<std::string, std::string> hashes;
  std::vector<SyncSkipped> skipped;
};

/// The local documents, each preset under the document it belongs to (owners over them, the
/// state's records and `pulled`, the paths this run's pull recorded a preset's content for)
/// rather than always under the key it derives here.
std::vector<LocalDoc> under_owning_paths(std::vector<LocalDoc> local, const SyncState& state,
                                         const std::set<std::string>& pulled = {});

/// Each local document under the path it belongs to (a preset under the document `owners`
/// gives it), sent when the state records no such payload under that path (with the recorded
/// version as base, or none); then a deletion, with the recorded version as base, for each
/// recorded path of a version other than 0 and with a payload hash that no local document
/// has, "config/" and "usage/" paths excepted: a record without a hash (a deletion pulled, a
/// version without a payload) names nothing that was here. Of several presets under one path
/// one goes out: the one whose content the state records there, else the one modified last
/// (then the first by name, then by payload hash); each other is listed in `skipped` with the
/// one sent in its place ("The preset "{}" is not synced: "{}" has the same {key fields}
/// and is synced in its place"), so that no two presets take turns at one document.
Push plan_push(const std::vector<LocalDoc>& gathered, const SyncState& state,
               const std::set<std::string>& pulled = {});

/// Records an entry of `push` that the service took, at `version`: a deletion's record goes; a
/// change's record holds that version and the payload hash sent (the empty text for a path
/// that was not sent).
void record_taken(SyncState& state, const Push& push, const std::string& path,
                  std::uint64_t version);

}  // namespace gl::sync
