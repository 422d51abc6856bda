// Resolving photo paths and the camera-raw test of the tag writer and the eraser.
#include "commands/metadata/photo_path.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <system_error>

#include "core/text.h"

namespace gl::metadata {
namespace {

// The tag writer's camera-raw extensions (the preview generator keeps a list of its own).
constexpr std::array<std::string_view, 39> kRawExtensions = {
    "arw", "cr2", "cr3", "nef", "orf", "raf", "rw2", "dng", "crw", "mrw", "pef", "srw", "3fr",
    "ari", "bay", "cap", "dcs", "dcr", "drf", "eip", "erf", "fff", "iiq", "k25", "kdc", "mef",
    "mos", "nrw", "obm", "ptx", "pxn", "r3d", "raw", "rwl", "rwz", "sr2", "srf", "x3f", "data"};

constexpr std::string_view kKelvinSign = "\xE2\x84\xAA";  // U+212A, lower case "k"

// The Unicode lower-case form, as far as it can matter for an ASCII list: ASCII letters and
// the Kelvin sign map into ASCII; any other non-ASCII character cannot match, so it is kept.
std::string lower_for_lookup(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size();) {
    if (text.substr(i, kKelvinSign.size()) == kKelvinSign) {
      out += 'k';
      i += kKelvinSign.size();
      continue;
    }
    const char c = text[i++];
    out += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  return out;
}

}  // namespace

std::filesystem::path resolve_photo_path(const std::string& page_path) {
  std::filesystem::path path(page_path);
  if (!path.is_absolute()) {
    std::error_code error;
    auto current = std::filesystem::current_path(error);
    path = (error ? std::filesystem::path(".") : current) / path;
  }
  std::error_code error;
  auto canonical = std::filesystem::canonical(path, error);
  return error ? path : canonical;
}

bool is_camera_raw(const std::filesystem::path& path) {
  const std::string name = path.filename().string();
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return false;
  const std::string_view extension = std::string_view(name).substr(dot + 1);
  if (!text::is_valid_utf8(extension)) return false;
  const std::string lowered = lower_for_lookup(extension);
  return std::find(kRawExtensions.begin(), kRawExtensions.end(), lowered) != kRawExtensions.end();
}

}  // namespace gl::metadata
