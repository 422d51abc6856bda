// export_all_presets and import_presets over the plain-text preset backup.
#include "commands/presets/plain_text_backup.h"

#include <map>
#include <optional>

#include "commands/app.h"
#include "commands/backup/backup.h"
#include "core/files/fs.h"
#include "core/text/text.h"
#include "core/text/time.h"
#include "storage/storage.h"
#include "storage/text_lines.h"

namespace gl::presets {

namespace {
// Writes camera, film and lens presets as a plain-text backup and reads such text back. On export,
// plain_text_backup writes a title, one section per kind with blocks of "key: value" lines, and an
// end line. On import, read_plain_text_backup gathers lines until a closing line, and close_item
// turns them into a preset or an invalid entry with its reason. The labels tie both halves
// together: one changed in block_lines must change in read_item and missing_value too. The
// commands do the file work and hold the storage lock while they use the store.
constexpr const char* kTitleLine = "=== GRAINLEDGER PRESET BACKUP ===";
constexpr const char* kEndLine = "=== END OF BACKUP ===";
constexpr const char* kStampFormat = "%Y-%m-%d %H:%M:%S";
constexpr const char* kWriteFailedText = "Failed to write backup file: ";
constexpr const char* kOpenFailedText = "Failed to open file: ";
constexpr const char* kReadFailedText = "Failed to read line: ";
constexpr const char* kNoSectionText =
    "Not a plain-text preset backup: no \"=== CAMERA PRESETS ===\", \"=== FILM PRESETS ===\" or "
    "\"=== LENS PRESETS ===\" line";

using models::CameraPreset;
using models::FilmPreset;
using models::LensPreset;
using storage::PresetKind;
using storage::PresetTraits;

std::string stamp(time::Timestamp t) { return time::format_utc(t, kStampFormat); }

void line(std::string& out, std::string_view label, std::string_view value) {
  out.append(label).append(": ").append(value).push_back('\n');
}
void optional_line(std::string& out, std::string_view label,
                   const std::optional<std::string>& value) {
  // An absent value leaves no line. value_of treats a missing key and an empty value alike, so an
  // optional that holds "" comes back as absent.
  if (value) line(out, label, *value);
}
void end_block(std::string& out, time::Timestamp created) {
  // This line also ends the block for the reader (see closes_item), so it must come after all the
  // values. The stamp is in UTC and is not read back.
  line(out, "Created", stamp(created));
  out.push_back('\n');
}

// The lines of one block between its heading and its stamp.
void block_lines(std::string& out, const CameraPreset& p) {
  line(out, "Camera Manufacturer", p.manufacturer);
  line(out, "Camera Model", p.model);
  line(out, "Camera Serial", p.serial);
  optional_line(out, "Format", p.film_format);
}

void block_lines(std::string& out, const FilmPreset& p) {
  line(out, "Manufacturer", p.manufacturer);
  line(out, "Film Name", p.film_name);
  line(out, "ISO", p.iso);
  line(out, "Format", p.format);
}

void block_lines(std::string& out, const LensPreset& p) {
  line(out, "Lens Name", p.lens_name);
  optional_line(out, "Manufacturer", p.manufacturer);
  optional_line(out, "Model", p.model);
  line(out, "Focal Length (min)", p.focal_min);
  optional_line(out, "Focal Length (max)", p.focal_max);
  line(out, "Max Aperture", p.aperture_max);
  optional_line(out, "Min Aperture", p.aperture_min);
  optional_line(out, "Lens Serial", p.lens_serial);
}

// The kind's section line, a blank line, and one block per preset.
template <class T>
void section(std::string& out, const std::vector<T>& presets) {
  // Written even for an empty list, so a backup without presets still has the section lines the
  // import asks for.
  out.append(PresetTraits<T>::kSection).append("\n\n");
  for (const T& p : presets) {
    // The name is there for people: the import skips lines that begin with "---" and builds the
    // preset from the values below.
    out.append("--- ").append(PresetTraits<T>::kLabel).append(": ");
    out.append(p.name).append(" ---\n");
    block_lines(out, p);
    end_block(out, p.created);
  }
}

// The imported list of kind T.
template <class T, class Presets>
auto& list_of(Presets& presets) {
  return presets.*storage::pick<T>(&ImportedPresets::cameras, &ImportedPresets::films,
                                   &ImportedPresets::lenses);
}

// The last value given for each key of one item.
using Item = std::map<std::string, std::string, std::less<>>;

// The key's value when it was given and is not empty.
std::optional<std::string> value_of(const Item& item, std::string_view key) {
  auto found = item.find(key);
  if (found == item.end() || found->second.empty()) return std::nullopt;
  return found->second;
}

// A key of the item and its aliases share one slot, so the last line among them counts.
std::string slot_key(PresetKind kind, std::string_view key) {
  // In a lens item, "Focal Length: 50" followed by "Focal Length (min): 35" leaves 35 in the one
  // slot. An alias holds for its own kind only: "Film Format" in a film item stays a key that
  // read_item does not ask for.
  if (kind == PresetKind::kCamera && key == "Film Format") return "Format";
  if (kind == PresetKind::kLens && key == "Focal Length") return "Focal Length (min)";
  return std::string(key);
}

// The preset an item describes, its missing values as empty texts.
CameraPreset read_item(const Item& item, storage::KindTag<CameraPreset>) {
  // Runs before the item is judged, because an invalid entry also carries the preset as JSON;
  // hence empty texts here instead of a failure. The tag only selects the overload.
  return CameraPreset::create(value_of(item, "Camera Manufacturer").value_or(""),
                              value_of(item, "Camera Model").value_or(""),
                              value_of(item, "Camera Serial").value_or(""),
                              value_of(item, "Format"));
}

FilmPreset read_item(const Item& item, storage::KindTag<FilmPreset>) {
  return FilmPreset::create(value_of(item, "Manufacturer").value_or(""),
                            value_of(item, "Film Name").value_or(""),
                            value_of(item, "Film Stock Type"), value_of(item, "ISO").value_or(""),
                            value_of(item, "Format").value_or(""));
}

LensPreset read_item(const Item& item, storage::KindTag<LensPreset>) {
  return LensPreset::create(
      value_of(item, "Lens Name").value_or(""), value_of(item, "Manufacturer"),
      value_of(item, "Model"), value_of(item, "Focal Length (min)").value_or(""),
      value_of(item, "Focal Length (max)"), value_of(item, "Max Aperture").value_or(""),
      value_of(item, "Min Aperture"), value_of(item, "Lens Serial"), std::nullopt);
}

// The first required value the item lacks, with the backup import's text for it.
std::optional<std::string> missing_value(const Item& item, storage::KindTag<CameraPreset>) {
  // The tests go in order and the first gap found is the one reported. A missing serial or format
  // is no gap here.
  if (!value_of(item, "Camera Manufacturer")) return "Missing manufacturer";
  if (!value_of(item, "Camera Model")) return "Missing model";
  return std::nullopt;
}

std::optional<std::string> missing_value(const Item& item, storage::KindTag<FilmPreset>) {
  // ISO and format may be missing here; read_item then passes them as empty texts, and
  // backup::storable_refusal has the last word.
  if (!value_of(item, "Manufacturer")) return "Missing manufacturer";
  if (!value_of(item, "Film Name")) return "Missing film name";
  return std::nullopt;
}

std::optional<std::string> missing_value(const Item& item, storage::KindTag<LensPreset>) {
  if (!value_of(item, "Lens Name")) return "Missing lens name";
  if (!value_of(item, "Focal Length (min)")) return "Missing min focal length";
  if (!value_of(item, "Max Aperture")) return "Missing max aperture";
  return std::nullopt;
}

// Items before any section are dropped; every other item becomes a preset of the section's
// kind or an invalid entry with its reason, counted by its place among the kind's items.
void close_item(std::optional<PresetKind> section, std::vector<std::string_view>& pending,
                std::map<PresetKind, std::uint64_t>& items_seen, ImportedPresets& out) {
  // Closing lines often come in a row, such as "Created:" and the blank line after it; only the
  // first of them finds lines to close.
  if (pending.empty()) return;
  if (!section) {
    pending.clear();
    return;
  }
  Item item;
  for (std::string_view text : pending) {
    // Text that does not split into key and value is passed over, yet the block still counts as an
    // item, so stray lines alone give an invalid entry.
    if (auto kv = storage::split_key_value(text)) {
      item.insert_or_assign(slot_key(*section, kv->key), std::string(kv->value));
    }
  }
  pending.clear();
  // Counts from 0 and counts good items too: if the second of three films lacks its name, its
  // entry has index 1. The count goes on when a section of the same kind opens again.
  const std::uint64_t index = items_seen[*section]++;
  storage::visit_kind(*section, [&](auto kind) {
    using T = typename decltype(kind)::type;
    T preset = read_item(item, kind);
    // A number that is not one would stop the save of the
    // whole kind half-way: such an item is left out like an incomplete one, and said so.
    auto reason = missing_value(item, kind);
    if (!reason) reason = backup::storable_refusal(preset);
    if (reason) {
      out.invalid.push_back(
          {std::string(PresetTraits<T>::kText), index, json::to_value(preset), std::move(*reason)});
      return;
    }
    list_of<T>(out).push_back(std::move(preset));
  });
}

// A blank line inside a block splits it in two. "Created:" and "Plugin Version:" close as well,
// which keeps the two header lines of the backup from being taken as values. The caller must test
// for section and end lines first, since those also begin with "===".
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
template <class T>
Result<void> store_kind(const storage::Storage& store, const std::vector<T>& imported) {
  if (imported.empty()) return ok();
  // Nothing here compares old and new, so importing one backup twice hands its presets to save_all
  // again. The caller must hold the storage lock across load and save_all, or a preset saved in
  // between could be lost.
  std::vector<T> all = store.load<T>();
  all.insert(all.end(), imported.begin(), imported.end());
  return store.save_all(all);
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
  section(out, cameras);
  section(out, films);
  section(out, lenses);
  out.append(kEndLine).push_back('\n');
  return out;
}

Result<ImportedPresets> read_plain_text_backup(std::string_view text) {
  ImportedPresets out;
  std::optional<PresetKind> section;
  bool any_section = false;
  // Views into the text, so the caller's bytes must stay alive during the call; close_item copies
  // the values out.
  std::vector<std::string_view> pending;
  std::map<PresetKind, std::uint64_t> items_seen;
  for (std::size_t number = 1; !text.empty(); ++number) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    // Checked line by line, so the error can name the line; what follows the end line is not
    // looked at.
    if (!text::is_valid_utf8(line)) {
      return fail(kReadFailedText + std::string(text::kNotUtf8Text) + " (line " +
                  std::to_string(number) + ")");
    }
    std::optional<PresetKind> opened;
    storage::for_each_kind([&](auto kind) {
      using Traits = typename decltype(kind)::Traits;
      if (line.starts_with(Traits::kSection)) opened = Traits::kKind;
    });
    if (opened) {
      // Stays in force until another section line; other lines that begin with "===" close an item
      // but not the section.
      section = opened;
      any_section = true;
    } else if (line.starts_with(kEndLine)) {
      break;
    } else if (closes_item(line)) {
      close_item(section, pending, items_seen, out);
    } else if (!line.starts_with("---")) {
      pending.push_back(line);
    }
  }
  // Any other text would import nothing and say nothing.
  if (!any_section) return fail(kNoSectionText);
  return out;
}

void register_plain_text_commands(CommandTable& table) {
  table.add("export_all_presets", Mode::kSync, kStorage, std::make_tuple(path_arg("path")),
            [](App& app, std::string path) -> Result<void> {
              // One lock spans the three loads, so the backup shows a single state of the store.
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
  table.add("import_presets", Mode::kAsync, kStorage, std::make_tuple(path_arg("path")),
            [](App& app, std::string path) -> Result<PresetImportSummary> {
              // The file is read and parsed before the lock is taken, so an unreadable file or one
              // without sections changes nothing, and the lock is not held during the parsing.
              auto bytes = read_backup_file(path);
              if (!bytes) return bytes.failure();
              auto imported = read_plain_text_backup(*bytes);
              if (!imported) return imported.failure();
              auto guard = app.storage().lock();
              if (!guard) return guard.failure();
              const storage::Storage& store = **guard;
              const ImportedPresets& found = *imported;
              Result<void> saved = ok();
              storage::for_each_kind([&](auto kind) {
                using T = typename decltype(kind)::type;
                // After a failure this test skips the remaining kinds; kinds saved before it stay
                // saved, and the command still returns the error.
                if (saved) saved = store_kind(store, list_of<T>(found));
              });
              if (!saved) return saved.failure();
              return PresetImportSummary{found.cameras.size(), found.films.size(),
                                         found.lenses.size(), found.invalid};
            });
}

}  // namespace gl::presets
