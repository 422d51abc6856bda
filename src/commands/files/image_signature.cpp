// The leading bytes of the photo formats ExifTool writes tags into.
#include "commands/files/image_signature.h"

#include <unistd.h>

#include <array>
#include <cerrno>

#include "core/fs.h"

namespace gl::files {
namespace {

using namespace std::string_view_literals;

// Formats recognised by a fixed prefix. TIFF covers DNG and the TIFF-based raws (NEF, CR2,
// ARW, PEF, SRW, 3FR, DCR, ERF, IIQ, …).
constexpr std::array kPrefixes = {
    "\xFF\xD8\xFF"sv,  // JPEG
    "II*\0"sv,
    "MM\0*"sv,  // TIFF, both byte orders
    "II+\0"sv,
    "MM\0+"sv,              // BigTIFF
    "\x89PNG\r\n\x1A\n"sv,  // PNG
    "IIRO"sv,
    "IIRS"sv,
    "MMOR"sv,                  // Olympus ORF
    "IIU\0"sv,                 // Panasonic RW2
    "FUJIFILMCCD-RAW"sv,       // Fujifilm RAF
    "FOVb"sv,                  // Sigma X3F
    "\0MRM"sv,                 // Minolta MRW
    "II\x1A\0\0\0HEAPCCDR"sv,  // Canon CRW
};

// ISO media files ("ftyp" at offset 4) whose brand is a still image ExifTool can tag.
constexpr std::array kImageBrands = {"heic"sv, "heix"sv, "heim"sv, "heis"sv, "hevc"sv,
                                     "hevx"sv, "mif1"sv, "msf1"sv, "avif"sv, "crx "sv};

constexpr std::size_t kHeadBytes = 16;

}  // namespace

bool has_image_signature(std::string_view head) {
  for (auto prefix : kPrefixes) {
    if (head.starts_with(prefix)) return true;
  }
  if (head.size() >= 12 && head.substr(4, 4) == "ftyp"sv) {
    const auto brand = head.substr(8, 4);
    for (auto image : kImageBrands) {
      if (brand == image) return true;
    }
  }
  return false;
}

bool looks_like_image(const std::string& path) {
  auto opened = fs::open_regular(path);
  if (!opened) return false;
  char head[kHeadBytes];
  std::size_t got = 0;
  while (got < kHeadBytes) {
    const ssize_t n = ::read(*opened, head + got, kHeadBytes - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(*opened);
  return has_image_signature(std::string_view(head, got));
}

}  // namespace gl::files
