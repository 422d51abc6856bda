// The plain-text preset backup: a readable list of every preset, and reading such a list back
// as new presets.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "commands/backup/backup.h"
#include "commands/command_table.h"
#include "core/json/json_record.h"
#include "models/camera.h"
#include "models/film.h"
#include "models/lens.h"

namespace gl::presets {

/// The answer of import_presets: how many presets of each kind the file made, and each item
/// it could not take, as the backup import lists them (kind, place among the kind's items in
/// the file, the preset it describes, reason).
struct PresetImportSummary {
  std::uint64_t cameras_imported = 0;
  std::uint64_t films_imported = 0;
  std::uint64_t lenses_imported = 0;
  std::vector<backup::BackupInvalid> invalid;
};

/// The presets read from one plain-text backup, each new (fresh id, composed name, now), and
/// the items left out.
struct ImportedPresets {
  std::vector<models::CameraPreset> cameras;
  std::vector<models::FilmPreset> films;
  std::vector<models::LensPreset> lenses;
  std::vector<backup::BackupInvalid> invalid;
};

/// The whole backup text, stamped with `created` (all times in UTC, no zone mark).
std::string plain_text_backup(const std::vector<models::CameraPreset>& cameras,
                              const std::vector<models::FilmPreset>& films,
                              const std::vector<models::LensPreset>& lenses,
                              time::Timestamp created);

/// Reads the backup's lines up to "=== END OF BACKUP ===". Complete items become presets;
/// items lacking a required value ("Missing lens name", as the backup import says it) or
/// refused by backup::storable_refusal (a number that is not one)
/// are listed as invalid with that reason; lines before any section or left open at the end
/// make no item.
/// Errors: "Failed to read line: " and text::kNotUtf8Text with " (line {n})" at the first
/// line that is not UTF-8; "Not a plain-text preset backup: …" when no section line is met.
Result<ImportedPresets> read_plain_text_backup(std::string_view text);

/// Declares export_all_presets (synchronous) and import_presets (asynchronous: a large file
/// is read and saved off the main thread, under the store's mutex).
void register_plain_text_commands(CommandTable& table);

}  // namespace gl::presets

template <>
struct gl::json::Record<gl::presets::PresetImportSummary> {
  using T = gl::presets::PresetImportSummary;
  static constexpr std::string_view kName = "PresetImportSummary";
  static constexpr auto fields() {
    return std::make_tuple(field("cameras_imported", &T::cameras_imported),
                           field("films_imported", &T::films_imported),
                           field("lenses_imported", &T::lenses_imported),
                           field("invalid", &T::invalid));
  }
};
