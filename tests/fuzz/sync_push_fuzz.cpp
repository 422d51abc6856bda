// Fuzz target for the push side of two sync runs: the push planned from the local presets and
// the sync state, the service's answer taking every entry, and the push the next run plans. The
// input's bytes choose, from the vocabularies of sync_vocabulary.h, the film presets stored here
// (presets of one key with other names, films without a key) and when each was last modified,
// whether "usage.json" is there, the records of the state (a version with the content of a
// preset, with a content no longer here, or without a payload hash, as a pulled deletion leaves
// it), and how the service answers: its results in the order sent, reversed or turned, with or
// without one for a document never sent. Invariants: the first push sends each document path
// once and no deletion for a record without a payload hash; every local document is sent,
// unchanged under its path, or named in `skipped`; after the answer is recorded as a run records
// it, the next push sends nothing and names the same presets.
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "commands/sync/sync_docs.h"
#include "commands/sync/sync_plan.h"
#include "commands/sync/sync_state.h"
#include "core/files/fs.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/sync_vocabulary.h"
#include "models/film.h"
#include "storage/storage.h"
#include "support/temp_home.h"

namespace {

namespace stdfs = std::filesystem;
using gl::models::FilmPreset;
using namespace gl::fuzz::sync_vocabulary;

std::string skipped_text(const std::vector<gl::sync::SyncSkipped>& skipped) {
  std::string text;
  for (const auto& entry : skipped) text += entry.path + ": " + entry.reason + "\n";
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static gl::testing::TempHome home;
  const stdfs::path dir = home.app_data();
  stdfs::create_directories(dir / "presets");
  gl::fuzz::empty_folder(dir / "presets");
  stdfs::remove(dir / "usage.json");
  const gl::storage::Storage store(dir);
  Bytes bytes{data, size};

  std::vector<FilmPreset> local;
  for (unsigned n = bytes.below(6); n > 0; --n) {
    const unsigned content = bytes.below(contents().size() + keyless().size());
    FilmPreset preset =
        content < contents().size() ? contents()[content] : keyless()[content - contents().size()];
    // Whole seconds, as the preset file keeps them.
    preset.modified = gl::time::Timestamp(std::chrono::seconds(1714557600 + bytes.below(3)));
    local.push_back(std::move(preset));
  }
  if (!local.empty()) GL_FUZZ_CHECK(store.save_all(local).ok(), "the local presets are stored");
  if (bytes.below(2) == 1) {
    GL_FUZZ_CHECK(gl::fs::write_file(dir / "usage.json", "{\"version\":1}").ok(), "usage.json");
  }

  gl::sync::SyncState state;
  for (unsigned n = bytes.below(6); n > 0; --n) {
    const unsigned pick = bytes.below(keys().size() + 1);
    const std::string path = pick < keys().size() ? gl::sync::doc_path("films", keys()[pick])
                                                  : std::string("usage/usage");
    const unsigned version = 1 + bytes.below(3);
    const unsigned content = bytes.below(contents().size() + 2);
    std::string hash;  // none: a deletion pulled, or a version without a payload
    if (content < contents().size()) {
      hash = gl::sync::hash_of(payload_of(contents()[content], false));
    } else if (content == contents().size()) {
      hash = std::string(64, 'f');  // a preset no longer here
    }
    state.docs[path] = gl::sync::DocState{version, hash};
  }
  const unsigned order = bytes.below(3);
  const bool unsent_result = bytes.below(2) == 1;

  auto gathered = gl::sync::collect_local(store, dir);
  GL_FUZZ_CHECK(gathered.ok(), gathered.ok() ? "" : gathered.error());
  const gl::sync::Push first = gl::sync::plan_push(*gathered, state);

  std::set<std::string> sent;
  for (const auto& entry : first.entries) {
    const std::string path = gl::sync::doc_path(entry.collection, entry.doc_key);
    GL_FUZZ_CHECK(sent.insert(path).second, "two entries for " + path);
    if (entry.deleted) {
      GL_FUZZ_CHECK(!state.docs.at(path).hash.empty(),
                    "a deletion pushed for a record without a payload hash: " + path);
    }
  }
  // Every local document accounted for: sent, recorded as it is under its path, or named.
  const auto placed = gl::sync::under_owning_paths(*gathered, state);
  std::set<std::string> named;
  for (const auto& entry : first.skipped) named.insert(entry.path);
  for (const auto& doc : placed) {
    const std::string path = gl::sync::doc_path(doc.collection, doc.doc_key);
    auto recorded = state.docs.find(path);
    const bool unchanged =
        recorded != state.docs.end() && recorded->second.hash == gl::sync::hash_of(doc.payload);
    GL_FUZZ_CHECK(sent.count(path) || unchanged || named.count(path),
                  "a local document neither sent, unchanged nor named: " + path);
  }

  // The service takes every entry, each at a version of its own above any recorded.
  std::vector<std::string> results;
  for (const auto& entry : first.entries) {
    results.push_back(gl::sync::doc_path(entry.collection, entry.doc_key));
  }
  if (order == 1) std::reverse(results.begin(), results.end());
  if (order == 2 && !results.empty()) {
    std::rotate(results.begin(), results.begin() + 1, results.end());
  }
  if (unsent_result) results.push_back("films/never-sent");
  std::uint64_t version = 100;
  for (const std::string& path : results) {
    gl::sync::record_taken(state, first, path, ++version);
  }

  const gl::sync::Push second = gl::sync::plan_push(*gathered, state);
  if (!second.entries.empty()) {
    const auto& entry = second.entries.front();
    gl::fuzz::invariant_failed(
        "the run after a successful one pushes nothing",
        gl::sync::doc_path(entry.collection, entry.doc_key) + (entry.deleted ? " deleted" : ""));
  }
  GL_FUZZ_CHECK(skipped_text(second.skipped) == skipped_text(first.skipped),
                "the same presets named: " + skipped_text(first.skipped) + "--\n" +
                    skipped_text(second.skipped));
  return 0;
}
