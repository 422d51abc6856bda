// The backup commands: export to an archive, preview its conflicts, import with decisions.
#include "commands/backup/backup.h"

#include <sys/stat.h>

#include <optional>
#include <unordered_map>

#include "commands/backup/preset_checks.h"
#include "core/files/fs.h"
#include "core/text/text.h"
#include "models/uuid.h"
#include "storage/storage.h"

namespace gl::backup {

namespace {
// Moves presets and the custom configuration between the store and a backup archive. Export loads
// the selected lists under the store's mutex, builds the archive in memory and writes it in one
// replacement. Preview and import first parse the archive without that mutex, then compare its
// presets with the stored ones by conflict key. Both pass each preset through invalid_reason()
// before they ask for its key, and both number presets by their place in the archive's list, which
// ties a decision made on a preview to the import that follows.
constexpr const char* kNoSectionText = "Select at least one section to back up";
constexpr const char* kCreateDirText = "Failed to create backup directory: ";
constexpr const char* kCreateFileText = "Failed to create backup file: ";
constexpr const char* kReadConfigText = "Failed to read custom config: ";
constexpr const char* kWriteConfigText = "Failed to write config to backup: ";
constexpr const char* kWriteManifestText = "Failed to write manifest to backup: ";
constexpr const char* kFinalizeText = "Failed to finalize backup: ";
constexpr const char* kCreateConfigDirText = "Failed to create config directory: ";
constexpr const char* kRestoreConfigText = "Failed to restore custom config: ";
constexpr const char* kReplace = "replace";
constexpr const char* kAdd = "add";

using storage::Storage;

// ---- keys and validation -------------------------------------------------------------------

// Keys compare by the full Unicode lower-case mapping, so that a word written in capitals
// meets its lower-case spelling: "ΟΔΟΣ" ends in a final sigma as "οδος" does, and "İ" becomes
// "i" with its combining dot.
std::string part(std::string_view text) { return text::lower_case(text::trim_white_space(text)); }

bool blank(std::string_view text) { return text::trim_white_space(text).empty(); }

// Empty parts keep their separator, so a value stays in its own position: "a", "" and "b" give
// "a||b". The optional is always filled here; its type matches what conflict_key() returns.
std::optional<std::string> join(std::initializer_list<std::string> parts) {
  std::string out;
  bool first = true;
  for (const std::string& p : parts) {
    if (!first) out.push_back('|');
    out += p;
    first = false;
  }
  return out;
}

}  // namespace

// The blank test trims as part() does, so neither part of a returned key is empty. " Canon " with
// "AE-1" gives "canon|ae-1".
std::optional<std::string> conflict_key(const models::CameraPreset& p) {
  if (blank(p.manufacturer) || blank(p.model)) return std::nullopt;
  return join({part(p.manufacturer), part(p.model)});
}

std::optional<std::string> conflict_key(const models::FilmPreset& p) {
  if (blank(p.manufacturer) || blank(p.film_name) || blank(p.format) || blank(p.iso)) {
    return std::nullopt;
  }
  return join({part(p.manufacturer), part(p.film_name), part(p.format), part(p.iso)});
}

// A lens has two forms of key. With both manufacturer and model it has five parts and leaves out
// the lens name; otherwise it has four and starts with the name. The same lens described in the
// two ways therefore does not conflict with itself.
std::optional<std::string> conflict_key(const models::LensPreset& p) {
  if (blank(p.lens_name)) return std::nullopt;
  // A missing maximum focal length becomes an empty part, so a fixed 50 mm lens ends in "50||1.8"
  // and differs from a zoom that starts at 50.
  const std::string focal_max = p.focal_max ? part(*p.focal_max) : std::string();
  if (p.manufacturer && p.model && !blank(*p.manufacturer) && !blank(*p.model)) {
    return join({part(*p.manufacturer), part(*p.model), part(p.focal_min), focal_max,
                 part(p.aperture_max)});
  }
  return join({part(p.lens_name), part(p.focal_min), focal_max, part(p.aperture_max)});
}

// The checks run in order and the first that fails is the answer. The blank tests here must cover
// those of conflict_key() for the same type, because preview and import dereference the key of a
// preset that passed.
std::optional<std::string> invalid_reason(const models::CameraPreset& p) {
  if (blank(p.manufacturer)) return "Missing manufacturer";
  if (blank(p.model)) return "Missing model";
  return storable_refusal(p);
}

std::optional<std::string> invalid_reason(const models::FilmPreset& p) {
  if (blank(p.manufacturer)) return "Missing manufacturer";
  if (blank(p.film_name)) return "Missing film name";
  if (blank(p.format)) return "Missing format";
  if (blank(p.iso)) return "Missing ISO";
  return storable_refusal(p);
}

// Stricter than the lens key, which accepts a blank minimum focal length or aperture; a stored
// lens can thus have a key although the same lens would be refused on import.
std::optional<std::string> invalid_reason(const models::LensPreset& p) {
  if (blank(p.lens_name)) return "Missing lens name";
  if (blank(p.focal_min)) return "Missing min focal length";
  if (blank(p.aperture_max)) return "Missing max aperture";
  return storable_refusal(p);
}

namespace {

// ---- per-kind plumbing ---------------------------------------------------------------------

// The summary's counts of kind T.
template <class T>
struct Tally {
  using S = BackupImportSummary;
  static constexpr auto kAdded =
      storage::pick<T>(&S::cameras_added, &S::films_added, &S::lenses_added);
  static constexpr auto kReplaced =
      storage::pick<T>(&S::cameras_replaced, &S::films_replaced, &S::lenses_replaced);
  static constexpr auto kSkipped =
      storage::pick<T>(&S::cameras_skipped, &S::films_skipped, &S::lenses_skipped);
};

// This text goes into the answers as the kind and into the decision keys, so a decision has to
// repeat it exactly.
template <class T>
std::string kind_name() {
  return std::string(storage::PresetTraits<T>::kText);
}

// Key -> position in `presets`; the first preset with a key wins.
template <class T>
std::unordered_map<std::string, std::size_t> key_table(const std::vector<T>& presets) {
  // Positions are stored, not pointers, since import_kind() appends to the vector the table
  // describes and growth may move its elements.
  std::unordered_map<std::string, std::size_t> table;
  for (std::size_t i = 0; i < presets.size(); ++i) {
    // emplace() leaves an existing key alone, which is what makes the first preset win. A preset
    // without a key is left out and can never be the target of a conflict.
    if (auto key = conflict_key(presets[i])) table.emplace(std::move(*key), i);
  }
  return table;
}

template <class T>
void preview_kind(const Storage& store, const std::vector<T>& incoming, BackupPreview& preview) {
  const std::vector<T> stored = store.load<T>();
  const auto table = key_table(stored);
  for (std::size_t i = 0; i < incoming.size(); ++i) {
    // Validity comes first: a refused preset is listed as invalid and not as a conflict as well.
    if (auto reason = invalid_reason(incoming[i])) {
      preview.invalid.push_back({kind_name<T>(), i, json::to_value(incoming[i]), *reason});
      continue;
    }
    // No key means a plain addition, about which there is nothing to ask the user.
    auto found = table.find(*conflict_key(incoming[i]));
    if (found == table.end()) continue;
    preview.conflicts.push_back(
        {kind_name<T>(), i, json::to_value(incoming[i]), json::to_value(stored[found->second])});
  }
}

using DecisionTable = std::unordered_map<std::string, std::string>;

// Index 3 gives the kind's text followed by ":3". The kind is needed because the indexes of each
// list start at 0 again.
std::string decision_key(std::string_view kind, std::uint64_t index) {
  return std::string(kind) + ":" + std::to_string(index);
}

// The stored presets of kind T with the incoming ones applied: replaced in place or added
// after them, in the order they are to be saved.
template <class T>
std::vector<T> import_kind(const Storage& store, const std::vector<T>& incoming,
                           const DecisionTable& decisions, BackupImportSummary& summary) {
  std::vector<T> working = store.load<T>();
  auto table = key_table(working);
  // The preset is taken by value, so the new id goes to the copy and the parsed archive stays as
  // it was read.
  auto add = [&](T preset) {
    preset.id = models::random_uuid_v4();  // an archive's id never names a file here
    working.push_back(std::move(preset));
    ++(summary.*Tally<T>::kAdded);
  };
  for (std::size_t i = 0; i < incoming.size(); ++i) {
    const T& preset = incoming[i];
    if (auto reason = invalid_reason(preset)) {
      summary.invalid.push_back({kind_name<T>(), i, json::to_value(preset), *reason});
      continue;
    }
    std::string key = *conflict_key(preset);
    auto found = table.find(key);
    if (found == table.end()) {
      add(preset);
      // The new preset joins the table, so a later one in the archive with the same key conflicts
      // with it. With an empty store and two equal cameras at 0 and 1, the first is added and the
      // second needs a decision for index 1; without one it is skipped.
      table.emplace(std::move(key), working.size() - 1);
      continue;
    }
    auto decision = decisions.find(decision_key(kind_name<T>(), i));
    const std::string action = decision == decisions.end() ? std::string() : decision->second;
    if (action == kAdd) {
      // The table is not changed here: the key still leads to the earlier preset, and a later
      // "replace" with that key overwrites that one, not this addition.
      add(preset);
    } else if (action == kReplace) {
      T copy = preset;
      // The stored id is kept, so the new content takes over the identity of the preset it
      // replaces. The position stays the same too, which keeps the table right.
      copy.id = working[found->second].id;
      working[found->second] = std::move(copy);
      ++(summary.*Tally<T>::kReplaced);
    } else {
      // A missing decision and an unknown action both end here, so a conflict changes stored data
      // only on an explicit "replace" or "add".
      ++(summary.*Tally<T>::kSkipped);
    }
  }
  return working;
}

Result<BackupImportSummary> import_archive(App& app, const std::string& path,
                                           const std::vector<BackupDecision>& decisions) {
  // Parsing needs nothing from the store, so a damaged archive is refused before a lock is taken
  // or a directory made.
  auto parsed = parse_backup(path);
  if (!parsed) return parsed.failure();
  // The configuration's lock, which its other writers take as well; taken before the store's
  // mutex, so that a wait for another process never holds it.
  std::optional<fs::FileLock> config_lock;
  if (parsed->config) {
    // This takes the store's mutex and gives it back before the wait for the file lock; the mutex
    // is taken again below for the import itself.
    auto dir = locked_app_data_dir(app);
    if (!dir) return dir.failure();
    if (auto made = fs::create_dir_all(*dir); !made) {
      return fail(kCreateConfigDirText + made.error());
    }
    auto lock = fs::lock_for(*dir / storage::kCustomConfigFileName);
    if (!lock) return fail(kRestoreConfigText + lock.error());
    config_lock = std::move(lock).value();
  }
  auto guard = app.storage().lock();
  if (!guard) return guard.failure();
  const Storage& store = **guard;
  DecisionTable table;
  for (const BackupDecision& d : decisions) {
    // When two decisions name the same preset, the last one counts. A decision for an index the
    // archive does not have is never looked up.
    table.insert_or_assign(decision_key(d.kind, d.incoming_index), d.action);
  }
  BackupImportSummary summary;
  // Every preset file of the three kinds is written again, with one flush to the disk.
  const auto cameras = import_kind(store, parsed->cameras, table, summary);
  const auto films = import_kind(store, parsed->films, table, summary);
  const auto lenses = import_kind(store, parsed->lenses, table, summary);
  if (auto saved = store.save_all(cameras, films, lenses); !saved) return saved.failure();
  if (parsed->config) {
    // The presets are already saved at this point, so an error from here on does not undo them.
    // The file lock taken above is still held during the replacement.
    const auto config_path = store.custom_config_path();
    if (auto made = fs::create_dir_all(config_path.parent_path()); !made) {
      return fail(kCreateConfigDirText + made.error());
    }
    if (auto written = fs::replace_file(config_path, *parsed->config); !written) {
      return fail(kRestoreConfigText + written.error());
    }
    summary.config_restored = true;
  }
  return summary;
}

// ---- export --------------------------------------------------------------------------------

// Adds the kind's list when the options include it, with its count and section name.
template <class T>
Result<void> add_list(ZipWriter& zip, const Storage& store, const BackupExportOptions& options,
                      BackupExportSummary& summary, std::vector<std::string>& sections) {
  using O = BackupExportOptions;
  using S = BackupExportSummary;
  // A kind that is not selected gets neither an entry nor a section, and its count stays 0. A
  // selected kind with no presets is still written, as an empty list with its section name.
  if (!(options.*storage::pick<T>(&O::include_cameras, &O::include_films, &O::include_lenses))) {
    return ok();
  }
  const std::string what(storage::PresetTraits<T>::kPlural);
  const std::vector<T> presets = store.load<T>();
  json::Ordered list = json::to_json(presets);
  const std::string text = json::write_pretty(list);
  if (auto added = zip.add(preset_entry<T>(), text); !added) {
    return fail("Failed to write " + what + " to backup: " + added.error());
  }
  summary.*storage::pick<T>(&S::cameras, &S::films, &S::lenses) = presets.size();
  sections.push_back(what);
  return ok();
}

// The archive is written beside `target` and renamed into place: an earlier backup at that
// path stays whole until the new one is complete, and a failure leaves no partial file.
Result<void> write_archive(const std::string& target, std::string_view bytes) {
  auto written = fs::replace_file(target, bytes);
  if (written) return ok();
  // A failure at the open step means that no file could be created; later steps failed on one that
  // existed. The two cases get different texts.
  const bool created = written.failure().step != fs::FileStep::kOpen;
  return fail((created ? kFinalizeText : kCreateFileText) + written.error());
}

Result<BackupExportSummary> export_archive(App& app, const std::string& path,
                                           const BackupExportOptions& options) {
  if (!options.include_cameras && !options.include_films && !options.include_lenses &&
      !options.include_config) {
    return fail(kNoSectionText);
  }
  const std::filesystem::path parent = std::filesystem::path(path).parent_path();
  // A bare file name such as "backup.zip" has no parent, and there is nothing to create.
  if (!parent.empty()) {
    if (auto made = fs::create_dir_all(parent); !made) return fail(kCreateDirText + made.error());
  }
  auto guard = app.storage().lock();
  if (!guard) return guard.failure();
  const Storage& store = **guard;

  // One moment serves both the entries' modification times and the manifest, so the two cannot
  // drift apart during a long export.
  const time::Timestamp began = time::now();
  ZipWriter zip(began);
  BackupExportSummary summary;
  std::vector<std::string> sections;
  // The argument is a tag: its value is unused, and its type names the preset type for add_list().
  auto listed = storage::try_each_kind([&](auto kind) {
    return add_list<typename decltype(kind)::type>(zip, store, options, summary, sections);
  });
  if (!listed) return listed.failure();
  if (options.include_config) {
    const auto config_path = store.custom_config_path();
    struct stat info;
    // A configuration that cannot be found is no error: the export goes on, config_included stays
    // false and the manifest does not list the section. A file that is found but cannot be read
    // does fail the export.
    if (::stat(config_path.c_str(), &info) == 0) {
      auto bytes = fs::read_file(config_path);
      if (!bytes) return fail(kReadConfigText + bytes.error());
      if (auto added = zip.add(kConfigEntry, *bytes); !added) {
        return fail(kWriteConfigText + added.error());
      }
      summary.config_included = true;
      sections.emplace_back("config");
    }
  }
  // The manifest goes in last, because its section list is complete only after the other entries
  // were added.
  const BackupManifest manifest{kFormatMarker, kFormatVersion, options.kind,
                                time::format_rfc3339(began, time::Zone::kOffset),
                                std::move(sections)};
  if (auto added = zip.add(kManifestEntry, json::write_pretty(json::to_json(manifest))); !added) {
    return fail(kWriteManifestText + added.error());
  }
  // Up to here the archive exists only in memory, so earlier failures leave a previous backup at
  // this path alone.
  if (auto written = write_archive(path, std::move(zip).finish()); !written) {
    return written.failure();
  }
  return summary;
}

Result<BackupPreview> preview_archive(App& app, const std::string& path) {
  auto parsed = parse_backup(path);
  if (!parsed) return parsed.failure();
  auto guard = app.storage().lock();
  if (!guard) return guard.failure();
  BackupPreview preview;
  storage::for_each_kind([&](auto kind) {
    preview_kind(**guard, presets_of<typename decltype(kind)::type>(*parsed), preview);
  });
  // Totals count whole lists, invalid presets included. The braces fill by position: cameras,
  // films, lenses.
  preview.totals = {parsed->cameras.size(), parsed->films.size(), parsed->lenses.size()};
  preview.config_present = parsed->config.has_value();
  return preview;
}

}  // namespace

void register_backup_commands(CommandTable& table) {
  // kStorage is what lets the handlers call app.storage(); without it that call throws. The order
  // of the arguments in the tuple is the order of the handler's parameters after App.
  table.add("export_backup", Mode::kSync, kStorage,
            std::make_tuple(path_arg("path"), arg<BackupExportOptions>("options")), export_archive);
  table.add("preview_backup", Mode::kSync, kStorage, std::make_tuple(path_arg("path")),
            preview_archive);
  table.add("import_backup_with_decisions", Mode::kSync, kStorage,
            std::make_tuple(path_arg("path"), arg<std::vector<BackupDecision>>("decisions")),
            [](App& app, std::string path, std::vector<BackupDecision> decisions) {
              return import_archive(app, path, decisions);
            });
  // With no decisions, presets under new keys are added and each conflict is skipped, so stored
  // presets are not overwritten.
  table.add("import_backup", Mode::kSync, kStorage, std::make_tuple(path_arg("path")),
            [](App& app, std::string path) { return import_archive(app, path, {}); });
}

}  // namespace gl::backup
