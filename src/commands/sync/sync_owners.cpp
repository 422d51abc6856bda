// One matching of local presets to the documents of the sync state, for the pull and the push.
#include "commands/sync/sync_owners.h"

#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "commands/sync/sync_docs.h"

namespace gl::sync {
namespace {

// A collection whose records name a preset: neither the configuration nor the usage store.
bool names_presets(std::string_view collection) {
  return collection != kConfig && collection != kUsage;
}

}  // namespace

std::vector<Owner> owners(const std::vector<PresetIdentity>& presets, const DocStates& records) {
  std::vector<Owner> found;
  found.reserve(presets.size());
  std::unordered_set<std::string> taken;
  for (const PresetIdentity& preset : presets) {
    Owner owner{doc_path(preset.collection, preset.doc_key), false};
    auto record = records.find(owner.path);
    if (record != records.end() && !record->second.hash.empty() &&
        record->second.hash == preset.hash && taken.insert(owner.path).second) {
      owner.by_record = true;
    }
    found.push_back(std::move(owner));
  }

  // The documents left, by collection and content, in byte order of their paths.
  std::unordered_map<std::string, std::vector<std::string>> free;
  for (const auto& [path, record] : records) {
    const std::size_t slash = path.find('/');
    if (slash == std::string::npos || record.hash.empty() || taken.count(path)) continue;
    if (!names_presets(std::string_view(path).substr(0, slash))) continue;
    free[path.substr(0, slash + 1) + record.hash].push_back(path);
  }
  if (free.empty()) return found;

  // A preset given a document by its content leaves its own key's document to another preset
  // of that content, so the rounds go on while one of them gives some preset a document.
  for (bool progress = true; progress;) {
    progress = false;
    std::unordered_set<std::string> reserved;
    for (const Owner& owner : found) {
      if (!owner.by_record) reserved.insert(owner.path);
    }
    for (std::size_t at = 0; at < presets.size(); ++at) {
      if (found[at].by_record || !names_presets(presets[at].collection)) continue;
      auto candidates = free.find(presets[at].collection + "/" + presets[at].hash);
      if (candidates == free.end()) continue;
      for (const std::string& path : candidates->second) {
        if (taken.count(path) || reserved.count(path)) continue;
        taken.insert(path);
        found[at] = Owner{path, true};
        progress = true;
        break;
      }
    }
  }
  return found;
}

}  // namespace gl::sync
