// Which document of the sync state each local preset belongs to. The pull asks it to know
// which preset a received document replaces, the push to know under which path a preset goes
// out; both get one answer, or a preset goes out under another document's path and its own
// document is sent back as deleted.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "commands/sync/sync_state.h"

namespace gl::sync {

/// A local preset as the matching sees it: its collection, the document key its content gives
/// here and the payload hash of its content.
struct PresetIdentity {
  std::string collection;
  std::string doc_key;
  std::string hash;
};

/// The document a preset belongs to.
struct Owner {
  std::string path;
  bool by_record = false;  // the state's record of `path` holds the preset's content
};

/// For each preset, in order: a document of `first` (paths whose record was just written from
/// the service's document, which the pull gave a preset of that content) with its content; or
/// else the document of its own key when the state records it with the
/// preset's content; or else a recorded document of its collection with its content that no
/// other preset was given and whose path is not the own key of a preset left without one (a
/// preset edited here keeps the document its key names), presets first come first served and
/// documents in byte order of their paths; or else the document of its own key. Records
/// without a hash and those of "config" and "usage" give no preset.
/// A preset left under its own key whose document another preset was given moves that one to
/// another document of its content, when there is one.
std::vector<Owner> owners(const std::vector<PresetIdentity>& presets, const DocStates& records,
                          const std::set<std::string>& first = {});

}  // namespace gl::sync
