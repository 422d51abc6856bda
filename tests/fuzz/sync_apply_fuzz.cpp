// Fuzz target for a pulled batch applied to a preset store, as a sync run applies it, and the
// push the run then plans. The input's bytes choose, from small vocabularies (sync_vocabulary.h),
// the film presets stored here, the records of the sync state, and the pulled documents (key,
// version, deleted or not, a payload or none, in this program's form or another service's, a
// content that gives no key); the vocabularies share keys and contents on purpose: three presets
// of one film and ISO under one key, another client's key and an older key form for it, a name
// whose trailing blanks the file trims, and maker and film name empty or only blanks.
// The batch is applied (apply_documents), its records kept as the run keeps them, the local
// documents gathered and the push planned. Invariants, for every document path whose last
// document in the batch was read as a preset (applied, or found here already): a local document
// goes out under that path holding the content just recorded for it (one preset per document, and
// none sent back as a change the user never made), and no deletion is planned for it. A document
// without a key is answered as skipped and changes nothing, no film without a key is stored, and
// no deletion is planned for a path whose last document was a deletion, nor for one of a
// document without a key that was not recorded before.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "commands/sync/sync_apply.h"
#include "commands/sync/sync_docs.h"
#include "commands/sync/sync_plan.h"
#include "commands/sync/sync_state.h"
#include "core/json/json.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/sync_vocabulary.h"
#include "models/film.h"
#include "storage/storage.h"
#include "support/temp_home.h"

namespace {

namespace stdfs = std::filesystem;
using gl::models::FilmPreset;
using namespace gl::fuzz::sync_vocabulary;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static gl::testing::TempHome home;
  const stdfs::path dir = home.app_data();
  stdfs::create_directories(dir / "presets");
  gl::fuzz::empty_folder(dir / "presets");
  const gl::storage::Storage store(dir);
  Bytes bytes{data, size};

  std::vector<FilmPreset> local;
  for (unsigned n = bytes.below(5); n > 0; --n) local.push_back(contents()[bytes.below(6)]);
  if (!local.empty()) GL_FUZZ_CHECK(store.save_all(local).ok(), "the local presets are stored");

  gl::sync::SyncState state;
  for (unsigned n = bytes.below(5); n > 0; --n) {
    const std::string& key = keys()[bytes.below(keys().size())];
    const unsigned version = 1 + bytes.below(3);
    const unsigned content = bytes.below(contents().size() + 2);
    std::string hash;  // none: a version that came without a payload
    if (content < contents().size()) {
      hash = gl::sync::hash_of(payload_of(contents()[content], false));
    } else if (content == contents().size()) {
      hash = std::string(64, 'f');  // a preset no longer here
    }
    state.docs[gl::sync::doc_path("films", key)] = gl::sync::DocState{version, hash};
  }

  std::vector<gl::sync::RemoteDoc> pulled;
  std::vector<bool> without_key;  // per pulled document: its content gives no key
  for (unsigned n = 1 + bytes.below(5); n > 0; --n) {
    gl::sync::RemoteDoc doc;
    doc.collection = "films";
    doc.doc_key = keys()[bytes.below(keys().size())];
    doc.version = 1 + bytes.below(4);
    const unsigned flags = bytes.next();
    doc.deleted = (flags & 1) != 0;
    const unsigned content = bytes.below(contents().size() + keyless().size());
    const FilmPreset& preset =
        content < contents().size() ? contents()[content] : keyless()[content - contents().size()];
    if ((flags & 6) != 6) doc.payload = payload_of(preset, (flags & 8) != 0);
    without_key.push_back(content >= contents().size() && !doc.deleted && doc.payload);
    pulled.push_back(std::move(doc));
  }
  const std::set<std::string> recorded_before = [&] {
    std::set<std::string> paths;
    for (const auto& [path, record] : state.docs) paths.insert(path);
    return paths;
  }();

  // As the run applies them: those whose version differs from the one recorded.
  std::vector<const gl::sync::RemoteDoc*> changed;
  for (const auto& doc : pulled) {
    auto recorded = state.docs.find(gl::sync::doc_path(doc.collection, doc.doc_key));
    if (recorded == state.docs.end() || recorded->second.version != doc.version) {
      changed.push_back(&doc);
    }
  }
  const auto applied = gl::sync::apply_documents(store, dir, changed, state.docs);
  GL_FUZZ_CHECK(applied.size() == changed.size(), "one outcome per document");
  std::map<std::string, bool> kept;  // path → whether its last document left a preset
  std::set<std::string> deleted;     // paths whose last document was a deletion
  std::set<std::string> left_alone;  // paths of documents without a key, never recorded before
  for (std::size_t i = 0; i < changed.size(); ++i) {
    const gl::sync::RemoteDoc& doc = *changed[i];
    const std::string path = gl::sync::doc_path(doc.collection, doc.doc_key);
    deleted.erase(path);
    kept[path] = false;
    if (!applied[i]) continue;
    const bool keyless_content = without_key[changed[i] - pulled.data()];
    GL_FUZZ_CHECK(applied[i]->skipped.has_value() == keyless_content,
                  "a document is skipped exactly when its content gives no key: " + path);
    if (applied[i]->skipped) {  // as the run does: left alone, unrecorded
      GL_FUZZ_CHECK(!applied[i]->changed && !applied[i]->preset_hash,
                    "nothing kept for a document without a key: " + path);
      if (!recorded_before.count(path)) left_alone.insert(path);
      continue;
    }
    state.docs[path] = gl::sync::record_of(doc, applied[i]);
    kept[path] = applied[i]->preset_hash.has_value();
    if (doc.deleted) deleted.insert(path);
  }
  std::set<std::string> pulled_presets;
  for (const auto& [path, has_preset] : kept) {
    if (has_preset) pulled_presets.insert(path);
  }

  auto gathered = gl::sync::collect_local(store, dir);
  GL_FUZZ_CHECK(gathered.ok(), gathered.ok() ? "" : gathered.error());
  for (const FilmPreset& stored : store.load<FilmPreset>()) {
    GL_FUZZ_CHECK(!gl::sync::film_key(stored).empty(),
                  "a film without a key stored: " + stored.name);
  }
  const auto sent = gl::sync::under_owning_paths(*gathered, state, pulled_presets);
  const gl::sync::Push push = gl::sync::plan_push(*gathered, state, pulled_presets);
  for (const std::string& path : pulled_presets) {
    GL_FUZZ_CHECK(push.deletions.count(path) == 0, "a deletion planned for " + path);
    const std::string& recorded = state.docs.at(path).hash;
    bool found = false;
    for (const auto& doc : sent) {
      if (gl::sync::doc_path(doc.collection, doc.doc_key) == path &&
          gl::sync::hash_of(doc.payload) == recorded) {
        found = true;
      }
    }
    GL_FUZZ_CHECK(found, "no preset here goes out under " + path + " as just recorded");
  }
  for (const std::string& path : deleted) {
    GL_FUZZ_CHECK(push.deletions.count(path) == 0, "a pulled deletion pushed back: " + path);
  }
  for (const std::string& path : left_alone) {
    GL_FUZZ_CHECK(push.deletions.count(path) == 0,
                  "a document without a key pushed as deleted: " + path);
  }
  return 0;
}
