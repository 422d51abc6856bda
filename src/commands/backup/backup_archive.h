// Backup archives: the records they carry, the ZIP writer of the export and the reader that
// checks an archive and takes its presets and configuration out of it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "core/json/json_record.h"
#include "core/result.h"
#include "core/text/time.h"
#include "models/camera.h"
#include "models/film.h"
#include "models/lens.h"
#include "storage/storage.h"

namespace gl::backup {

/// The entry of a kind's presets: "presets/cameras.json", "presets/films.json" or
/// "presets/lenses.json".
template <class T>
std::string preset_entry() {
  return "presets/" + std::string(storage::PresetTraits<T>::kPlural) + ".json";
}
inline const std::string kConfigEntry = "config/" + std::string(storage::kCustomConfigFileName);
inline constexpr const char* kManifestEntry = "manifest.json";
inline constexpr const char* kFormatMarker = "grainledger-backup";
inline constexpr std::uint32_t kFormatVersion = 1;

/// Largest uncompressed entry the reader accepts; real archives are kilobytes.
inline constexpr std::uint64_t kMaxEntryBytes = 64ull * 1024 * 1024;

struct BackupManifest {
  std::string format;
  std::uint32_t version = 0;
  std::string kind;
  std::string created_at;
  std::vector<std::string> sections;
};

/// What an archive holds once read and checked.
struct ParsedBackup {
  BackupManifest manifest;
  std::vector<models::CameraPreset> cameras;
  std::vector<models::FilmPreset> films;
  std::vector<models::LensPreset> lenses;
  std::optional<std::string> config;
};

/// The presets of kind T that `parsed` holds.
template <class T, class Parsed>
auto& presets_of(Parsed& parsed) {
  return parsed.*
         storage::pick<T>(&ParsedBackup::cameras, &ParsedBackup::films, &ParsedBackup::lenses);
}

/// Builds a ZIP archive in memory: every entry a regular file, Deflate at zlib's default
/// level, Unix mode 0644, one modification time as ZIP date and time in UTC, no folders.
class ZipWriter {
 public:
  explicit ZipWriter(time::Timestamp modified);
  /// Adds one entry. Error: the compressor's text.
  Result<void> add(std::string_view name, std::string_view content);
  /// The whole archive with its central directory.
  std::string finish() &&;

 private:
  struct Central {
    std::string name;
    std::uint32_t crc;
    std::uint32_t compressed;
    std::uint32_t size;
    std::uint32_t offset;
  };
  std::string out_;
  std::vector<Central> entries_;
  std::uint16_t dos_time_;
  std::uint16_t dos_date_;
};

/// Reads and checks the archive at `path`; touches nothing else and never uses an entry name
/// as a path. Errors, the first that applies: "Failed to open backup file: {}", "Failed to
/// read backup archive: {}", "Backup manifest not found", "Failed to read manifest: {}",
/// "Failed to parse manifest: {}", "Unsupported backup format", "Unsupported backup version",
/// "Failed to read {entry}: {}" (also for an encrypted entry, one in an unsupported method or
/// one larger than kMaxEntryBytes), "Failed to parse {entry}: {}".
Result<ParsedBackup> parse_backup(const std::string& path);

/// parse_backup over archive bytes already in memory (the fuzz target and tests).
Result<ParsedBackup> parse_backup_bytes(std::string_view bytes);

}  // namespace gl::backup

template <>
struct gl::json::Record<gl::backup::BackupManifest> {
  using T = gl::backup::BackupManifest;
  static constexpr std::string_view kName = "BackupManifest";
  static constexpr auto fields() {
    return std::make_tuple(field("format", &T::format), field("version", &T::version),
                           field("kind", &T::kind), field("created_at", &T::created_at),
                           field("sections", &T::sections));
  }
};
