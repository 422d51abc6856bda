// export_all_presets and import_presets over the plain-text preset backup.
#include "commands/presets/plain_text_backup.h"

#include <map>
#include <optional>

#include "commands/app.h"
#include "core/fs.h"
#include "core/text.h"
#include "core/time.h"
#include "storage/storage.h"
#include "storage/text_lines.h"

namespace gl::presets {

namespace {
constexpr const char* kTitleLine = "=== GRAINLEDGER PRESET BACKUP ===";
constexpr const char* kCameraSection = "=== CAMERA PRESETS ===";
constexpr const char* kFilmSection = "=== FILM PRESETS ===";
constexpr const char* kLensSection = "=== LENS PRESETS ===";
constexpr const char* kEndLine = "=== END OF BACKUP ===";
constexpr const char* kStampFormat = "%Y-%m-%d %H:%M:%S";
constexpr const char* kWriteFailedText = "Failed to write backup file: ";
constexpr const char* kOpenFailedText = "Failed to open file: ";
constexpr const char* kReadFailedText = "Failed to read line: ";

using models::CameraPreset;
using models::FilmPreset;
using models::LensPreset;

std::string stamp(time::Timestamp t) { return time::format_utc(t, kStampFormat); }

void line(std::string& out, std::string_view label, std::string_view value) {
  out.append(label).append(": ").append(value).push_back('\n');
}
void optional_line(std::string& out, std::string_view label,
                   const std::optional<std::string>& value) {
  if (value) line(out, label, *value);
}
void end_block(std::string& out, time::Timestamp created) {
  line(out, "Created", stamp(created));
  out.push_back('\n');
}

void camera_block(std::string& out, const CameraPreset& p) {
  out.append("--- Camera: ").append(p.name).append(" ---\n");
  line(out, "Camera Manufacturer", p.manufacturer);
  line(out, "Camera Model", p.model);
  line(out, "Camera Serial", p.serial);
  optional_line(out, "Format", p.film_format);
  end_block(out, p.created);
}

void film_block(std::string& out, const FilmPreset& p) {
  out.append("--- Film: ").append(p.name).append(" ---\n");
  line(out, "Manufacturer", p.manufacturer);
  line(out, "Film Name", p.film_name);
  line(out, "ISO", p.iso);
  line(out, "Format", p.format);
  end_block(out, p.created);
}

void lens_block(std::string& out, const LensPreset& p) {
  out.append("--- Lens: ").append(p.name).append(" ---\n");
  line(out, "Lens Name", p.lens_name);
  optional_line(out, "Manufacturer", p.manufacturer);
  optional_line(out, "Model", p.model);
  line(out, "Focal Length (min)", p.focal_min);
  optional_line(out, "Focal Length (max)", p.focal_max);
  line(out, "Max Aperture", p.aperture_max);
  optional_line(out, "Min Aperture", p.aperture_min);
  optional_line(out, "Lens Serial", p.lens_serial);
  end_block(out, p.created);
}

enum class Section { kNone, kCameras, kFilms, kLenses };

// The last value given for each key of one item.
using Item = std::map<std::string, std::string, std::less<>>;

// The key's value when it was given and is not empty.
std::optional<std::string> value_of(const Item& item, std::string_view key) {
  auto found = item.find(key);
  if (found == item.end() || found->second.empty()) return std::nullopt;
  return found->second;
}

// A key of the item and its aliases share one slot, so the last line among them counts.
std::string slot_key(Section section, std::string_view key) {
  if (section == Section::kCameras && key == "Film Format") return "Format";
  if (section == Section::kLenses && key == "Focal Length") return "Focal Length (min)";
  return std::string(key);
}

void close_item(Section section, std::vector<std::string_view>& pending, ImportedPresets& out) {
  if (pending.empty()) return;
  Item item;
  for (std::string_view text : pending) {
    if (auto kv = storage::split_key_value(text)) {
      item.insert_or_assign(slot_key(section, kv->key), std::string(kv->value));
    }
  }
  pending.clear();
  auto text_or_empty = [&](const char* key) { return value_of(item, key).value_or(""); };
  switch (section) {
    case Section::kNone:
      return;
    case Section::kCameras: {
      auto manufacturer = value_of(item, "Camera Manufacturer");
      auto model = value_of(item, "Camera Model");
      if (!manufacturer || !model) return;
      out.cameras.push_back(CameraPreset::create(
          *manufacturer, *model, text_or_empty("Camera Serial"), value_of(item, "Format")));
      return;
    }
    case Section::kFilms: {
      auto manufacturer = value_of(item, "Manufacturer");
      auto film_name = value_of(item, "Film Name");
      if (!manufacturer || !film_name) return;
      out.films.push_back(FilmPreset::create(*manufacturer, *film_name,
                                             value_of(item, "Film Stock Type"),
                                             text_or_empty("ISO"), text_or_empty("Format")));
      return;
    }
    case Section::kLenses: {
      auto lens_name = value_of(item, "Lens Name");
      auto focal_min = value_of(item, "Focal Length (min)");
      auto aperture_max = value_of(item, "Max Aperture");
      if (!lens_name || !focal_min || !aperture_max) return;
      out.lenses.push_back(LensPreset::create(
          *lens_name, value_of(item, "Manufacturer"), value_of(item, "Model"), *focal_min,
          value_of(item, "Focal Length (max)"), *aperture_max, value_of(item, "Min Aperture"),
          value_of(item, "Lens Serial"), std::nullopt));
      return;
    }
  }
}

bool closes_item(std::string_view line) {
  return text::trim_white_space(line).empty() || line.starts_with("===") ||
         line.starts_with("Created:") || line.starts_with("Plugin Version:");
}

// Reads the file whole, telling a failed open from a failed read.
Result<std::string> read_backup_file(const std::string& path) {
  auto bytes = fs::read_file(path);
  if (bytes) return std::move(bytes).value();
  const bool opened = bytes.failure().step != fs::FileStep::kOpen;
  return fail((opened ? kReadFailedText : kOpenFailedText) + bytes.error());
}

// Stored presets of the kind first, then the new ones: every file is written again.
template <class T, class Load, class Save>
Result<void> store_kind(const std::vector<T>& imported, Load load, Save save) {
  if (imported.empty()) return ok();
  std::vector<T> all = load();
  all.insert(all.end(), imported.begin(), imported.end());
  return save(all);
}

}  // namespace

std::string plain_text_backup(const std::vector<CameraPreset>& cameras,
                              const std::vector<FilmPreset>& films,
                              const std::vector<LensPreset>& lenses, time::Timestamp created) {
  std::string out;
  out.append(kTitleLine).push_back('\n');
  line(out, "Created", stamp(created));
  line(out, "Plugin Version", kAppVersion);
  out.push_back('\n');
  out.append(kCameraSection).append("\n\n");
  for (const auto& camera : cameras) camera_block(out, camera);
  out.append(kFilmSection).append("\n\n");
  for (const auto& film : films) film_block(out, film);
  out.append(kLensSection).append("\n\n");
  for (const auto& lens : lenses) lens_block(out, lens);
  out.append(kEndLine).push_back('\n');
  return out;
}

Result<ImportedPresets> read_plain_text_backup(std::string_view text) {
  ImportedPresets out;
  Section section = Section::kNone;
  std::vector<std::string_view> pending;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (!text::is_valid_utf8(line)) return fail(kReadFailedText + std::string(text::kNotUtf8Text));
    if (line.starts_with(kCameraSection)) {
      section = Section::kCameras;
    } else if (line.starts_with(kFilmSection)) {
      section = Section::kFilms;
    } else if (line.starts_with(kLensSection)) {
      section = Section::kLenses;
    } else if (line.starts_with(kEndLine)) {
      break;
    } else if (closes_item(line)) {
      close_item(section, pending, out);
    } else if (!line.starts_with("---")) {
      pending.push_back(line);
    }
  }
  return out;
}

void register_plain_text_commands(CommandTable& table) {
  table.add("export_all_presets", Mode::kSync, kStorage, std::make_tuple(path_arg("path")),
            [](App& app, std::string path) -> Result<void> {
              auto guard = app.storage().lock();
              if (!guard) return guard.failure();
              const storage::Storage& store = **guard;
              const std::string text = plain_text_backup(
                  store.load<models::CameraPreset>(), store.load<models::FilmPreset>(),
                  store.load<models::LensPreset>(), time::now());
              if (auto written = fs::replace_file(path, text); !written) {
                return fail(kWriteFailedText + written.error());
              }
              return ok();
            });
  table.add(
      "import_presets", Mode::kSync, kStorage, std::make_tuple(path_arg("path")),
      [](App& app, std::string path) -> Result<PresetImportSummary> {
        auto bytes = read_backup_file(path);
        if (!bytes) return bytes.failure();
        auto imported = read_plain_text_backup(*bytes);
        if (!imported) return imported.failure();
        auto guard = app.storage().lock();
        if (!guard) return guard.failure();
        const storage::Storage& store = **guard;
        const ImportedPresets& found = *imported;
        if (auto saved = store_kind(
                found.cameras, [&] { return store.load<models::CameraPreset>(); },
                [&](const auto& all) { return store.save_all<models::CameraPreset>(all); });
            !saved) {
          return saved.failure();
        }
        if (auto saved = store_kind(
                found.films, [&] { return store.load<models::FilmPreset>(); },
                [&](const auto& all) { return store.save_all<models::FilmPreset>(all); });
            !saved) {
          return saved.failure();
        }
        if (auto saved = store_kind(
                found.lenses, [&] { return store.load<models::LensPreset>(); },
                [&](const auto& all) { return store.save_all<models::LensPreset>(all); });
            !saved) {
          return saved.failure();
        }
        return PresetImportSummary{found.cameras.size(), found.films.size(), found.lenses.size()};
      });
}

}  // namespace gl::presets
