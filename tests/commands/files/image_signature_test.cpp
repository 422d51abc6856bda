// Telling photos from other files by their first bytes: files written by libvips in each
// format the page offers, the leading bytes of the camera-raw formats, and files that only
// carry a photo's name.
#include "commands/files/image_signature.h"

#include <gtest/gtest.h>
#include <vips/vips.h>

#include <filesystem>
#include <string>

#include "commands/files/files.h"
#include "support/temp_home.h"
#include "support/test_files.h"

namespace gl::files {
namespace {

namespace stdfs = std::filesystem;
using namespace std::string_literals;

bool write_image(const stdfs::path& path) {
  static const bool ready = VIPS_INIT("grainledger_tests") == 0;
  if (!ready) return false;
  VipsImage* image = nullptr;
  if (vips_black(&image, 8, 6, "bands", 3, nullptr) != 0) return false;
  const int saved = vips_image_write_to_file(image, path.c_str(), nullptr);
  g_object_unref(image);
  return saved == 0;
}

TEST(ImageSignatureTest, FilesWrittenByLibvips) {
  testing::TempHome env;
  for (const char* name : {"scan.jpg", "scan.tif", "scan.png", "scan.heic"}) {
    const stdfs::path path = env.root() / name;
    if (!write_image(path)) {
      // HEIC needs libheif's encoder, which a build may lack.
      EXPECT_STREQ(name, "scan.heic") << vips_error_buffer();
      vips_error_clear();
      continue;
    }
    EXPECT_TRUE(looks_like_image(path.string())) << name;
  }
}

TEST(ImageSignatureTest, LeadingBytes) {
  struct Case {
    const char* what;
    std::string head;
    bool image;
  };
  const Case cases[] = {
      {"DNG and TIFF-based raws, little-endian", "II*\0\x08\0\0\0"s, true},
      {"TIFF, big-endian", "MM\0*\0\0\0\x08"s, true},
      {"BigTIFF", "II+\0\x08\0\0\0"s, true},
      {"Olympus ORF", "IIRO\x08\0\0\0"s, true},
      {"Panasonic RW2", "IIU\0\x18\0\0\0"s, true},
      {"Fujifilm RAF", "FUJIFILMCCD-RAW 0201"s, true},
      {"Canon CR3",
       "\0\0\0\x18"
       "ftypcrx \0\0\0\x01"s,
       true},
      {"HEIF with the mif1 brand",
       "\0\0\0\x1C"
       "ftypmif1\0\0\0\0"s,
       true},
      {"Canon CRW", "II\x1A\0\0\0HEAPCCDR\x02\0"s, true},
      {"Sigma X3F", "FOVb\0\0\x02\0"s, true},
      {"Minolta MRW", "\0MRM\0\0\x10\0"s, true},
      {"a text file", "just some notes\n"s, false},
      {"an MP4 video",
       "\0\0\0\x18"
       "ftypisom\0\0\x02\0"s,
       false},
      {"a JPEG cut after two bytes", "\xFF\xD8"s, false},
      {"a PDF", "%PDF-1.7\n"s, false},
      {"empty", ""s, false},
  };
  for (const auto& c : cases) EXPECT_EQ(has_image_signature(c.head), c.image) << c.what;
}

TEST(ImageSignatureTest, FileStatsSayWhetherAFileIsAnImage) {
  testing::TempHome env;
  const stdfs::path d = env.root() / "roll";
  stdfs::create_directories(d);
  ASSERT_TRUE(write_image(d / "real.jpg")) << vips_error_buffer();
  testing::write_file(d / "fake.jpg", "not a photo at all\n");
  testing::write_file(d / "empty.jpg", "");
  stdfs::create_directories(d / "folder.jpg");
  stdfs::create_symlink(d / "real.jpg", d / "link.jpg");
  if (auto probe = get_file_stats((d / "real.jpg").string());
      !probe && probe.error().rfind("Failed to get creation time: ", 0) == 0) {
    GTEST_SKIP() << "this file system keeps no birth times";
  }
  struct Case {
    const char* name;
    bool image;
  };
  for (const Case& c : {Case{"real.jpg", true}, Case{"link.jpg", true}, Case{"fake.jpg", false},
                        Case{"empty.jpg", false}, Case{"folder.jpg", false}}) {
    auto stats = get_file_stats((d / c.name).string());
    ASSERT_TRUE(stats) << stats.error();
    EXPECT_EQ(stats->is_image, c.image) << c.name;
  }
}

}  // namespace
}  // namespace gl::files
