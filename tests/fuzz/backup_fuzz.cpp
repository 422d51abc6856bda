// Fuzz target for the backup archive reader: any bytes either read as a backup or fail with one
// of the reader's own messages; nothing crashes, leaks, reads out of bounds or grows past the
// per-entry cap.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "commands/backup/backup_archive.h"

namespace {

bool is_reader_message(std::string_view text) {
  constexpr std::string_view kPrefixes[] = {
      "Failed to read backup archive: ", "Backup manifest not found", "Failed to read manifest: ",
      "Failed to parse manifest: ",      "Unsupported backup format", "Unsupported backup version",
      "Failed to read presets/",         "Failed to parse presets/",  "Failed to read config/",
  };
  for (std::string_view prefix : kPrefixes) {
    if (text.substr(0, prefix.size()) == prefix) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  auto parsed = gl::backup::parse_backup_bytes(bytes);
  if (!parsed) {
    if (!is_reader_message(parsed.error())) std::abort();
    return 0;
  }
  if (parsed->config && parsed->config->size() > gl::backup::kMaxEntryBytes) std::abort();
  std::size_t total = parsed->manifest.kind.size();
  for (const auto& camera : parsed->cameras) total += camera.name.size();
  for (const auto& film : parsed->films) total += film.name.size();
  for (const auto& lens : parsed->lenses) total += lens.name.size();
  return total == static_cast<std::size_t>(-1) ? 1 : 0;
}
