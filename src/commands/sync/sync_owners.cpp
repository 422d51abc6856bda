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

std::vector<Owner> owners(const std::vector<PresetIdentity>& presets, const DocStates& records,
                          const std::set<std::string>& first) {
  std::vector<Owner> found;
  found.reserve(presets.size());
  for (const PresetIdentity& preset : presets) {
    found.push_back(Owner{doc_path(preset.collection, preset.doc_key), false});
  }
  std::unordered_set<std::string> taken;
  std::vector<bool> settled(presets.size(), false);  // by the pull: never moved below
  // What the pull just decided comes first: another document of the same content must not
  // take the preset it made or kept for one of them.
  if (!first.empty()) {
    std::unordered_map<std::string, std::vector<std::size_t>> by_content;
    for (std::size_t at = 0; at < presets.size(); ++at) {
      by_content[presets[at].collection + "/" + presets[at].hash].push_back(at);
    }
    for (const std::string& path : first) {
      auto record = records.find(path);
      const std::size_t slash = path.find('/');
      if (record == records.end() || record->second.hash.empty() || slash == std::string::npos) {
        continue;
      }
      auto candidates = by_content.find(path.substr(0, slash + 1) + record->second.hash);
      if (candidates == by_content.end()) continue;
      for (std::size_t at : candidates->second) {
        if (found[at].by_record) continue;
        found[at] = Owner{path, true};
        settled[at] = true;
        taken.insert(path);
        break;
      }
    }
  }
  for (std::size_t at = 0; at < presets.size(); ++at) {
    if (found[at].by_record) continue;
    auto record = records.find(found[at].path);
    if (record != records.end() && !record->second.hash.empty() &&
        record->second.hash == presets[at].hash && taken.insert(found[at].path).second) {
      found[at].by_record = true;
    }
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

  // The own keys of the presets left without a document: theirs, should a document of their
  // key have been recorded.
  auto unmatched_keys = [&] {
    std::unordered_set<std::string> keys;
    for (const Owner& owner : found) {
      if (!owner.by_record) keys.insert(owner.path);
    }
    return keys;
  };
  // The first document left of the preset's collection and content, other than those given
  // already and those `reserved`.
  auto free_document = [&](const PresetIdentity& preset,
                           const std::unordered_set<std::string>& reserved) -> const std::string* {
    if (!names_presets(preset.collection)) return nullptr;
    auto candidates = free.find(preset.collection + "/" + preset.hash);
    if (candidates == free.end()) return nullptr;
    for (const std::string& path : candidates->second) {
      if (!taken.count(path) && !reserved.count(path)) return &path;
    }
    return nullptr;
  };

  // A preset given a document by its content leaves its own key's document to another preset
  // of that content, so the rounds go on while one of them gives some preset a document.
  for (bool progress = true; progress;) {
    progress = false;
    const std::unordered_set<std::string> reserved = unmatched_keys();
    for (std::size_t at = 0; at < presets.size(); ++at) {
      if (found[at].by_record) continue;
      if (const std::string* path = free_document(presets[at], reserved)) {
        taken.insert(*path);
        found[at] = Owner{*path, true};
        progress = true;
      }
    }
  }

  // A preset left without a document goes out under its own key. When another preset was given
  // the document of that key and has another document of its content to go to, it moves there:
  // two presets under one path would leave that other document without one, and a push would
  // send it back as deleted. Each preset moves once at most, so this ends.
  std::vector<bool> moved = settled;
  for (bool progress = true; progress;) {
    progress = false;
    std::unordered_map<std::string, std::size_t> holders;
    for (std::size_t at = 0; at < presets.size(); ++at) {
      if (found[at].by_record) holders[found[at].path] = at;
    }
    for (std::size_t at = 0; at < presets.size() && !progress; ++at) {
      if (found[at].by_record) continue;
      auto holder = holders.find(found[at].path);
      if (holder == holders.end()) continue;
      const std::size_t other = holder->second;
      if (moved[other]) continue;
      const std::string* path = free_document(presets[other], unmatched_keys());
      if (!path) continue;
      taken.erase(found[other].path);
      taken.insert(*path);
      found[other] = Owner{*path, true};
      moved[other] = true;
      auto record = records.find(found[at].path);
      if (record != records.end() && record->second.hash == presets[at].hash) {
        taken.insert(found[at].path);
        found[at].by_record = true;
      }
      progress = true;
    }
  }
  return found;
}

}  // namespace gl::sync
