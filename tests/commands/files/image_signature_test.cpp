// Telling photos from other files on disk: files written by libvips in each format the page
// offers, and what get_file_stats says of photos under wrong names, cut off or only named
// like one (the table of formats and names is tested in core).
#include "commands/files/image_signature.h"

#include <gtest/gtest.h>
#include <vips/vips.h>

#include <filesystem>
#include <optional>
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
    EXPECT_TRUE(looks_like_image(path.string(), path.string()).image) << name;
  }
}

// What the check before writing reads: whether the photo is one to tag, and if not why, in
// the words the page puts after "not an image that can be tagged".
TEST(ImageSignatureTest, FileStatsSayWhetherAFileIsAnImage) {
  testing::TempHome env;
  const stdfs::path d = env.root() / "roll";
  stdfs::create_directories(d);
  ASSERT_TRUE(write_image(d / "real.jpg")) << vips_error_buffer();
  stdfs::copy_file(d / "real.jpg", d / "jpeg.tif");
  testing::write_file(d / "fake.jpg", "not a photo at all\n");
  testing::write_file(d / "empty.jpg", "");
  testing::write_file(d / "cut.jpg", "\xFF\xD8\xFF");
  stdfs::create_directories(d / "folder.jpg");
  stdfs::create_symlink(d / "real.jpg", d / "link.jpg");
  // ExifTool is given the file the link names, and goes by that name.
  stdfs::create_symlink(d / "jpeg.tif", d / "link-to-tif.jpg");
  struct Case {
    const char* name;
    bool image;
    std::optional<std::string> problem;
  };
  const Case cases[] = {
      {"real.jpg", true, std::nullopt},
      {"link.jpg", true, std::nullopt},
      {"jpeg.tif", false, "it looks like a JPEG: name it .jpg"},
      {"link-to-tif.jpg", false, "it looks like a JPEG: name it .jpg"},
      {"cut.jpg", false, "only 3 bytes, too few for a JPEG"},
      {"fake.jpg", false, std::nullopt},
      {"empty.jpg", false, "the file is empty"},
      {"folder.jpg", false, std::nullopt},
  };
  for (const Case& c : cases) {
    auto stats = get_file_stats((d / c.name).string());
    ASSERT_TRUE(stats) << stats.error();
    EXPECT_EQ(stats->is_image, c.image) << c.name;
    EXPECT_EQ(stats->image_problem, c.problem) << c.name;
  }
}

}  // namespace
}  // namespace gl::files
