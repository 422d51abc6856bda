// Every writer of a user's file meets links alike (copy_file, convert_to_dng, write_metadata
// and import_gldata, each with the real tools): the file a link names is written in its own
// folder and the link stays; a dangling link or a loop is refused with its own text, and
// nothing is made where it points.
#include <gtest/gtest.h>
#include <vips/vips.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "commands/dng/dng.h"
#include "commands/dng/synthetic_raw.h"
#include "commands/files/files.h"
#include "commands/gldata/gldata.h"
#include "commands/metadata/metadata.h"
#include "core/files/fs.h"
#include "core/json/json.h"
#include "core/safe_write/write_target.h"
#include "support/dispatch_harness.h"
#include "support/expect.h"
#include "support/test_files.h"

namespace gl {
namespace {

namespace stdfs = std::filesystem;
using testing::names_in;
using testing::read_file;

constexpr const char* kExifTool = "/usr/bin/exiftool";

void write_jpeg(const stdfs::path& path) {
  static const bool started = VIPS_INIT("grainledger-tests") == 0;
  ASSERT_TRUE(started);
  VipsImage* image = nullptr;
  ASSERT_EQ(vips_black(&image, 8, 6, "bands", 3, nullptr), 0);
  ASSERT_EQ(vips_jpegsave(image, path.c_str(), nullptr), 0);
  g_object_unref(image);
}

const std::string kGlData =
    R"({"version":"1","exported":"x","source":"s","records":[{"camera":{"make":"Nikon",)"
    R"("model":"FM2"},"lens":{"name":"Nikkor","focal_length":"50"},"film":{"manufacturer":)"
    R"("Kodak","type":"Portra","iso":"400"},"exif":{"date_time_original":"2024:05:01 10:00:00",)"
    R"("exposure_time":"1/125","f_number":"8","exposure_compensation":"0","flash":"No Flash"}}]})";

class WriteTargetsTest : public ::testing::Test {
 protected:
  WriteTargetsTest() {
    backend_.home.set("PATH", stdfs::path("/usr/bin:/bin"));
    metadata::register_metadata_commands(table_);
    stdfs::create_directories(sources_);
    write_jpeg(sources_ / "scan.jpg");
    testing::SyntheticRaw{}.write(sources_ / "scan.dng");
    testing::write_file(sources_ / "roll.gldata", kGlData);
  }

  // One writer: the extension of the files it writes, the write of `target` as its answer
  // ("ok" or the error text), the text it refuses with for a reason, and whether a file holds
  // what it writes.
  struct Writer {
    const char* name;
    const char* extension;
    std::function<std::string(const stdfs::path& target)> write;
    std::function<std::string(const std::string& reason)> refusal;
    std::function<bool(const stdfs::path& file)> wrote;
  };

  std::vector<Writer> writers() {
    const auto tagged = [](const stdfs::path& file) {
      return read_file(file).find("Nikon") != std::string::npos;
    };
    return {
        {"copy_file", ".jpg",
         [this](const stdfs::path& target) {
           auto copied = files::copy_file((sources_ / "scan.jpg").string(), target.string());
           return copied ? "ok" : copied.error();
         },
         [](const std::string& reason) { return "Failed to copy file: " + reason; },
         [this](const stdfs::path& file) {
           return read_file(file) == read_file(sources_ / "scan.jpg");
         }},
        {"convert_to_dng", ".dng",
         [this](const stdfs::path& target) {
           auto converted = dng::convert_to_dng_impl((sources_ / "scan.dng").string(),
                                                     target.string(), backend_.logger);
           return converted ? "ok" : converted.error();
         },
         [](const std::string& reason) { return "Failed to create output file: " + reason; },
         [](const stdfs::path& file) { return read_file(file).starts_with("II*"); }},
        {"write_metadata", ".jpg",
         [this](const stdfs::path& target) {
           const json::Value args = {{"photoPaths", {target.string()}},
                                     {"metadata", {{"camera_make", "Nikon"}}}};
           const std::string answer =
               testing::call(table_, backend_.app, "write_metadata", json::write_compact(args));
           return answer == "ok 1" ? "ok" : answer.substr(answer.find(' ') + 1);
         },
         [](const std::string& reason) { return reason; }, tagged},
        {"import_gldata", ".jpg",
         [this](const stdfs::path& target) {
           gldata::LocateExifTool real = [] { return Result<stdfs::path>(kExifTool); };
           auto imported =
               gldata::import_gldata((sources_ / "roll.gldata").string(), {target.string()}, real);
           return imported ? "ok" : imported.error();
         },
         [](const std::string& reason) {
           return "Completed with errors:\nPhoto 1: " + reason + "\n\nSuccessful: 0/1";
         },
         tagged},
    };
  }

  testing::Backend backend_;
  CommandTable table_;
  stdfs::path sources_ = backend_.home.home() / "sources";
};

TEST_F(WriteTargetsTest, LinksDanglingLinksAndLoopsForEveryWriter) {
  if (!stdfs::exists(kExifTool)) GTEST_SKIP() << "ExifTool is not installed";
  enum class Outcome { kWritten, kDangling, kLoop };
  struct Case {
    const char* what;
    // Makes the links in `roll` and `library` for files named "*{ext}"; the photo a user has
    // is library/frame{ext}, a JPEG.
    std::function<void(const stdfs::path& roll, const stdfs::path& library, const std::string&)>
        make;
    const char* target;  // in roll
    Outcome outcome;
  };
  const Case cases[] = {
      {"a link to a file in another folder",
       [](const stdfs::path& roll, const stdfs::path&, const std::string& ext) {
         stdfs::create_symlink("../library/frame" + ext, roll / ("frame" + ext));
       },
       "frame", Outcome::kWritten},
      {"a chain of links, relative then absolute",
       [](const stdfs::path& roll, const stdfs::path& library, const std::string& ext) {
         stdfs::create_symlink("chained" + ext, roll / ("frame" + ext));
         stdfs::create_symlink(library / ("frame" + ext), roll / ("chained" + ext));
       },
       "frame", Outcome::kWritten},
      {"a linked folder on the way",
       [](const stdfs::path& roll, const stdfs::path& library, const std::string&) {
         stdfs::create_directory_symlink(library, roll / "linked");
       },
       "linked/frame", Outcome::kWritten},
      {"a dangling link",
       [](const stdfs::path& roll, const stdfs::path&, const std::string& ext) {
         stdfs::create_symlink("../library/gone" + ext, roll / ("frame" + ext));
       },
       "frame", Outcome::kDangling},
      {"a chain of links ending at nothing",
       [](const stdfs::path& roll, const stdfs::path& library, const std::string& ext) {
         stdfs::create_symlink("chained" + ext, roll / ("frame" + ext));
         stdfs::create_symlink(library / ("gone" + ext), roll / ("chained" + ext));
       },
       "frame", Outcome::kDangling},
      {"a link into a folder that is not there",
       [](const stdfs::path& roll, const stdfs::path& library, const std::string& ext) {
         stdfs::create_symlink(library / "nowhere" / ("frame" + ext), roll / ("frame" + ext));
       },
       "frame", Outcome::kDangling},
      {"two links naming each other",
       [](const stdfs::path& roll, const stdfs::path&, const std::string& ext) {
         stdfs::create_symlink("b" + ext, roll / ("a" + ext));
         stdfs::create_symlink("a" + ext, roll / ("b" + ext));
       },
       "a", Outcome::kLoop},
      {"a link naming itself",
       [](const stdfs::path& roll, const stdfs::path&, const std::string& ext) {
         stdfs::create_symlink("frame" + ext, roll / ("frame" + ext));
       },
       "frame", Outcome::kLoop},
  };
  int run = 0;
  for (const Writer& writer : writers()) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(writer.name) + ": " + c.what);
      const stdfs::path base = backend_.home.home() / ("run " + std::to_string(++run));
      const stdfs::path roll = base / "roll", library = base / "library";
      stdfs::create_directories(roll);
      stdfs::create_directories(library);
      const std::string ext = writer.extension;
      const stdfs::path users = library / ("frame" + ext);
      write_jpeg(users);
      const std::string before = read_file(users);
      c.make(roll, library, ext);
      const auto roll_names = names_in(roll), library_names = names_in(library);
      const stdfs::path target = roll / (std::string(c.target) + ext);

      const std::string answer = writer.write(target);
      switch (c.outcome) {
        case Outcome::kWritten:
          EXPECT_EQ(answer, "ok");
          EXPECT_TRUE(writer.wrote(users));
          break;
        case Outcome::kDangling:
          EXPECT_EQ(answer, writer.refusal(fs::dangling_link_text(target)));
          EXPECT_EQ(read_file(users), before);
          break;
        case Outcome::kLoop:
          EXPECT_EQ(answer, writer.refusal(fs::link_loop_text(target)));
          EXPECT_EQ(read_file(users), before);
          break;
      }
      // Every link is still a link, and nothing was made or left in either folder.
      for (const auto& entry : stdfs::directory_iterator(roll)) {
        EXPECT_TRUE(stdfs::is_symlink(entry.symlink_status())) << entry.path();
      }
      EXPECT_EQ(names_in(roll), roll_names);
      EXPECT_EQ(names_in(library), library_names);
    }
  }
}

}  // namespace
}  // namespace gl
