// The image rule over the signature table: each format's first bytes under each of its names
// and under others', files cut off after their first bytes, and every camera-raw name the
// program offers, on tiny files on disk as well as on bytes.
#include "core/files/image_signature.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "models/photo_formats.h"
#include "support/image_fixtures.h"
#include "support/temp_home.h"
#include "support/test_files.h"

namespace gl::image {
namespace {

using namespace std::string_literals;
using testing::image_bytes;
using testing::kRawBytes;

// The s suffix keeps the nulls inside these heads. As plain C strings they would end at the first
// one, and a head that starts with a null would be empty.
const std::string kJpeg = "\xFF\xD8\xFF\xE0\0\x10JFIF\0"s;
const std::string kPng = "\x89PNG\r\n\x1A\n\0\0\0\x0DIHDR"s;
const std::string kTiffII = "II*\0\x08\0\0\0"s;
const std::string kTiffMM = "MM\0*\0\0\0\x08"s;
const std::string kBigTiff = "II+\0\x08\0\0\0"s;
// The first literal ends before "ftyp" on purpose: f is a hex digit, so "\x18ftyp" in one piece
// would be read as the escape \x18f. The brand is appended as a C string and must hold no null;
// four characters give a head of 16 bytes.
std::string ftyp(const char* brand) { return "\0\0\0\x18"s + "ftyp" + brand + "\0\0\0\0"s; }

constexpr const char* kLooksJpeg = "it looks like a JPEG: name it .jpg";

// One file and the verdict expected for it. An accepted image has an empty problem. A refused one
// may have an empty problem too: then there is no better name or reason to give, as for a text
// file named .jpg.
struct Case {
  const char* what;
  const char* name;
  std::string bytes;
  bool image;
  std::string problem;
};

// image_bytes fills a head up to the size given, so sizes one apart pin a limit: a JPEG fails at
// 26 bytes and passes at 27. The least size goes with the format of the name: a .NEF of 29 bytes
// that starts as a TIFF is "too few for a camera raw".
std::vector<Case> cases() {
  // A short file gets the size text only once its first bytes are known: three bytes of a JPEG are
  // "only 3 bytes", while a single 0xFF matches nothing and gets no text. An empty file has a text
  // of its own.
  return {
      // Pictures, under their own names and others'.
      {"JPEG", "scan.jpg", image_bytes(kJpeg, 300), true, ""},
      {"JPEG, upper-case name", "SCAN.JPEG", image_bytes(kJpeg, 300), true, ""},
      {"JPEG as .jpe", "scan.jpe", image_bytes(kJpeg, 300), true, ""},
      {"JPEG named .tif", "scan.tif", image_bytes(kJpeg, 300), false, kLooksJpeg},
      {"JPEG named .png", "scan.png", image_bytes(kJpeg, 300), false, kLooksJpeg},
      {"JPEG named .cr2", "IMG_1.cr2", image_bytes(kJpeg, kRawBytes), false, kLooksJpeg},
      {"JPEG named .webp", "scan.webp", image_bytes(kJpeg, 300), false, kLooksJpeg},
      {"JPEG with no extension", "scan", image_bytes(kJpeg, 300), false, kLooksJpeg},
      {"a JPEG's three first bytes", "cut.jpg", "\xFF\xD8\xFF"s, false,
       "only 3 bytes, too few for a JPEG"},
      {"JPEG one byte short of its least", "cut.jpg", image_bytes(kJpeg, 26), false,
       "only 26 bytes, too few for a JPEG"},
      {"JPEG at its least", "least.jpg", image_bytes(kJpeg, 27), true, ""},
      {"PNG", "shot.png", image_bytes(kPng, 100), true, ""},
      {"PNG named .jpg", "shot.jpg", image_bytes(kPng, 100), false,
       "it looks like a PNG: name it .png"},
      {"PNG one byte short", "shot.png", image_bytes(kPng, 56), false,
       "only 56 bytes, too few for a PNG"},
      {"TIFF, little-endian", "scan.tif", image_bytes(kTiffII, 100), true, ""},
      {"TIFF, big-endian", "scan.TIFF", image_bytes(kTiffMM, 100), true, ""},
      {"TIFF one byte short", "scan.tif", image_bytes(kTiffII, 61), false,
       "only 61 bytes, too few for a TIFF"},
      {"TIFF named .jpg", "scan.jpg", image_bytes(kTiffMM, 100), false,
       "it looks like a TIFF: name it .tif, or by its camera's raw extension"},
      {"BigTIFF, which ExifTool cannot tag", "big.tif", image_bytes(kBigTiff, 500), false,
       "it looks like a BigTIFF, whose tags cannot be written: save it as a classic TIFF"},
      {"HEIC", "IMG_2.HEIC", image_bytes(ftyp("heic"), 200), true, ""},
      {"HEIF of the mif1 brand", "shot.heif", image_bytes(ftyp("mif1"), 200), true, ""},
      {"AVIF", "shot.avif", image_bytes(ftyp("avif"), 200), true, ""},
      {"an MP4 video named .heic", "clip.heic", image_bytes(ftyp("isom"), 200), false, ""},
      {"HEIC named .cr3", "shot.cr3", image_bytes(ftyp("heic"), kRawBytes), false,
       "it looks like a HEIF or AVIF image: name it .heic, or .avif for an AVIF"},
      // Camera raws built on TIFF, in both byte orders.
      {"CR2, little-endian", "IMG_3.CR2", image_bytes(kTiffII + "CR\x02\0"s, kRawBytes), true, ""},
      {"CR2, big-endian", "IMG_3.cr2", image_bytes(kTiffMM, kRawBytes), true, ""},
      {"NEF, big-endian", "DSC_4.NEF", image_bytes(kTiffMM, kRawBytes), true, ""},
      {"NEF, little-endian", "DSC_4.nef", image_bytes(kTiffII, kRawBytes), true, ""},
      {"PEF, little-endian", "IMGP5.pef", image_bytes(kTiffII, kRawBytes), true, ""},
      {"ARW, big-endian", "DSC6.arw", image_bytes(kTiffMM, kRawBytes), true, ""},
      {"DNG, big-endian", "frame.dng", image_bytes(kTiffMM, kRawBytes), true, ""},
      {"3FR", "h.3fr", image_bytes(kTiffII, kRawBytes), true, ""},
      {"IIQ", "p.iiq", image_bytes(kTiffII, kRawBytes), true, ""},
      {"Phase One CAP of its own byte order mark", "p.cap", image_bytes("IIII\0waR"s, kRawBytes),
       true, ""},
      {"a raw's first bytes and nothing after", "b.NEF", "II*\0 and no raw data after it"s, false,
       "only 29 bytes, too few for a camera raw"},
      {"NEF named .jpg", "DSC_4.jpg", image_bytes(kTiffMM, kRawBytes), false,
       "it looks like a TIFF: name it .tif, or by its camera's raw extension"},
      // Camera raws of their own marks.
      {"CR3", "IMG_7.CR3", image_bytes(ftyp("crx "), kRawBytes), true, ""},
      {"CR3 named .heic", "IMG_7.heic", image_bytes(ftyp("crx "), kRawBytes), false,
       "it looks like a Canon CR3: name it .cr3"},
      {"any other ISO media file named .cr3", "clip.cr3", image_bytes(ftyp("isom"), kRawBytes),
       false, ""},
      {"ORF", "P1.ORF", image_bytes("IIRO\x08\0\0\0"s, kRawBytes), true, ""},
      {"ORF of the RS mark", "P1.orf", image_bytes("IIRS\x08\0\0\0"s, kRawBytes), true, ""},
      {"ORF, big-endian", "P1.orf", image_bytes("MMOR\0\0\0\x08"s, kRawBytes), true, ""},
      {"ORF of an early camera, TIFF", "P1.orf", image_bytes(kTiffII, kRawBytes), true, ""},
      {"RW2", "P2.RW2", image_bytes("IIU\0\x18\0\0\0"s, kRawBytes), true, ""},
      {"RWL", "L1.rwl", image_bytes("IIU\0\x18\0\0\0"s, kRawBytes), true, ""},
      {"RW2 named .orf", "P2.orf", image_bytes("IIU\0\x18\0\0\0"s, kRawBytes), false,
       "it looks like a Panasonic RW2: name it .rw2"},
      {"RAF", "DSCF8.RAF", image_bytes("FUJIFILMCCD-RAW 0201"s, kRawBytes), true, ""},
      {"X3F", "s.x3f", image_bytes("FOVb\0\0\x02\0"s, kRawBytes), true, ""},
      {"MRW", "m.mrw", image_bytes("\0MRM\0\0\x10\0"s, kRawBytes), true, ""},
      {"CRW", "c.crw", image_bytes("II\x1A\0\0\0HEAPCCDR\x02\0"s, kRawBytes), true, ""},
      {"ARRIRAW", "A001.ari", image_bytes("ARRI\x12\x34\x56\x78"s, kRawBytes), true, ""},
      {"ARRIRAW named .dng", "A001.dng", image_bytes("ARRI\x12\x34\x56\x78"s, kRawBytes), false,
       "it looks like an ARRI raw: name it .ari"},
      {"REDCODE", "A001.R3D", image_bytes("\0\0\0\x44RED2"s, kRawBytes), true, ""},
      {"REDCODE of the first version", "A001.r3d", image_bytes("\0\0\0\x44RED1"s, kRawBytes), true,
       ""},
      {"Rawzor", "c.rwz", image_bytes("rawzor\x01\0"s, kRawBytes), true, ""},
      {"Nokia", "n.data", image_bytes("NOKIARAW"s, kRawBytes), true, ""},
      {"a text file named .data", "n.data", image_bytes("some data", kRawBytes), false, ""},
      {"Capture One package", "p.eip", image_bytes("PK\x03\x04"s, kRawBytes), true, ""},
      {"a ZIP archive named .jpg: no name to give", "a.jpg", image_bytes("PK\x03\x04"s, 300), false,
       ""},
      {"Panasonic .raw", "p.raw", image_bytes("IIU\0\x18\0\0\0"s, kRawBytes), true, ""},
      {"Contax N Digital .raw", "k.RAW", image_bytes(std::string(25, '\0') + "ARECOYK", kRawBytes),
       true, ""},
      {"Contax N Digital named .jpg", "k.jpg", image_bytes(std::string(25, '\0') + "ARECOYK", 300),
       false, "it looks like a camera raw: name it .raw"},
      {"a headerless .raw", "n.raw", image_bytes("\x12\x34", kRawBytes), true, ""},
      // Sensor dumps with no header: taken by size, unless they start as another format.
      {"Casio BAY", "c.bay", image_bytes("\x10\x20\x30", kRawBytes), true, ""},
      {"Logitech PXN", "l.pxn", image_bytes("\x7F", kRawBytes), true, ""},
      {"OBM", "o.obm", image_bytes("\x01\x02", kRawBytes), true, ""},
      {"a headerless raw cut short", "c.bay", image_bytes("\x10", 1000), false,
       "only 1000 bytes, too few for a camera raw"},
      {"JPEG named .bay", "c.bay", image_bytes(kJpeg, kRawBytes), false, kLooksJpeg},
      {"JPEG named .raw", "c.raw", image_bytes(kJpeg, kRawBytes), false, kLooksJpeg},
      // Not photos at all.
      {"a text file", "notes.jpg", "notes about the roll, not a photo\n", false, ""},
      {"an empty file", "empty.jpg", "", false, "the file is empty"},
      {"a one-byte file", "one.jpg", "\xFF", false, ""},
      {"a PDF named .tif", "doc.tif", image_bytes("%PDF-1.7\n", 300), false, ""},
      {"Phase One's mark named .jpg: no name to give", "p.jpg", image_bytes("IIII", 300), false,
       ""},
  };
}

TEST(ImageSignature, SignatureByExtension) {
  testing::TempHome env;
  // Numbers a folder for each case, because several cases use the same file name, such as
  // scan.jpg, and would otherwise write over each other.
  int index = 0;
  for (const Case& c : cases()) {
    // judge sees at most kHeadBytes of the contents and gets the full length separately, so the
    // size rule works on the file and not on the head. For a shorter or empty file, substr gives
    // what there is. The view stays valid because the loop keeps the vector from cases() alive.
    const auto head = std::string_view(c.bytes).substr(0, kHeadBytes);
    const Verdict verdict = judge(c.name, head, c.bytes.size());
    EXPECT_EQ(verdict.image, c.image) << c.what;
    EXPECT_EQ(verdict.problem, c.problem) << c.what;

    // The same from the file on disk.
    const auto folder = env.root() / std::to_string(index++);
    // The folder has not been made at this point; the helper makes the missing parents.
    testing::write_file(folder / c.name, c.bytes);
    const int fd = ::open((folder / c.name).c_str(), O_RDONLY);
    ASSERT_GE(fd, 0) << c.what;
    // A descriptor carries no name, so the name goes in beside it and its extension still decides
    // which formats fit.
    const Verdict on_disk = judge_file(fd, c.name);
    ::close(fd);
    EXPECT_EQ(on_disk.image, c.image) << c.what << ", on disk";
    EXPECT_EQ(on_disk.problem, c.problem) << c.what << ", on disk";
  }
}

TEST(ImageSignature, AFolderIsNoImage) {
  testing::TempHome env;
  std::filesystem::create_directories(env.root() / "folder.jpg");
  // O_DIRECTORY makes the open itself fail if this were not a folder. The name ends in .jpg, so
  // the refusal cannot come from the extension; a folder opens for reading, but reading bytes from
  // it fails.
  const int fd = ::open((env.root() / "folder.jpg").c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(fd, 0);
  EXPECT_FALSE(judge_file(fd, "folder.jpg").image);
  ::close(fd);
}

// Every camera-raw name the program offers (for conversion, for tagging as raw, for
// previews) is one the check takes, with the marks of its format, at the raws' least size.
TEST(ImageSignature, EveryOfferedRawNameIsTaken) {
  // The begin and end come from two separate calls, so the function has to hand out the same
  // container each time. The views borrow their text from it. A name found in both lists is merely
  // checked twice.
  std::vector<std::string_view> names(models::camera_raw_extensions().begin(),
                                      models::camera_raw_extensions().end());
  names.insert(names.end(), models::preview_raw_extensions().begin(),
               models::preview_raw_extensions().end());
  for (auto extension : names) {
    const std::string name = "frame." + std::string(extension);
    // An extension offered elsewhere in the program but unknown to the signature table stops the
    // test here, with the name in the message.
    const auto format = format_named(name);
    ASSERT_TRUE(format) << name;
    std::string head;
    // Builds the smallest head that carries the format's mark, taking the first signature listed
    // for it; further marks of the same format are not tried here.
    for (const auto& signature : signatures()) {
      if (signature.format == *format) {
        // A mark need not be at the start, so zeros fill the space before it. The mark of the .raw
        // case above sits at offset 25: 25 zeros and its 7 letters make a head of 32 bytes.
        head = std::string(signature.offset, '\0') + std::string(signature.bytes);
        break;
      }
    }
    // A format without any mark can be told only by its name and size, so it has to be declared
    // headerless. An empty head for another format means that its signature is missing.
    EXPECT_TRUE(!head.empty() || info(*format).headerless) << name;
    // A headerless format gets one filler byte that starts no known format. Bytes that look like
    // another format would be refused under this name, as the JPEG named .bay is.
    const std::string bytes = image_bytes(head.empty() ? "\x01"s : head, kRawBytes);
    EXPECT_TRUE(judge(name, bytes.substr(0, kHeadBytes), bytes.size()).image) << name;
    // The head is the same as in the line above and only the stated size drops by one, so the size
    // alone turns the verdict. Together the two lines fix kRawBytes as the exact least size for
    // each raw name.
    EXPECT_FALSE(judge(name, bytes.substr(0, kHeadBytes), bytes.size() - 1).image) << name;
  }
}

}  // namespace
}  // namespace gl::image
