// Applying the service's documents to the local files, a run's whole batch at once: each
// kind's presets are read once and matched in memory, and the preset files written together.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "commands/sync/sync_protocol.h"
#include "commands/sync/sync_state.h"
#include "core/result.h"
#include "storage/storage.h"

namespace gl::sync {

/// One document applied: whether local files changed, and, for a preset document that could
/// be read, the payload hash of the preset it names here. The sync state records that hash
/// rather than the one of the service's text, which another program may write otherwise, so
/// that the preset is known again by its content in later runs.
struct Applied {
  bool changed = false;
  std::optional<std::string> preset_hash;
  /// Why a preset document was left alone: its content gives no document key, so nothing of
  /// it is stored here (and nothing recorded that a push could take for a deletion).
  std::optional<std::string> skipped;
};

/// Applies `docs` in their order, as if one after another. A preset document replaces the
/// preset that belongs to it (owners over the presets listed and `records`, the sync state's:
/// the one the state records with its content, else one of its key that no other recorded
/// document holds), or else the first preset of the key its own content gives (another device
/// may key the same preset otherwise) that belongs to no recorded document; that preset keeps
/// its file and created time. Or else it is taken as the local preset of the same content that
/// belongs to no recorded document, or else becomes a new preset. A preset a document of the
/// batch took or made is that document's for the rest of it: two documents never become one
/// preset. A preset whose content gives no document key (no maker and no film name, say) is
/// never stored: its document is answered as skipped ("The film has no maker and no film name:
/// it stays on the sync service but is not stored here", and the like for cameras and
/// lenses). A deletion removes the preset that belongs to its document. "usage" and "config"
/// documents overwrite their files whole, whose locks the caller holds.
/// Every preset file of a kind is read once, and the new and changed files of a kind are
/// written together with one flush to the disk. Answers, per document, what it changed, or its
/// failure: "bad document: {}", "bad {kind} doc: {}" (also for a preset
/// backup::storable_refusal refuses, with its reason), or a write's system text (for every preset
/// of the kind whose files were written together). The caller holds the store's mutex.
std::vector<Result<Applied>> apply_documents(const storage::Storage& store,
                                             const std::filesystem::path& app_data_dir,
                                             const std::vector<const RemoteDoc*>& docs,
                                             const DocStates& records);

/// What the sync state records for a document of the service once applied: its version, and
/// for a preset read here the hash of that preset as this program writes it (so that a later
/// run knows the preset it came from by its content), else the hash of its payload; the empty
/// text without one, for a deletion, for a document left alone as skipped and for one of a
/// collection this program does not know (so that none of these is ever pushed as deleted).
DocState record_of(const RemoteDoc& doc, const Result<Applied>& applied);

}  // namespace gl::sync
