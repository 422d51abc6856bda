// Fuzz target for a pulled batch applied to a preset store, as a sync run applies it, and the
// push the run then plans. The input's bytes choose, from small vocabularies, the film presets
// stored here, the records of the sync state, and the pulled documents (key, version, deleted
// or not, a payload or none, in this program's form or another service's); the vocabularies
// share keys and contents on purpose: three presets of one film and ISO under one key, another
// client's key and an older key form for it, and a name whose trailing blanks the file trims.
// The batch is applied (apply_documents), its records kept as the run keeps them, the local
// documents gathered and the push planned. Invariants, for every document path whose last
// document in the batch was read as a preset (applied, or found here already): a local document
// goes out under that path holding the content just recorded for it (one preset per document, and
// none sent back as a change the user never made), and no deletion is planned for it.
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
#include "core/json.h"
#include "fuzz/fuzz_support.h"
#include "models/film.h"
#include "storage/storage.h"
#include "support/temp_home.h"

namespace {

namespace stdfs = std::filesystem;
using gl::models::FilmPreset;

FilmPreset film(const char* manufacturer, const char* film_name, const char* iso,
                const char* format, const char* name) {
  FilmPreset preset = FilmPreset::create(manufacturer, film_name, std::nullopt, iso, format);
  preset.name = name;
  return preset;
}

const std::vector<FilmPreset>& contents() {
  static const std::vector<FilmPreset> all = {
      film("Kodak", "Portra 400", "400", "35mm", "Kodak Portra 400"),
      film("Kodak", "Portra 400", "400", "35mm", "Kodak Portra 400 pushed to 800"),
      film("Kodak", "Portra 400", "400", "35mm", "Portra  "),
      film("Kodak", "Portra 400", "800", "35mm", "Kodak Portra 400"),
      film("Ilford", "HP5 Plus", "400", "120", "HP5"),
      film("Ilford", "HP5 Plus", "400", "120", "HP5 at 1600"),
  };
  return all;
}

const std::vector<std::string>& keys() {
  static const std::vector<std::string> all = {
      "kodak|portra 400|400|35mm", "kodak|portra 400", "kodak|portra 400|800|35mm",
      "ilford|hp5 plus|400|120",   "film-1",           "film-2",
  };
  return all;
}

// The payload of a content: this program's form, or another service's that leaves out the
// members it holds no value for.
std::string payload_of(const FilmPreset& preset, bool other_form) {
  gl::json::Value value = gl::sync::strip_local_fields(gl::json::to_value(preset));
  if (other_form) {
    value.erase("film_stock_type");
    value.erase("icon");
  }
  return gl::sync::payload_text(value);
}

// The input's bytes one at a time, 0 once they run out.
struct Bytes {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t at = 0;
  unsigned next() { return at < size ? data[at++] : 0; }
  unsigned below(std::size_t bound) { return next() % bound; }
};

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
  for (unsigned n = 1 + bytes.below(5); n > 0; --n) {
    gl::sync::RemoteDoc doc;
    doc.collection = "films";
    doc.doc_key = keys()[bytes.below(keys().size())];
    doc.version = 1 + bytes.below(4);
    const unsigned flags = bytes.next();
    doc.deleted = (flags & 1) != 0;
    const FilmPreset& content = contents()[bytes.below(contents().size())];
    if ((flags & 6) != 6) doc.payload = payload_of(content, (flags & 8) != 0);
    pulled.push_back(std::move(doc));
  }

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
  for (std::size_t i = 0; i < changed.size(); ++i) {
    const gl::sync::RemoteDoc& doc = *changed[i];
    const std::string path = gl::sync::doc_path(doc.collection, doc.doc_key);
    if (!applied[i]) {
      kept[path] = false;
      continue;
    }
    state.docs[path] = gl::sync::record_of(doc, applied[i]);
    kept[path] = applied[i]->preset_hash.has_value();
  }
  std::set<std::string> pulled_presets;
  for (const auto& [path, has_preset] : kept) {
    if (has_preset) pulled_presets.insert(path);
  }

  auto gathered = gl::sync::collect_local(store, dir);
  GL_FUZZ_CHECK(gathered.ok(), gathered.ok() ? "" : gathered.error());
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
  return 0;
}
