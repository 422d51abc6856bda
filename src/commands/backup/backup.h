// The backup commands: export_backup, preview_backup, import_backup and
// import_backup_with_decisions, with their argument and answer records.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "commands/backup/backup_archive.h"
#include "commands/backup/preset_checks.h"
#include "commands/command_table.h"
#include "core/json/json.h"
#include "core/json/json_record.h"

namespace gl::backup {

// Carries the arguments and answers of the backup commands between JSON and C++. A preview lists
// conflicts and refused presets by kind and index; a BackupDecision sends the same pair back with
// an action, and the import summary tells what became of the presets. The records at the end map
// each struct's members to JSON keys, so a new member has to be added in both places.
struct BackupExportOptions {
  // Copied into the manifest as given; it does not affect which sections are exported.
  std::string kind;
  // At least one of the four switches must be true, or the export is refused.
  bool include_cameras = false;
  bool include_films = false;
  bool include_lenses = false;
  bool include_config = false;
};

struct BackupExportSummary {
  std::uint64_t cameras = 0;
  std::uint64_t films = 0;
  std::uint64_t lenses = 0;
  // Stays false when the configuration was requested but its file was not found.
  bool config_included = false;
};

/// The user's choice for one conflict: "replace", "add"; anything else skips.
struct BackupDecision {
  // The kind and index must be those reported in the conflict; the index counts from 0 in that
  // kind's list, invalid presets included.
  std::string kind;
  std::uint64_t incoming_index = 0;
  // Compared exactly, so "Replace" with a capital skips the preset.
  std::string action;
};

/// Presets travel here as JSON values (keys in ascending order).
struct BackupConflict {
  std::string kind;
  std::uint64_t incoming_index = 0;
  json::Value incoming;
  // The first stored preset with the same key. It is filled by position after incoming and has the
  // same type, so swapping the two members would still compile and exchange their meaning.
  json::Value existing;
};

// A refused preset, reported in this form by both preview and import.
struct BackupInvalid {
  std::string kind;
  std::uint64_t incoming_index = 0;
  json::Value incoming;
  // The first check that failed; further problems of the preset are not listed.
  std::string reason;
};

// What the archive holds of each kind, whether or not it can be imported.
struct BackupTotals {
  std::uint64_t cameras = 0;
  std::uint64_t films = 0;
  std::uint64_t lenses = 0;
};

struct BackupPreview {
  std::vector<BackupConflict> conflicts;
  std::vector<BackupInvalid> invalid;
  BackupTotals totals;
  bool config_present = false;
};

// For each kind, added, replaced, skipped and invalid add up to the presets in the archive: of
// five cameras, two may be added, one replaced, one skipped and one refused.
struct BackupImportSummary {
  std::uint64_t cameras_added = 0, cameras_replaced = 0, cameras_skipped = 0;
  std::uint64_t films_added = 0, films_replaced = 0, films_skipped = 0;
  std::uint64_t lenses_added = 0, lenses_replaced = 0, lenses_skipped = 0;
  // True once the archive's configuration was written; false when the archive holds none.
  bool config_restored = false;
  std::vector<BackupInvalid> invalid;
};

/// The conflict key of a preset: trimmed, lower-cased parts joined with "|"; none when a
/// required part is empty.
std::optional<std::string> conflict_key(const models::CameraPreset& preset);
std::optional<std::string> conflict_key(const models::FilmPreset& preset);
// Uses manufacturer and model when both are filled, else the lens name, followed by focal lengths
// and aperture.
std::optional<std::string> conflict_key(const models::LensPreset& preset);

/// Why an incoming preset cannot be imported ("Missing manufacturer", …, then the numeric
/// checks of storable_refusal), or none.
std::optional<std::string> invalid_reason(const models::CameraPreset& preset);
std::optional<std::string> invalid_reason(const models::FilmPreset& preset);
std::optional<std::string> invalid_reason(const models::LensPreset& preset);

/// Declares the four backup commands.
void register_backup_commands(CommandTable& table);

}  // namespace gl::backup

// Used outside the namespace, as the specialization names gl::json::Record in full. T shortens the
// member pointers, and field is found in gl::json because the code sits inside a member of that
// namespace. The closing semicolon comes from the place of use.
#define GL_BACKUP_RECORD(Type, ...)                                         \
  template <>                                                               \
  struct gl::json::Record<gl::backup::Type> {                               \
    using T = gl::backup::Type;                                             \
    static constexpr std::string_view kName = #Type;                        \
    static constexpr auto fields() { return std::make_tuple(__VA_ARGS__); } \
  }

GL_BACKUP_RECORD(BackupExportOptions, field("kind", &T::kind),
                 field("include_cameras", &T::include_cameras),
                 field("include_films", &T::include_films),
                 field("include_lenses", &T::include_lenses),
                 field("include_config", &T::include_config));
GL_BACKUP_RECORD(BackupExportSummary, field("cameras", &T::cameras), field("films", &T::films),
                 field("lenses", &T::lenses), field("config_included", &T::config_included));
GL_BACKUP_RECORD(BackupDecision, field("kind", &T::kind),
                 field("incoming_index", &T::incoming_index), field("action", &T::action));
GL_BACKUP_RECORD(BackupConflict, field("kind", &T::kind),
                 field("incoming_index", &T::incoming_index), field("incoming", &T::incoming),
                 field("existing", &T::existing));
GL_BACKUP_RECORD(BackupInvalid, field("kind", &T::kind),
                 field("incoming_index", &T::incoming_index), field("incoming", &T::incoming),
                 field("reason", &T::reason));
GL_BACKUP_RECORD(BackupTotals, field("cameras", &T::cameras), field("films", &T::films),
                 field("lenses", &T::lenses));
GL_BACKUP_RECORD(BackupPreview, field("conflicts", &T::conflicts), field("invalid", &T::invalid),
                 field("totals", &T::totals), field("config_present", &T::config_present));
GL_BACKUP_RECORD(BackupImportSummary, field("cameras_added", &T::cameras_added),
                 field("cameras_replaced", &T::cameras_replaced),
                 field("cameras_skipped", &T::cameras_skipped),
                 field("films_added", &T::films_added), field("films_replaced", &T::films_replaced),
                 field("films_skipped", &T::films_skipped), field("lenses_added", &T::lenses_added),
                 field("lenses_replaced", &T::lenses_replaced),
                 field("lenses_skipped", &T::lenses_skipped),
                 field("config_restored", &T::config_restored), field("invalid", &T::invalid));

#undef GL_BACKUP_RECORD
