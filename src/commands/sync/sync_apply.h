// Applying the service's documents to the local files, a run's whole batch at once: each
// kind's presets are read once and matched in memory, and the preset files written together.
#pragma once

#include <filesystem>
#include <vector>

#include "commands/sync/sync_protocol.h"
#include "core/result.h"
#include "storage/storage.h"

namespace gl::sync {

/// Applies `docs` in their order, as if one after another: a preset document replaces the
/// first local preset whose document key is its key, or else the first whose key is the one
/// its own content gives (another device may key the same preset otherwise), keeping that file
/// and created time; or else it is taken as the local preset of the same content that no other
/// document took, or else becomes a new preset; a deletion removes the preset of its key;
/// "usage" and "config" documents overwrite their files whole, whose locks the caller holds.
/// Every preset file of a kind is read once, and the new and changed files of a kind are
/// written together with one flush to the disk. Answers, per document, whether local files changed,
/// or its failure: "bad document: {}", "bad {kind} doc: {}" (also for a preset
/// backup::storable_refusal refuses, with its reason), or a write's system text (for every preset
/// of the kind whose files were written together). The caller holds the store's mutex.
std::vector<Result<bool>> apply_documents(const storage::Storage& store,
                                          const std::filesystem::path& app_data_dir,
                                          const std::vector<const RemoteDoc*>& docs);

}  // namespace gl::sync
