// Fuzz target for the companion data reader: any input either reads or fails with one
// positioned message; nothing crashes, leaks or reads out of bounds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "models/gldata.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto file = gl::models::read_gldata(text);
  if (!file) {
    if (file.error().find(" at line ") == std::string::npos) std::abort();
    return 0;
  }
  std::size_t total = file->version.size() + file->exported.size() + file->source.size();
  for (const auto& record : file->records) {
    total += record.camera.make.size() + record.exif.flash.size();
    if (record.gps) total += record.gps->longitude_ref.size();
  }
  return total == static_cast<std::size_t>(-1) ? 1 : 0;
}
