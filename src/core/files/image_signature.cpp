// The table of the photo formats' leading bytes, names and least sizes, and the rule over it.
#include "core/files/image_signature.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>

namespace gl::image {
namespace {

using namespace std::string_view_literals;

// ---- texts --------------------------------------------------------------------------------

constexpr std::string_view kLooksLike = "it looks like ";
constexpr std::string_view kEmpty = "the file is empty";
constexpr std::string_view kOnly = "only ";
constexpr std::string_view kByte = " byte";
constexpr std::string_view kBytes = " bytes";
constexpr std::string_view kTooFewFor = ", too few for ";

// ---- the marks ----------------------------------------------------------------------------

constexpr std::string_view kTiffLittle = "II*\0"sv;
constexpr std::string_view kTiffBig = "MM\0*"sv;

// Looked up in this order: the first format whose mark a file carries is the one a file under
// a wrong name is told to be, so the common formats come first, TIFF before the raws built on
// it. Camera raws take TIFF in both byte orders: cameras write either (Nikon and Pentax
// big-endian, Canon and Sony little-endian, some models the other).
constexpr Signature kSignatures[] = {
    {Format::kJpeg, 0, "\xFF\xD8\xFF"sv},
    {Format::kPng, 0, "\x89PNG\r\n\x1A\n"sv},
    {Format::kTiff, 0, kTiffLittle},
    {Format::kTiff, 0, kTiffBig},
    {Format::kBigTiff, 0, "II+\0"sv},
    {Format::kBigTiff, 0, "MM\0+"sv},
    // ISO media files are told by the major brand of their "ftyp" box: still images only,
    // never a video of the same container.
    {Format::kHeif, 4, "ftypheic"sv},
    {Format::kHeif, 4, "ftypheix"sv},
    {Format::kHeif, 4, "ftypheim"sv},
    {Format::kHeif, 4, "ftypheis"sv},
    {Format::kHeif, 4, "ftyphevc"sv},
    {Format::kHeif, 4, "ftyphevx"sv},
    {Format::kHeif, 4, "ftyphevm"sv},
    {Format::kHeif, 4, "ftyphevs"sv},
    {Format::kHeif, 4, "ftypmif1"sv},
    {Format::kHeif, 4, "ftypmif2"sv},
    {Format::kHeif, 4, "ftypmsf1"sv},
    {Format::kHeif, 4, "ftypavif"sv},
    {Format::kHeif, 4, "ftypavis"sv},
    {Format::kCr3, 4, "ftypcrx "sv},
    {Format::kOrf, 0, "IIRO"sv},
    {Format::kOrf, 0, "IIRS"sv},
    {Format::kOrf, 0, "MMOR"sv},
    {Format::kRw2, 0, "IIU\0"sv},
    {Format::kRaf, 0, "FUJIFILMCCD-RAW"sv},
    {Format::kX3f, 0, "FOVb"sv},
    {Format::kMrw, 0, "\0MRM"sv},
    {Format::kMrw, 0, "\0MRI"sv},
    {Format::kCrw, 0, "II\x1A\0\0\0HEAPCCDR"sv},
    {Format::kCrw, 0, "MM\0\0\0\x1AHEAPCCDR"sv},
    {Format::kArri, 0, "ARRI"sv},
    {Format::kRed, 4, "RED1"sv},
    {Format::kRed, 4, "RED2"sv},
    {Format::kRawzor, 0, "rawzor"sv},
    {Format::kNokia, 0, "NOKIARAW"sv},
    // Kyocera's Contax N Digital writes its name 25 bytes in.
    {Format::kRaw, 25, "ARECOYK"sv},
    // The formats whose marks are those of an earlier row: never named after by bytes.
    {Format::kDng, 0, kTiffLittle},
    {Format::kDng, 0, kTiffBig},
    {Format::kTiffRaw, 0, kTiffLittle},
    {Format::kTiffRaw, 0, kTiffBig},
    {Format::kPhaseOne, 0, kTiffLittle},
    {Format::kPhaseOne, 0, kTiffBig},
    {Format::kPhaseOne, 0, "IIII"sv},
    {Format::kPhaseOne, 0, "MMMM"sv},
    {Format::kOrf, 0, kTiffLittle},
    // Leica's and Panasonic's .raw is RW2's layout, or plain TIFF.
    {Format::kRaw, 0, "IIU\0"sv},
    {Format::kRaw, 0, kTiffLittle},
    {Format::kRaw, 0, kTiffBig},
    // A Capture One package is a ZIP archive holding the raw.
    {Format::kEip, 0, "PK\x03\x04"sv},
};

// ---- the names ----------------------------------------------------------------------------

constexpr std::array kJpegNames = {"jpg"sv, "jpeg"sv, "jpe"sv};
constexpr std::array kPngNames = {"png"sv};
constexpr std::array kTiffNames = {"tif"sv, "tiff"sv};
constexpr std::array kHeifNames = {"heic"sv, "heif"sv, "hif"sv, "avif"sv};
constexpr std::array kDngNames = {"dng"sv};
constexpr std::array kTiffRawNames = {"arw"sv, "cr2"sv, "nef"sv, "nrw"sv, "pef"sv, "ptx"sv, "srw"sv,
                                      "sr2"sv, "srf"sv, "3fr"sv, "fff"sv, "dcr"sv, "dcs"sv, "drf"sv,
                                      "k25"sv, "kdc"sv, "erf"sv, "mef"sv, "mos"sv};
constexpr std::array kPhaseOneNames = {"iiq"sv, "cap"sv};
constexpr std::array kCr3Names = {"cr3"sv};
constexpr std::array kOrfNames = {"orf"sv};
constexpr std::array kRw2Names = {"rw2"sv, "rwl"sv};
constexpr std::array kRafNames = {"raf"sv};
constexpr std::array kX3fNames = {"x3f"sv};
constexpr std::array kMrwNames = {"mrw"sv};
constexpr std::array kCrwNames = {"crw"sv};
constexpr std::array kArriNames = {"ari"sv};
constexpr std::array kRedNames = {"r3d"sv};
constexpr std::array kRawzorNames = {"rwz"sv};
constexpr std::array kNokiaNames = {"data"sv};
constexpr std::array kEipNames = {"eip"sv};
constexpr std::array kRawNames = {"raw"sv};
// Casio's and Logitech's sensor dumps, and Olympus's .obm, whose start no decoder reads.
constexpr std::array kHeaderlessNames = {"bay"sv, "pxn"sv, "obm"sv};

// ---- the least sizes ----------------------------------------------------------------------

// Each is the sum of the parts every file of the format holds before a picture can be in it,
// so no real photo is smaller and a file cut off after its first bytes is refused:
// JPEG: start of image 2, a frame header 13 and a scan header 10 for one component, end 2.
constexpr std::uint64_t kJpegMin = 2 + 13 + 10 + 2;
// PNG: the signature 8, IHDR 25, an IDAT 12 with nothing in it, IEND 12.
constexpr std::uint64_t kPngMin = 8 + 25 + 12 + 12;
// TIFF: the header 8 and a directory of the four entries every picture needs (width, length,
// where its strips lie and how long they are): count 2, 4 × 12, next offset 4.
constexpr std::uint64_t kTiffMin = 8 + 2 + 4 * 12 + 4;
// BigTIFF: the same with its wider fields.
constexpr std::uint64_t kBigTiffMin = 16 + 8 + 4 * 20 + 8;
// HEIF and AVIF: the ftyp box 16, then the meta box 12 with its handler box 33.
constexpr std::uint64_t kHeifMin = 16 + 12 + 33;
// A camera raw holds a sensor's readout: even a VGA sensor's at 8 bits is 300 KB, and raws of
// today's cameras are megabytes. Less is a stub, a note or a broken copy, whatever its start.
constexpr std::uint64_t kRawMin = 64 * 1024;

constexpr FormatInfo kFormats[] = {
    {Format::kJpeg, "a JPEG", "name it .jpg", kJpegMin, false, kJpegNames},
    {Format::kPng, "a PNG", "name it .png", kPngMin, false, kPngNames},
    {Format::kTiff, "a TIFF", "name it .tif, or by its camera's raw extension", kTiffMin, false,
     kTiffNames},
    // ExifTool reads BigTIFF but writes no tags into it, so no name makes it one to tag.
    {Format::kBigTiff,
     "a BigTIFF, whose tags cannot be written",
     "save it as a classic TIFF",
     kBigTiffMin,
     false,
     {}},
    {Format::kHeif, "a HEIF or AVIF image", "name it .heic, or .avif for an AVIF", kHeifMin, false,
     kHeifNames},
    {Format::kDng, "a DNG", "name it .dng", kRawMin, false, kDngNames},
    {Format::kTiffRaw, "a camera raw", "", kRawMin, false, kTiffRawNames},
    {Format::kPhaseOne, "a Phase One raw", "", kRawMin, false, kPhaseOneNames},
    {Format::kCr3, "a Canon CR3", "name it .cr3", kRawMin, false, kCr3Names},
    {Format::kOrf, "an Olympus ORF", "name it .orf", kRawMin, false, kOrfNames},
    {Format::kRw2, "a Panasonic RW2", "name it .rw2", kRawMin, false, kRw2Names},
    {Format::kRaf, "a Fujifilm RAF", "name it .raf", kRawMin, false, kRafNames},
    {Format::kX3f, "a Sigma X3F", "name it .x3f", kRawMin, false, kX3fNames},
    {Format::kMrw, "a Minolta MRW", "name it .mrw", kRawMin, false, kMrwNames},
    {Format::kCrw, "a Canon CRW", "name it .crw", kRawMin, false, kCrwNames},
    {Format::kArri, "an ARRI raw", "name it .ari", kRawMin, false, kArriNames},
    {Format::kRed, "a RED raw", "name it .r3d", kRawMin, false, kRedNames},
    {Format::kRawzor, "a Rawzor raw", "name it .rwz", kRawMin, false, kRawzorNames},
    {Format::kNokia, "a Nokia raw", "name it .data", kRawMin, false, kNokiaNames},
    {Format::kEip, "a Capture One package", "", kRawMin, false, kEipNames},
    {Format::kRaw, "a camera raw", "name it .raw", kRawMin, true, kRawNames},
    {Format::kHeaderlessRaw, "a camera raw", "", kRawMin, true, kHeaderlessNames},
};

// info() finds a format's row by its number.
constexpr bool rows_in_enum_order() {
  for (std::size_t i = 0; i < std::size(kFormats); ++i) {
    if (static_cast<std::size_t>(kFormats[i].format) != i) return false;
  }
  return std::size(kFormats) == static_cast<std::size_t>(Format::kHeaderlessRaw) + 1;
}
static_assert(rows_in_enum_order());

constexpr bool every_mark_fits_the_head() {
  for (const auto& signature : kSignatures) {
    if (signature.offset + signature.bytes.size() > kHeadBytes) return false;
  }
  return true;
}
static_assert(every_mark_fits_the_head());

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool same_ignoring_case(std::string_view text, std::string_view lower) {
  if (text.size() != lower.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (ascii_lower(text[i]) != lower[i]) return false;
  }
  return true;
}

bool carries(const Signature& signature, std::string_view head) {
  return head.size() >= signature.offset + signature.bytes.size() &&
         head.substr(signature.offset, signature.bytes.size()) == signature.bytes;
}

std::string too_short(std::uint64_t size, const FormatInfo& format) {
  std::string text(kOnly);
  text += std::to_string(size);
  text += size == 1 ? kByte : kBytes;
  text += kTooFewFor;
  text += format.what;
  return text;
}

// What can be said of a file that is not in `named` (none: its name names no format).
std::string not_in_format(std::optional<Format> named, std::string_view head, std::uint64_t size) {
  if (size == 0) return std::string(kEmpty);
  const auto found = format_of(head);
  if (!found || found == named || info(*found).advice.empty()) return {};
  std::string text(kLooksLike);
  text += info(*found).what;
  text += ": ";
  text += info(*found).advice;
  return text;
}

}  // namespace

std::span<const Signature> signatures() { return kSignatures; }

std::span<const FormatInfo> formats() { return kFormats; }

const FormatInfo& info(Format format) { return kFormats[static_cast<std::size_t>(format)]; }

std::optional<Format> format_named(std::string_view file_name) {
  const auto slash = file_name.rfind('/');
  if (slash != std::string_view::npos) file_name.remove_prefix(slash + 1);
  const auto dot = file_name.rfind('.');
  if (dot == std::string_view::npos) return std::nullopt;
  const std::string_view extension = file_name.substr(dot + 1);
  for (const auto& format : kFormats) {
    for (auto name : format.extensions) {
      if (same_ignoring_case(extension, name)) return format.format;
    }
  }
  return std::nullopt;
}

bool starts_as(Format format, std::string_view head) {
  for (const auto& signature : kSignatures) {
    if (signature.format == format && carries(signature, head)) return true;
  }
  return false;
}

std::optional<Format> format_of(std::string_view head) {
  for (const auto& signature : kSignatures) {
    if (carries(signature, head)) return signature.format;
  }
  return std::nullopt;
}

Verdict judge(std::string_view file_name, std::string_view head, std::uint64_t size) {
  // A head longer than the file says is a caller's mistake; only the bytes that exist count.
  if (head.size() > size) head = head.substr(0, static_cast<std::size_t>(size));
  const auto named = format_named(file_name);
  if (!named) return {false, not_in_format(named, head, size)};
  const FormatInfo& format = info(*named);
  const bool agrees = starts_as(*named, head) || (format.headerless && !format_of(head));
  if (!agrees) return {false, not_in_format(named, head, size)};
  if (size < format.min_size) return {false, too_short(size, format)};
  return {true, {}};
}

Verdict judge_file(int fd, std::string_view file_name) {
  struct stat status;
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) return {};
  char head[kHeadBytes];
  std::size_t got = 0;
  while (got < kHeadBytes) {
    const ssize_t n = ::pread(fd, head + got, kHeadBytes - got, static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return {};
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  // A file still being written may have grown past its size at fstat: what was read counts.
  const std::uint64_t size =
      std::max<std::uint64_t>(static_cast<std::uint64_t>(status.st_size), got);
  return judge(file_name, std::string_view(head, got), size);
}

}  // namespace gl::image
