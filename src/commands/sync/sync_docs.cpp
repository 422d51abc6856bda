// Document keys, payloads and hashes, and gathering the local documents.
#include "commands/sync/sync_docs.h"

#include <sys/stat.h>
#include <unistd.h>

#include "core/files/fs.h"
#include "core/json/json_record.h"
#include "core/sha256.h"
#include "core/text/text.h"
#include "core/text/time.h"
#include "platform/debug_logger.h"
#include "storage/preset_io.h"
#include "storage/preset_kind.h"
#include "storage/preset_text.h"

namespace gl::sync {
namespace {

namespace stdfs = std::filesystem;

// Left out of the payload and therefore of its hash, so two devices holding one preset under
// different ids or times get equal hashes, and a change to "modified" alone is not pushed.
constexpr const char* kLocalMembers[] = {"id", "created", "modified", "focal_length_35mm"};
constexpr const char* kContent = "content";
constexpr const char* kLogPrefix = "[Sync] ";

// The stored presets of every kind, each file read once, in the folder's listing order. Every
// preset file must be readable before any document is taken as gone: a listing or a read that
// fails is an error here, where the store would quietly leave the file out.
struct Stored {
  std::vector<models::CameraPreset> cameras;
  std::vector<models::FilmPreset> films;
  std::vector<models::LensPreset> lenses;
};

Result<Stored> read_stored(const storage::Storage& store) {
  const stdfs::path folder = store.presets_dir();
  auto names = storage::list_folder(folder);
  if (!names) return fail("Failed to list the presets folder: " + names.error());
  Stored stored;
  for (const std::string& raw_name : *names) {
    if (!raw_name.ends_with(storage::kPresetSuffix)) continue;
    const std::optional<storage::PresetKind> kind = storage::kind_of_file_name(raw_name);
    // A name with the suffix but of no known kind is passed over before it is read, so it cannot
    // fail the run.
    if (!kind) continue;
    const stdfs::path path = folder / raw_name;
    auto text = text::read_text_file(path);
    if (!text) {
      // A folder named like a preset file is no preset; asked only when the read fails.
      struct stat info {};
      // A file that vanished after the listing makes stat fail as well, so it still ends in the
      // error below and is not passed over.
      if (::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) continue;
      return fail("Failed to read " + raw_name + ": " + text.error());
    }
    // The path above keeps the raw bytes, since a lossy name might no longer find the file; the
    // converted name goes only to the preset reader.
    const std::string name = text::to_utf8_lossy(raw_name);
    // Turns the run-time kind into a type: the lambda returns at once for a tag of another kind,
    // so the text is parsed as one type and joins one list.
    storage::for_each_kind([&](auto tag) {
      using T = typename decltype(tag)::type;
      if (*kind != storage::PresetTraits<T>::kKind) return;
      auto* list = storage::pick<T>(&stored.cameras, &stored.films, &stored.lenses);
      list->push_back(storage::read_preset_file<T>(path, name, *text));
    });
  }
  return stored;
}

// Unlike a preset, an unreadable file here is no error: plan_push sends no deletions for "config/"
// and "usage/" paths, so a missing document does no harm.
std::optional<std::string> file_document(const stdfs::path& path) {
  auto text = text::read_text_file(path);
  if (!text) return std::nullopt;
  if (text::trim_white_space(*text).empty()) return std::nullopt;
  // The text is wrapped untrimmed, so white space at its ends counts in the hash.
  return wrap_file(*text);
}

}  // namespace

std::string doc_path(std::string_view collection, std::string_view doc_key) {
  return std::string(collection) + "/" + std::string(doc_key);
}

// "  Kodak   GOLD " gives "kodak gold", so spellings that differ only in case or spacing share one
// document key.
std::string norm(std::string_view text) {
  const auto words = text::split_white_space(text::lower_case(text::trim_white_space(text)));
  std::string out;
  for (const auto& word : words) {
    if (!out.empty()) out += ' ';
    out += word;
  }
  return out;
}

std::string camera_key(const models::CameraPreset& preset) {
  const std::string m = norm(preset.manufacturer);
  const std::string d = norm(preset.model);
  // A serial number alone makes no key. An empty one keeps its separator: "Nikon", "F3" and no
  // serial give "nikon|f3|".
  if (m.empty() && d.empty()) return {};
  return m + "|" + d + "|" + norm(preset.serial);
}

std::string film_key(const models::FilmPreset& preset) {
  const std::string m = norm(preset.manufacturer);
  const std::string f = norm(preset.film_name);
  // ISO and format alone make no key, as they would not tell one film from another.
  if (m.empty() && f.empty()) return {};
  return m + "|" + f + "|" + norm(preset.iso) + "|" + norm(preset.format);
}

std::string lens_key(const models::LensPreset& preset) {
  std::string base = preset.lens_name;
  if (text::trim_white_space(base).empty()) {
    // With both maker and model absent this is a single space, which norm reduces to the empty
    // text, so the test for a missing key still works.
    base = preset.manufacturer.value_or("") + " " + preset.model.value_or("");
  }
  const std::string b = norm(base);
  const std::string lo = norm(preset.focal_min);
  const std::string hi = norm(preset.focal_max.value_or(""));
  if (b.empty() && lo.empty()) return {};
  // A fixed focal length gives one key whether its maximum is absent or repeats the minimum: "50"
  // with "50" or with none gives "50||", while "35" with "70" gives "35|70|".
  const std::string third = hi != lo ? hi : std::string();
  return b + "|" + lo + "|" + third + "|" + norm(preset.aperture_max);
}

json::Value strip_local_fields(json::Value value) {
  if (value.is_object()) {
    for (const char* member : kLocalMembers) value.erase(member);
  }
  return value;
}

std::string payload_text(const json::Value& value) { return json::write_compact(value); }

// The text goes in as a string and is not parsed, so unwrap_file returns it with its own layout
// even when it is JSON itself.
std::string wrap_file(std::string_view text) {
  json::Value wrapped = json::Value::object();
  wrapped[kContent] = std::string(text);
  return payload_text(wrapped);
}

std::optional<std::string> unwrap_file(std::string_view payload) {
  auto value = json::parse(payload);
  if (!value || !value->is_object()) return std::nullopt;
  auto content = value->find(kContent);
  if (content == value->end() || !content->is_string()) return std::nullopt;
  return content->get<std::string>();
}

std::string hash_of(std::string_view payload) { return sha256::hex_of(payload); }

// Each preset gets the key its own content gives; placed, in the push, may replace it with that of
// the recorded document the preset belongs to.
Result<std::vector<LocalDoc>> collect_local(const storage::Storage& store,
                                            const stdfs::path& app_data_dir) {
  auto stored = read_stored(store);
  if (!stored) return stored.failure();
  std::vector<LocalDoc> docs;
  storage::for_each_kind([&](auto kind) {
    using T = typename decltype(kind)::type;
    const std::string collection(storage::PresetTraits<T>::kPlural);
    for (const T& preset : *storage::pick<T>(&stored->cameras, &stored->films, &stored->lenses)) {
      std::string key = preset_key(preset);
      if (key.empty()) continue;
      // Presets that share a key are all kept, since plan_push chooses between them and reports
      // those left out.
      docs.push_back(
          {collection, std::move(key), preset_payload(preset), preset.name, preset.modified});
    }
  });
  if (auto config = file_document(app_data_dir / storage::kCustomConfigFileName)) {
    docs.push_back({kConfig, kConfigKey, std::move(*config), {}, {}});
  }
  if (auto usage = file_document(app_data_dir / kUsageFileName)) {
    docs.push_back({kUsage, kUsageKey, std::move(*usage), {}, {}});
  }
  return docs;
}

std::map<std::string, std::string> local_hashes(const std::vector<LocalDoc>& docs) {
  std::map<std::string, std::string> hashes;
  for (const auto& doc : docs) hashes[doc_path(doc.collection, doc.doc_key)] = hash_of(doc.payload);
  return hashes;
}

Result<json::Value> hydrate(std::string_view payload) {
  return hydrate(payload, time::format_rfc3339(time::now(), time::Zone::kOffset));
}

Result<json::Value> hydrate(std::string_view payload, const std::string& now) {
  auto value = json::parse(payload);
  if (!value) return fail("bad document: " + value.error());
  // A payload that is valid JSON but no object passes unchanged, so success does not promise an
  // object to the caller.
  if (!value->is_object()) return std::move(value).value();
  json::Value object = std::move(value).value();
  // strip_local_fields removed these three before sending, so they are normally absent here.
  // "focal_length_35mm" is removed too but not put back.
  if (!object.contains("id")) object["id"] = "";
  if (!object.contains("created")) object["created"] = now;
  if (!object.contains("modified")) object["modified"] = now;
  return object;
}

void delete_file(const stdfs::path& path) {
  const std::string& text = path.native();
  if (text.size() <= 3 || !text.ends_with(".txt")) return;
  struct stat info {};
  // stat follows links while unlink does not: for a link to a regular file, the link goes and its
  // target stays.
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return;
  ::unlink(path.c_str());
}

void log(const App& app, std::string_view message) {
  app.log(debug::LogLevel::kInfo, std::string(kLogPrefix) + std::string(message));
}

}  // namespace gl::sync
