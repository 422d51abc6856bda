// Sync documents: their keys, payload texts and hashes, the gathering of this installation's
// documents, and the small steps that turn a received payload back into local data.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/app.h"
#include "core/json/json.h"
#include "core/result.h"
#include "core/text/time.h"
#include "models/camera.h"
#include "models/film.h"
#include "models/lens.h"
#include "storage/storage.h"

namespace gl::sync {

inline constexpr const char* kConfig = "config";
inline constexpr const char* kUsage = "usage";
inline constexpr const char* kConfigKey = "custom_config";
inline constexpr const char* kUsageKey = "usage";
inline constexpr const char* kUsageFileName = "usage.json";

/// One document of this installation; a preset's carries its name and modification time too,
/// by which the push tells two presets of one key apart.
struct LocalDoc {
  std::string collection;
  std::string doc_key;
  std::string payload;
  std::string name;
  time::Timestamp modified{};
};

/// collection + "/" + key.
std::string doc_path(std::string_view collection, std::string_view doc_key);

/// Trimmed, fully lower-cased, inner white-space runs made one space (Unicode white space).
std::string norm(std::string_view text);

/// The document keys; empty when the preset has none (and is then never synchronised).
std::string camera_key(const models::CameraPreset& preset);
std::string film_key(const models::FilmPreset& preset);
std::string lens_key(const models::LensPreset& preset);

/// The document key of a preset of any kind; its collection is the kind's plural.
template <class T>
std::string preset_key(const T& preset) {
  return storage::pick<T>(camera_key, film_key, lens_key)(preset);
}

/// The value without the members "id", "created", "modified" and "focal_length_35mm".
json::Value strip_local_fields(json::Value value);

/// The canonical payload text of a value: compact, keys in byte order, minimal escapes.
std::string payload_text(const json::Value& value);

/// The stripped preset record's payload text.
template <class T>
std::string preset_payload(const T& preset) {
  return payload_text(strip_local_fields(json::to_value(preset)));
}

/// {"content": text} as a payload text; the member "content" of such a payload, or none.
std::string wrap_file(std::string_view text);
std::optional<std::string> unwrap_file(std::string_view payload);

/// SHA-256 of the payload's bytes as 64 lower-case hexadecimal digits.
std::string hash_of(std::string_view payload);

/// Cameras, films and lenses (in the store's listing order, each file read once, keyless
/// presets left out), then "custom_config.json" and "usage.json" when readable and not blank.
/// The caller holds the store's mutex. Errors: a presets folder that cannot be listed ("Failed to
/// list the presets folder: {}") or a preset file that cannot be read as UTF-8 ("Failed to read {}:
/// {}"), so that a failure to see the presets is never taken for their deletion.
Result<std::vector<LocalDoc>> collect_local(const storage::Storage& store,
                                            const std::filesystem::path& app_data_dir);

/// Document path → payload hash; a later document with the same path wins.
std::map<std::string, std::string> local_hashes(const std::vector<LocalDoc>& docs);

/// A received preset payload as a value, with "id" ("" when absent), "created" and
/// "modified" (now, when absent) added to an object. Error: "bad document: {}".
Result<json::Value> hydrate(std::string_view payload);
/// The same with `now` already written as RFC 3339 text: one time for a whole batch.
Result<json::Value> hydrate(std::string_view payload, const std::string& now);

/// Removes the file only when the path is longer than three bytes, ends in ".txt" and names
/// an existing file; never reports anything.
void delete_file(const std::filesystem::path& path);

/// Writes "[Sync] {message}" at level INFO to the debug log; dropped silently when the logger
/// cannot be had or logging is off.
void log(const App& app, std::string_view message);

}  // namespace gl::sync
