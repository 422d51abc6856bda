// Fuzz target for what is inside a backup archive: the input's parts (split at "\n--\n") are
// the manifest, the camera, film and lens lists and the configuration, packed by the program's
// own ZIP writer, so every checksum is right and the fuzzer works on the JSON within; then the
// checks of backup_checks.h. Fewer parts leave the later entries out; parts past five are not used.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "commands/backup/backup_archive.h"
#include "fuzz/backup_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static gl::fuzz::BackupChecks checks;
  const std::vector<std::string_view> parts = gl::fuzz::split_parts(gl::fuzz::text_of(data, size));
  const std::string names[] = {
      gl::backup::kManifestEntry, gl::backup::preset_entry<gl::models::CameraPreset>(),
      gl::backup::preset_entry<gl::models::FilmPreset>(),
      gl::backup::preset_entry<gl::models::LensPreset>(), gl::backup::kConfigEntry};
  gl::backup::ZipWriter zip(gl::time::Timestamp{});
  for (std::size_t i = 0; i < parts.size() && i < std::size(names); ++i) {
    if (!zip.add(names[i], parts[i])) return 0;
  }
  checks.check(std::move(zip).finish());
  return 0;
}
