// Writing and erasing tags: the exact argument lists through a recording fake ExifTool, the
// log lines and failure texts, round trips on the real ExifTool over small JPEG and TIFF
// files made here, and the 35 mm equivalent.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vips/vips.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>

#include "commands/exiftool/exiftool.h"
#include "commands/gldata/gldata.h"
#include "commands/metadata/metadata.h"
#include "commands/metadata/photo_path.h"
#include "core/json/json.h"
#include "models/film_types.h"
#include "support/dispatch_harness.h"
#include "support/recording_fake.h"
#include "support/swapped_temporary.h"
#include "support/temp_home.h"
#include "support/test_files.h"
#include "support/xattr_folder.h"

namespace gl::metadata {
namespace {

using gl::testing::read_file;

namespace fs = std::filesystem;
using testing::call;

void touch(const fs::path& path) { std::ofstream(path) << "x"; }

// The full erase's answer as the count alone ("ok 2"), as clear_grainledger_metadata answers;
// an error as it is. For the tests of the count; those of the reasons read the whole answer.
std::string counted(const std::string& answer) {
  if (answer.rfind("ok ", 0) != 0) return answer;
  const json::Value value = json::parse(answer.substr(3)).value();
  return value.is_object() ? "ok " + value.at("cleared").dump() : answer;
}

// A photo whose name holds "fail" makes the fake ExifTool fail with a message on both streams.
// A photo whose name holds "warn" gets a tag warning and a value warning with exit status 0,
// as ExifTool gives them; one whose name holds "tagonly" gets the tag warning alone.
// Otherwise it writes the new copy of the photo where it is asked to, different each run (an
// erase that leaves a photo as it was does not count).
const std::string kFailsOnRequest =
    "case \"$last\" in *fail*) echo 'out text'; printf 'Error: cannot write\\n' >&2; exit 1;; "
    "esac\n"
    "out=; prev=; for a in \"$@\"; do [ \"$prev\" = -o ] && out=$a; prev=$a; done\n"
    "if [ \"$out\" = - ]; then printf 'rewritten by %s' \"$$\"; "
    "elif [ -n \"$out\" ]; then printf 'rewritten by %s' \"$$\" > \"$out\"; fi\n"
    "case \"$last\" in *warn*|*tagonly*) printf 'Warning: Sorry, EXIF:LensManufacturer "
    "doesn'\"'\"'t "
    "exist or isn'\"'\"'t writable\\n' >&2;; esac\n"
    "case \"$last\" in *warn*) printf 'Warning: Not a floating point number for "
    "ExifIFD:FocalLength\\nWarning: Value above int16u maximum for IFD0:ISO\\n' >&2;; esac\n"
    "exit 0\n";

class MetadataCommandsTest : public ::testing::Test {
 protected:
  MetadataCommandsTest() {
    register_metadata_commands(table_);
    backend_.home.set("PATH", bin_);
    auto logger = backend_.logger.lock();
    (void)(*logger)->set_enabled(true);
    (void)(*logger)->clear_logs();
    photos_ = backend_.home.home() / "roll one";
    fs::create_directories(photos_);
  }

  std::string run(const std::string& name, const json::Value& args) {
    return call(table_, backend_.app, name, json::write_compact(args));
  }
  // Whether ExifTool was given its standard input as the file: "/dev/stdin", or (for a camera raw,
  // told by its extension) a name with the photo's extension in a private folder that leads there.
  static bool reads_stdin(const fs::path& file) {
    return file == "/dev/stdin" ||
           file.parent_path().filename().string().starts_with("grainledger-");
  }
  // The runs with a write into a new file ("-o -", first or after the namespace
  // configuration, and the photo read from standard input, "/dev/stdin" last) shown as the rewrite
  // in place it stands for.
  std::vector<std::vector<std::string>> runs() const {
    std::vector<std::vector<std::string>> out;
    for (auto& run : fake_.runs()) {
      auto& args = out.emplace_back(std::move(run.args));
      const std::size_t at = !args.empty() && args[0] == "-config" ? 2 : 0;
      if (args.size() < at + 3 || args[at] != "-o" || args[at + 1] != "-") continue;
      args[at] = "-overwrite_original";
      args.erase(args.begin() + static_cast<std::ptrdiff_t>(at) + 1);
      if (reads_stdin(args.back())) args.back() = run.input;
    }
    return out;
  }
  // The argument list of golden/{name}.args, one argument a line, "$HOME" standing for the
  // temporary home folder. Written by hand from ExifTool's documented order, never by the
  // code under test.
  std::vector<std::string> golden(const std::string& name) const {
    const auto file = fs::path(GL_TESTS_DIR) / "commands/metadata/golden" / (name + ".args");
    const std::string home = backend_.home.home().string();
    std::vector<std::string> out;
    std::istringstream text(read_file(file));
    for (std::string line; std::getline(text, line);) {
      if (line.starts_with("$HOME")) line = home + line.substr(5);
      out.push_back(line);
    }
    EXPECT_FALSE(out.empty()) << file;
    return out;
  }
  std::vector<std::string> config_args() const {
    return {"-config",
            (backend_.home.data() / kAppIdentifier / "grainledger_exiftool.config").string()};
  }
  // The log lines after their stamp, "[LEVEL] text"; lines of the switch itself left out.
  std::vector<std::string> log_lines() {
    std::vector<std::string> out;
    std::stringstream text(read_file(backend_.home.app_data() / "logs" / "debug.log"));
    std::string line;
    while (std::getline(text, line)) {
      const size_t stamp_end = line.find("] ");
      if (line.empty() || line[0] != '[' || stamp_end == std::string::npos) {
        if (!out.empty()) out.back() += "\n" + line;  // a message with a line break
        continue;
      }
      out.push_back(line.substr(stamp_end + 2));
    }
    std::erase_if(out, [](const std::string& l) { return l[0] != '['; });
    return out;
  }

  testing::Backend backend_;
  CommandTable table_;
  fs::path bin_ = backend_.home.home() / "bin";
  testing::FakeExifTool fake_{bin_, kFailsOnRequest};
  fs::path photos_;
};

TEST_F(MetadataCommandsTest, ArgumentListsOfEveryCommand) {
  const fs::path jpeg = photos_ / "frame 1.jpg";
  const fs::path raw = photos_ / "frame 2.NEF";
  touch(jpeg);
  touch(raw);
  const json::Value paths = {jpeg.string(), raw.string()};

  ASSERT_EQ(run("write_metadata", {{"photoPaths", paths}, {"metadata", json::Value::object()}}),
            "ok 2");
  ASSERT_EQ(counted(run("clear_all_metadata", {{"photoPaths", paths}})), "ok 2");
  ASSERT_EQ(run("clear_grainledger_metadata", {{"photoPaths", {jpeg.string()}}}), "ok 1");
  ASSERT_EQ(run("clear_grainledger_metadata",
                {{"photoPaths", {jpeg.string()}}, {"includeIso", true}, {"includeLens", nullptr}}),
            "ok 1");
  ASSERT_EQ(run("clear_grainledger_metadata",
                {{"photoPaths", {jpeg.string()}}, {"includeIso", false}, {"includeLens", true}}),
            "ok 1");
  ASSERT_EQ(run("clear_grainledger_metadata",
                {{"photoPaths", {jpeg.string()}}, {"includeIso", true}, {"includeLens", true}}),
            "ok 1");

  // The writes and the erasers alike read the photo from standard input and write its new
  // copy to standard output: ExifTool is given no file name.
  const auto given = fake_.runs();
  ASSERT_EQ(given.size(), 8u);
  for (size_t i = 0; i < given.size(); ++i) {
    const auto& args = given[i].args;
    ASSERT_FALSE(args.empty());
    const std::size_t at = args[0] == "-config" ? 2 : 0;  // after the configuration, if any
    ASSERT_GE(args.size(), at + 3);
    EXPECT_EQ(args[at], "-o") << i;
    EXPECT_EQ(args[at + 1], "-") << i;
    EXPECT_TRUE(reads_stdin(args.back())) << i;
    const fs::path photo = given[i].input;
    EXPECT_EQ(photo.parent_path(), photos_) << i;
    EXPECT_TRUE(read_file(photo).starts_with("rewritten by ")) << "the new copy replaced the photo";
    EXPECT_EQ(testing::names_in(photos_).size(), 2u) << "nothing left beside the photos";
  }
  const auto all = runs();
  ASSERT_EQ(all.size(), 8u);
  const char* goldens[] = {"write_jpg",
                           "write_raw",
                           "clear_all_jpg",
                           "clear_all_raw",
                           "clear_grainledger",
                           "clear_grainledger_iso",
                           "clear_grainledger_lens",
                           "clear_grainledger_iso_lens"};
  for (size_t i = 0; i < all.size(); ++i) EXPECT_EQ(all[i], golden(goldens[i])) << goldens[i];
  // The writes and the full erase name the XMP-grainledger group (a write empties its tags
  // when the record has no film), so their runs begin with the namespace configuration.
  auto body = [&](size_t i) {
    const bool erases_the_group = i <= 3;
    EXPECT_EQ(all[i][0] == "-config", erases_the_group) << goldens[i];
    if (!erases_the_group) return all[i];
    EXPECT_EQ(std::vector<std::string>(all[i].begin(), all[i].begin() + 2), config_args());
    return std::vector<std::string>(all[i].begin() + 2, all[i].end());
  };
  const models::PhotoMetadata empty;
  // With no custom configuration stored, the built-in film types are the stock keywords.
  const std::vector<std::string> stock_keywords = models::stock_keywords("");
  const auto tags = models::to_exiftool_args(empty, stock_keywords);

  const auto write_jpeg = body(0);
  EXPECT_EQ(write_jpeg.size(), 104 + tags.size() + 1);
  EXPECT_EQ(write_jpeg.back(), jpeg.string());
  const std::vector<std::string> leading_and_make = {
      "-overwrite_original", "-P",     "-Software=",  "-EXIF:Software=",
      "-XMP:CreatorTool=",   "-Make=", "-EXIF:Make=", "-Model=",
      "-EXIF:Model="};
  EXPECT_EQ(std::vector<std::string>(write_jpeg.begin(), write_jpeg.begin() + 9), leading_and_make);
  // The date clears end the clears, in the full order, just before the tag arguments.
  EXPECT_EQ(std::vector<std::string>(write_jpeg.begin() + 91, write_jpeg.begin() + 104),
            (std::vector<std::string>{
                "-MetadataDate=", "-XMP:MetadataDate=", "-CreateDate=", "-EXIF:CreateDate=",
                "-XMP:CreateDate=", "-DateTimeOriginal=", "-EXIF:DateTimeOriginal=",
                "-XMP:DateTimeOriginal=", "-DateTimeDigitized=", "-EXIF:DateTimeDigitized=",
                "-ModifyDate=", "-EXIF:ModifyDate=", "-XMP:ModifyDate="}));
  EXPECT_EQ(std::vector<std::string>(write_jpeg.begin() + 104, write_jpeg.end() - 1), tags);

  const auto write_raw = body(1);
  EXPECT_EQ(write_raw.size(), 83 + tags.size() + 1);
  const std::vector<std::string> raw_start = {"-overwrite_original",
                                              "-P",
                                              "-Software=",
                                              "-EXIF:Software=",
                                              "-XMP:CreatorTool=",
                                              "-UniqueCameraModel=",
                                              "-EXIF:UniqueCameraModel=",
                                              "-LensModel=",
                                              "-EXIF:LensModel=",
                                              "-XMP:Lens=",
                                              "-LensMake="};
  EXPECT_EQ(std::vector<std::string>(write_raw.begin(), write_raw.begin() + 11), raw_start);
  EXPECT_EQ(std::vector<std::string>(write_raw.begin() + 72, write_raw.begin() + 76),
            (std::vector<std::string>{
                "-XMP:CreateDate=", "-XMP:DateTimeOriginal=", "-XMP:ModifyDate=", "-CreateDate="}));
  // A camera-raw photo keeps its make, model and serial among the clears…
  const std::vector<std::string> raw_clears(write_raw.begin(), write_raw.begin() + 83);
  for (const char* kept : {"-Make=", "-Model=", "-SerialNumber=", "-LensManufacturer=",
                           "-ColorSpace=", "-AsShotNeutral="}) {
    EXPECT_EQ(std::count(raw_clears.begin(), raw_clears.end(), kept), 0) << kept;
  }
  // …while the tag arguments still empty them when the record has none.
  EXPECT_EQ(std::vector<std::string>(write_raw.begin() + 83, write_raw.end() - 1), tags);
  // The exposure rows run the other way round in the raw list.
  auto at = [&](const std::vector<std::string>& list, const char* arg) {
    return std::find(list.begin(), list.end(), arg) - list.begin();
  };
  EXPECT_LT(at(write_raw, "-ExposureCompensation="), at(write_raw, "-ExposureMode="));
  EXPECT_LT(at(write_raw, "-ExposureMode="), at(write_raw, "-ExposureProgram="));
  EXPECT_GT(at(write_jpeg, "-ExposureCompensation="), at(write_jpeg, "-ExposureMode="));

  const auto clear_jpeg = body(2);
  const auto clear_raw = body(3);
  EXPECT_EQ(clear_jpeg.size(), 136u);
  EXPECT_EQ(clear_raw.size(), 115u);
  // The erase takes the stock keywords out of the list by one copy from the photo, whose
  // expression (its text in the golden files) reads the stock keywords as user parameters, and
  // leaves the user's own keywords; the record of the keyword written goes with the film's tags.
  std::vector<std::string> tail = {"-IPTC:Source=",    "-XMP:Source=", "-IPTC:SourceType=",
                                   "-XMP:SourceType=", "-api",         "ListSplit=\\xff"};
  for (std::size_t i = 0; i < stock_keywords.size(); ++i) {
    tail.push_back("-userParam");
    tail.push_back("glstock" + std::to_string(i + 1) + "=" + stock_keywords[i]);
  }
  tail.push_back("-tagsFromFile");
  tail.push_back("@");
  tail.push_back(clear_raw.end()[-8]);
  EXPECT_TRUE(tail.back().starts_with("-IPTC:Keywords-<${FileName;")) << tail.back();
  for (const char* tag : {"-XMP-grainledger:StockType=", "-XMP-grainledger:FilmManufacturer=",
                          "-XMP-grainledger:FilmName=", "-XMP-grainledger:FilmFormat=",
                          "-XMP-grainledger:ISO=", "-XMP-grainledger:StockKeyword="}) {
    tail.push_back(tag);
  }
  tail.push_back(raw.string());
  EXPECT_EQ(std::vector<std::string>(clear_raw.end() - 32, clear_raw.end()), tail);
  EXPECT_EQ(std::vector<std::string>(clear_jpeg.begin(), clear_jpeg.begin() + 104),
            std::vector<std::string>(write_jpeg.begin(), write_jpeg.begin() + 104));

  EXPECT_EQ(body(4), (std::vector<std::string>{"-overwrite_original", jpeg.string()}));
  EXPECT_EQ(body(5), (std::vector<std::string>{"-overwrite_original",
                                               "-EXIF:ISO=", "-ISO=", jpeg.string()}));
  EXPECT_EQ(body(6), (std::vector<std::string>{"-overwrite_original", "-EXIF:LensModel=",
                                               "-XMP:Lens=", "-EXIF:LensSerialNumber=",
                                               "-EXIF:FocalLengthIn35mmFormat=", jpeg.string()}));
  EXPECT_EQ(body(7).size(), 8u);
}

TEST_F(MetadataCommandsTest, DatesOnlyWritesTheDateTagsAndClearsNothing) {
  const fs::path jpeg = photos_ / "frame 1.jpg";
  const fs::path raw = photos_ / "frame 2.NEF";
  touch(jpeg);
  touch(raw);
  const json::Value paths = {jpeg.string(), raw.string()};
  const json::Value dated = {{"date_time_original", "2025:10:17 14:30:05"},
                             {"camera_make", "Nikon"}};
  struct Case {
    const char* name;
    json::Value dates_only;
    json::Value record;
    const char* golden_jpeg;
    const char* golden_raw;
  };
  const Case cases[] = {
      {"true", true, dated, "dates_only_jpg", "dates_only_raw"},
      {"true, without a date", true, json::Value::object(), "dates_only_undated_jpg",
       "dates_only_undated_raw"},
      {"false", false, dated, "write_dated_jpg", "write_dated_raw"},
      {"null", nullptr, dated, "write_dated_jpg", "write_dated_raw"},
  };
  size_t seen = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(run("write_metadata",
                  {{"photoPaths", paths}, {"metadata", c.record}, {"datesOnly", c.dates_only}}),
              "ok 2");
    const auto all = runs();
    ASSERT_EQ(all.size(), seen + 2);
    EXPECT_EQ(all[seen], golden(c.golden_jpeg));
    EXPECT_EQ(all[seen + 1], golden(c.golden_raw));
    seen = all.size();
  }
  const auto all = runs();
  const std::vector<std::string> dates = {"-overwrite_original",
                                          "-P",
                                          "-DateTimeOriginal=2025:10:17 14:30:05",
                                          "-EXIF:DateTimeOriginal=2025:10:17 14:30:05",
                                          "-CreateDate=2025:10:17 14:30:05",
                                          "-ModifyDate=2025:10:17 14:30:05",
                                          "-DateTimeDigitized=2025:10:17 14:30:05",
                                          "-XMP:DateTimeOriginal=2025:10:17 14:30:05",
                                          "-XMP:CreateDate=2025:10:17 14:30:05",
                                          "-XMP:ModifyDate=2025:10:17 14:30:05"};
  // The same list for a camera-raw photo: no clears to choose between.
  for (size_t i = 0; i < 2; ++i) {
    std::vector<std::string> body = all[i];
    EXPECT_EQ(body.back(), (i == 0 ? jpeg : raw).string());
    body.pop_back();
    EXPECT_EQ(body, dates);
  }
  EXPECT_EQ(all[2], (std::vector<std::string>{"-overwrite_original", "-P", jpeg.string()}));
  const auto lines = log_lines();
  EXPECT_EQ(std::count(lines.begin(), lines.end(),
                       "[DEBUG] Writing the date tags only; every other tag is left as it is"),
            4);
  EXPECT_EQ(std::count(lines.begin(), lines.end(),
                       "[DEBUG] ExifTool args: " + models::debug_list(std::vector<std::string>(
                                                       dates.begin() + 2, dates.end()))),
            2);
  EXPECT_EQ(run("write_metadata",
                {{"photoPaths", paths}, {"metadata", json::Value::object()}, {"datesOnly", "yes"}})
                .rfind("error invalid args `datesOnly`", 0),
            0u);
}

TEST_F(MetadataCommandsTest, WriteStopsAtTheFirstFailureAndLogsIt) {
  const fs::path first = photos_ / "a.jpg", second = photos_ / "b-fail.jpg",
                 third = photos_ / "c.jpg";
  for (const auto& p : {first, second, third}) touch(p);
  const json::Value record = {{"camera_make", "Nikon"}};
  EXPECT_EQ(
      run("write_metadata", {{"photoPaths", {first.string(), second.string(), third.string()}},
                             {"metadata", record}}),
      "error ExifTool error for " + second.string() + ": Error: cannot write\n");
  const auto all = runs();
  ASSERT_EQ(all.size(), 2u) << "the third photo is not touched";

  const auto lines = log_lines();
  ASSERT_GE(lines.size(), 11u);
  EXPECT_EQ(lines[0], "[INFO] Starting metadata write for 3 photos");
  EXPECT_EQ(lines[1].rfind("[DEBUG] Metadata: PhotoMetadata { camera_make: Some(\"Nikon\"), ", 0),
            0u);
  EXPECT_EQ(lines[2], "[INFO] Using ExifTool at: " + fake_.path().string());
  EXPECT_EQ(lines[3], "[DEBUG] Processing photo 1/3: " + first.string());
  EXPECT_EQ(lines[4],
            "[DEBUG] Clearing existing Software, Make, and Model tags before writing new values");
  EXPECT_EQ(lines[5],
            "[DEBUG] ExifTool args: " + models::debug_list(models::to_exiftool_args(
                                            json::from_value<models::PhotoMetadata>(record).value(),
                                            models::stock_keywords(""))));
  EXPECT_EQ(lines[6].rfind("[PERF] Photo 1 processed took ", 0), 0u);
  EXPECT_EQ(lines[7], "[DEBUG] Processing photo 2/3: " + second.string());
  // ExifTool's standard output is the new file (dropped with it): the line is empty.
  const std::vector<std::string> end(lines.end() - 3, lines.end());
  EXPECT_EQ(end,
            (std::vector<std::string>{
                "[ERROR] ExifTool error for " + second.string() + ": Error: cannot write\n",
                "[DEBUG] ExifTool stdout: ", "[DEBUG] ExifTool stderr: Error: cannot write\n"}));
}

// Texts ExifTool would read as another number (hex digits, an exponent, up to a comma), take
// without a sign, or clamp to its tag's range; none of them reaches ExifTool. The rest are
// written as the number they are.
TEST_F(MetadataCommandsTest, NumbersThatAreNotPlainAreRefusedBeforeExiftoolRuns) {
  const fs::path photo = photos_ / "a.jpg";
  touch(photo);
  constexpr const char* kWhole = " (expected a whole number from 1 to 65535)";
  constexpr const char* kFocal =
      " (expected a decimal number of millimetres from 1/4294967295 to 4294967295)";
  constexpr const char* kFocal35 = " (expected a whole number of millimetres from 1 to 65535)";
  constexpr const char* kPositive = " (expected a decimal number from 1/4294967295 to 4294967295)";
  constexpr const char* kShutter =
      " (expected a decimal number or fraction from 1/4294967295 to 4294967295)";
  constexpr const char* kSigned =
      " (expected a decimal number or fraction from -2147483647 to 2147483647)";
  struct Case {
    const char* field;
    const char* value;
    const char* refusal;  // after "Invalid {field}: {value}"; null: written
    const char* written;  // the tag argument that carries it
  };
  const Case cases[] = {
      {"film_iso", "abc", kWhole, nullptr},
      {"film_iso", "1e3", kWhole, nullptr},
      {"film_iso", "0x1F", kWhole, nullptr},
      {"film_iso", "400.5", kWhole, nullptr},
      {"film_iso", " 400", kWhole, nullptr},
      {"film_iso", "0", kWhole, nullptr},
      {"film_iso", "99999", kWhole, nullptr},
      {"focal_length", "4,000", kFocal, nullptr},
      {"focal_length", "0", kFocal, nullptr},
      {"focal_length", "4294967296", kFocal, nullptr},
      {"focal_length", "0.0000000001", kFocal, nullptr},
      {"focal_length", "50 mm ", kFocal, nullptr},
      {"focal_length", "mm", kFocal, nullptr},
      {"focal_length_35mm", "+50", kFocal35, nullptr},
      {"focal_length_35mm", "1.5", kFocal35, nullptr},
      {"focal_length_35mm", "0.001", kFocal35, nullptr},
      {"focal_length_35mm", "65536", kFocal35, nullptr},
      {"max_aperture", "-5", kPositive, nullptr},
      {"max_aperture", "f/2.8", kPositive, nullptr},
      {"max_aperture", "1e20", kPositive, nullptr},
      {"max_aperture", "100000000000000000000", kPositive, nullptr},
      {"aperture_value", "1.4e1", kPositive, nullptr},
      {"aperture_value", "0", kPositive, nullptr},
      {"shutter_speed", "1/0", kShutter, nullptr},
      {"shutter_speed", "-1/125", kShutter, nullptr},
      {"shutter_speed", "1/4294967296", kShutter, nullptr},
      {"shutter_speed", "0/1", kShutter, nullptr},
      {"exposure_compensation", "+-1", kSigned, nullptr},
      {"exposure_compensation", "2147483648", kSigned, nullptr},
      {"exposure_compensation", "-1/2147483648", kSigned, nullptr},
      // Plain numbers, and the empty text that empties a tag, are written.
      {"film_iso", "400", nullptr, "-ISO=400"},
      {"film_iso", "0400", nullptr, "-ISO=400"},
      {"film_iso", "", nullptr, "-ISO="},
      {"focal_length", "50", nullptr, "-FocalLength=50"},
      {"focal_length", "50.", nullptr, "-FocalLength=50"},
      {"focal_length", ".95", nullptr, "-FocalLength=0.95"},
      {"focal_length", "50mm", nullptr, "-FocalLength=50"},
      {"focal_length", "50 mm", nullptr, "-FocalLength=50"},
      {"focal_length", "4294967295", nullptr, "-FocalLength=4294967295"},
      {"focal_length_35mm", "50.", nullptr, "-FocalLengthIn35mmFormat=50"},
      {"focal_length_35mm", "75 mm", nullptr, "-FocalLengthIn35mmFormat=75"},
      {"max_aperture", "2.8", nullptr, "-MaxApertureValue=2.8"},
      {"max_aperture", "1.", nullptr, "-MaxApertureValue=1"},
      // The APEX tags hold no f-number below 1: they are emptied, FNumber takes it.
      {"max_aperture", ".95", nullptr, "-MaxApertureValue="},
      {"aperture_value", "0.95", nullptr, "-ApertureValue="},
      {"aperture_value", ".95", nullptr, "-EXIF:FNumber=0.95"},
      {"shutter_speed", "1/125", nullptr, "-ShutterSpeed=1/125"},
      {"shutter_speed", "0.5", nullptr, "-ShutterSpeed=0.5"},
      {"shutter_speed", ".5", nullptr, "-ShutterSpeed=0.5"},
      {"exposure_compensation", "-1/3", nullptr, "-ExposureCompensation=-1/3"},
      {"exposure_compensation", "+0.7", nullptr, "-ExposureCompensation=0.7"},
      {"exposure_compensation", "-.5", nullptr, "-ExposureCompensation=-0.5"},
      {"exposure_compensation", "0", nullptr, "-ExposureCompensation=0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " = " + c.value);
    fake_.clear();
    const json::Value record = {{"camera_make", "Nikon"}, {c.field, c.value}};
    const std::string answer =
        run("write_metadata", {{"photoPaths", {photo.string()}}, {"metadata", record}});
    if (c.refusal == nullptr) {
      EXPECT_EQ(answer, "ok 1");
      ASSERT_EQ(runs().size(), 1u);
      const auto args = runs()[0];
      EXPECT_NE(std::find(args.begin(), args.end(), c.written), args.end());
    } else {
      EXPECT_EQ(answer, std::string("error Invalid ") + c.field + ": " + c.value + c.refusal);
      EXPECT_TRUE(runs().empty()) << "ExifTool ran for a refused record";
    }
  }
  // The first refused field in record order is the one named.
  EXPECT_EQ(run("write_metadata", {{"photoPaths", {photo.string()}},
                                   {"metadata", {{"film_iso", "abc"}, {"focal_length", "x"}}}}),
            std::string("error Invalid focal_length: x") + kFocal);
  // A date-only write takes no number from the record, so none is refused.
  fake_.clear();
  EXPECT_EQ(run("write_metadata", {{"photoPaths", {photo.string()}},
                                   {"metadata", {{"film_iso", "abc"}}},
                                   {"datesOnly", true}}),
            "ok 1");
  const auto lines = log_lines();
  EXPECT_NE(
      std::find(lines.begin(), lines.end(), std::string("[ERROR] Invalid film_iso: abc") + kWhole),
      lines.end());
}

// ExifTool leaves a tag whose value it cannot take unwritten and still ends with status 0.
TEST_F(MetadataCommandsTest, ValueWarningsAreErrorsAndTagWarningsAreNot) {
  const fs::path first = photos_ / "a-tagonly.jpg", second = photos_ / "b-warn.jpg",
                 third = photos_ / "c.jpg";
  for (const auto& p : {first, second, third}) touch(p);
  const std::string expected = "ExifTool warning for " + second.string() +
                               ": Not a floating point number for ExifIFD:FocalLength; Value "
                               "above int16u maximum for IFD0:ISO";
  EXPECT_EQ(
      run("write_metadata", {{"photoPaths", {first.string(), second.string(), third.string()}},
                             {"metadata", {{"camera_make", "Nikon"}}}}),
      "error " + expected);
  EXPECT_EQ(runs().size(), 2u) << "the photo after the warning is not touched";
  // The photo whose value was refused keeps its bytes: the copy ExifTool wrote is dropped.
  EXPECT_TRUE(read_file(first).starts_with("rewritten by "));
  EXPECT_EQ(read_file(second), "x");
  EXPECT_EQ(read_file(third), "x");
  EXPECT_EQ(testing::names_in(photos_),
            (std::vector<std::string>{"a-tagonly.jpg", "b-warn.jpg", "c.jpg"}));
  const auto lines = log_lines();
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[lines.size() - 3], "[ERROR] " + expected);
  EXPECT_EQ(lines.back().rfind("[DEBUG] ExifTool stderr: Warning: Sorry, ", 0), 0u);
}

// A NUL would end the value at the process boundary ("Nik" written for "Nik\0on").
TEST_F(MetadataCommandsTest, ANulInAValueIsRefusedNamingTheField) {
  const fs::path photo = photos_ / "a.jpg";
  touch(photo);
  const std::string path = json::write_compact(json::Value(photo.string()));
  struct Case {
    const char* metadata;
    const char* dates_only;
    const char* answer;
  };
  const Case cases[] = {
      {R"({"camera_make":"Nik\u0000on"})", "false",
       "error Invalid camera_make: contains a NUL character"},
      {R"({"lens_serial":"L\u0000","film_iso":"abc"})", "false",
       "error Invalid lens_serial: contains a NUL character"},
      {R"({"flash_mode":"\u0000"})", "false", "error Invalid flash_mode: contains a NUL character"},
      {R"({"date_time_original":"2024:05:01\u0000 10:00:00"})", "true",
       "error Invalid date_time_original: contains a NUL character"},
      // A date-only write looks at the date alone.
      {R"({"camera_make":"Nik\u0000on","date_time_original":"2024:05:01 10:00:00"})", "true",
       "ok 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.metadata);
    fake_.clear();
    EXPECT_EQ(call(table_, backend_.app, "write_metadata",
                   std::string(R"({"photoPaths":[)") + path + R"(],"metadata":)" + c.metadata +
                       R"(,"datesOnly":)" + c.dates_only + "}"),
              c.answer);
    EXPECT_EQ(runs().size(), std::string(c.answer) == "ok 1" ? 1u : 0u);
  }
  EXPECT_TRUE(read_file(photo).starts_with("rewritten by "));
}

TEST_F(MetadataCommandsTest, WriteLogsRawNoteAndCompletion) {
  const fs::path raw = photos_ / "scan.dng";
  touch(raw);
  EXPECT_EQ(run("write_metadata", {{"photoPaths", {raw.string()}}, {"metadata", nullptr}}),
            "error invalid args `metadata` for command `write_metadata`: invalid type: null, "
            "expected struct PhotoMetadata");
  EXPECT_EQ(
      run("write_metadata", {{"photoPaths", {raw.string()}}, {"metadata", json::Value::object()}}),
      "ok 1");
  const auto lines = log_lines();
  ASSERT_EQ(lines.size(), 9u);
  EXPECT_EQ(lines[4],
            "[DEBUG] RAW file detected - will overwrite Make/Model directly (not clearing to "
            "avoid corruption)");
  EXPECT_EQ(lines[7], "[INFO] Metadata write completed: 1/1 photos successful");
  EXPECT_EQ(lines[8].rfind("[PERF] Total metadata write operation took ", 0), 0u);
  EXPECT_EQ(lines[8].substr(lines[8].size() - 2), "ms");
}

TEST_F(MetadataCommandsTest, ErasersCountSuccessesAndGoOn) {
  const fs::path first = photos_ / "a.jpg", second = photos_ / "b-fail.jpg",
                 third = photos_ / "c.jpg";
  for (const auto& p : {first, second, third}) touch(p);
  const json::Value paths = {first.string(), second.string(), third.string()};
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(counted(run("clear_all_metadata", {{"photoPaths", paths}})), "ok 2");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "ExifTool error for " + second.string() + ": Error: cannot write\n\n");
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(run("clear_grainledger_metadata", {{"photoPaths", paths}}), "ok 2");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(runs().size(), 6u);
}

// The page keeps the photos the erase could not clear and says why: the answer names each
// with the text the erase reported, the photo as the caller gave it.
TEST_F(MetadataCommandsTest, TheFullEraseAnswersWhyEachPhotoWasNotCleared) {
  const fs::path cleared = photos_ / "a.jpg", failing = photos_ / "b-fail.jpg",
                 folder = photos_ / "c folder.jpg";
  touch(cleared);
  touch(failing);
  fs::create_directories(folder);
  ::testing::internal::CaptureStderr();
  const std::string answer =
      run("clear_all_metadata",
          {{"photoPaths", {failing.string(), cleared.string(), folder.string()}}});
  (void)::testing::internal::GetCapturedStderr();
  const json::Value expected = {
      {"cleared", 1},
      {"failures",
       {{{"photo", failing.string()},
         {"reason", "ExifTool error for " + failing.string() + ": Error: cannot write\n"}},
        {{"photo", folder.string()}, {"reason", "Not a regular file: " + folder.string()}}}}};
  ASSERT_EQ(answer.rfind("ok ", 0), 0u) << answer;
  EXPECT_EQ(json::parse(answer.substr(3)).value(), expected) << answer;
}

TEST_F(MetadataCommandsTest, TheFullEraseLogsWhatItTellsStandardError) {
  const fs::path folder = photos_ / "folder.jpg", failing = photos_ / "b-fail.jpg";
  fs::create_directories(folder);
  touch(failing);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(
      counted(run("clear_all_metadata", {{"photoPaths", {folder.string(), failing.string()}}})),
      "ok 0");
  const std::string refused = "Not a regular file: " + folder.string();
  const std::string failed = "ExifTool error for " + failing.string() + ": Error: cannot write\n";
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), refused + "\n" + failed + "\n");
  const auto lines = log_lines();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "[ERROR] " + refused), 1);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "[ERROR] " + failed), 1);
}

TEST_F(MetadataCommandsTest, MissingExiftoolFailsBeforeAnyPhoto) {
  fs::remove(fake_.path());
  backend_.home.set("GRAINLEDGER_EXIFTOOL_RELEASE_URL",
                    fs::path("http://cpan.invalid/v1/release/Image-ExifTool"));
  const std::string reason =
      "Refusing to download ExifTool from an address that is not https: "
      "http://cpan.invalid/v1/release/Image-ExifTool";
  const json::Value none = json::Value::array();
  EXPECT_EQ(run("write_metadata", {{"photoPaths", none}, {"metadata", json::Value::object()}}),
            "error ExifTool not found: " + reason);
  EXPECT_EQ(counted(run("clear_all_metadata", {{"photoPaths", none}})), "error " + reason);
  EXPECT_EQ(run("clear_grainledger_metadata", {{"photoPaths", none}}), "error " + reason);
  const auto lines = log_lines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[2], "[ERROR] ExifTool not found: " + reason);
}

TEST_F(MetadataCommandsTest, EmptyListStillLocatesExiftool) {
  const json::Value none = json::Value::array();
  EXPECT_EQ(run("write_metadata", {{"photoPaths", none}, {"metadata", json::Value::object()}}),
            "ok 0");
  EXPECT_EQ(counted(run("clear_all_metadata", {{"photoPaths", none}})), "ok 0");
  const auto lines = log_lines();
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0], "[INFO] Starting metadata write for 0 photos");
  EXPECT_EQ(lines[2], "[INFO] Using ExifTool at: " + fake_.path().string());
  EXPECT_EQ(lines[3], "[INFO] Metadata write completed: 0/0 photos successful");
}

TEST_F(MetadataCommandsTest, StartFailureEndsTheCommand) {
  const fs::path photo = photos_ / "a.jpg";
  touch(photo);
  // A script whose interpreter is missing cannot be started: the text names its first line.
  testing::write_script(bin_, "exiftool", "");
  { std::ofstream(fake_.path()) << "#!/nonexistent/interpreter\n"; }
  const json::Value paths = {photo.string()};
  const std::string os =
      "No such file or directory (os error 2): cannot run the interpreter of "
      "\"#!/nonexistent/interpreter\", the first line of " +
      fake_.path().string();
  EXPECT_EQ(run("write_metadata", {{"photoPaths", paths}, {"metadata", json::Value::object()}}),
            "error Failed to execute exiftool for " + photo.string() + ": " + os);
  EXPECT_EQ(counted(run("clear_all_metadata", {{"photoPaths", paths}})),
            "error Failed to execute exiftool for " + photo.string() + ": " + os);
  EXPECT_EQ(run("clear_grainledger_metadata", {{"photoPaths", paths}}),
            "error Failed to execute exiftool: " + os);
}

// An ExifTool that a signal ended names the signal, after whatever it wrote to standard error.
TEST_F(MetadataCommandsTest, AnExifToolEndedByASignalSaysWhichOne) {
  const fs::path photo = photos_ / "t.jpg";
  touch(photo);
  const json::Value paths = {photo.string()};
  struct Case {
    const char* fake;
    std::string detail;
  };
  const Case cases[] = {
      {"ulimit -c 0; kill -SEGV $$", "ExifTool was ended by signal 11 (Segmentation fault)"},
      {"printf 'half a line' >&2; kill -KILL $$",
       "half a line\nExifTool was ended by signal 9 (Killed)"},
      {"printf 'Error: one\\n' >&2; kill -TERM $$",
       "Error: one\nExifTool was ended by signal 15 (Terminated)"},
  };
  for (const Case& c : cases) {
    testing::write_script(bin_, "exiftool", c.fake);
    const std::string text = "ExifTool error for " + photo.string() + ": " + c.detail;
    EXPECT_EQ(run("write_metadata", {{"photoPaths", paths}, {"metadata", {{"camera_make", "X"}}}}),
              "error " + text);
    ::testing::internal::CaptureStderr();
    const std::string answer = run("clear_all_metadata", {{"photoPaths", paths}});
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), text + "\n");
    ASSERT_EQ(answer.rfind("ok ", 0), 0u) << answer;
    const json::Value expected = {{"cleared", 0},
                                  {"failures", {{{"photo", photo.string()}, {"reason", text}}}}};
    EXPECT_EQ(json::parse(answer.substr(3)).value(), expected) << answer;
  }
}

// A photo (or source) that is not there when the program looks: another user sharing the folder
// could put a FIFO at its name as ExifTool opens it, holding the write for good, or a link that
// ExifTool would follow. Every writer answers at once in ExifTool's words for a missing file, and
// ExifTool never gets the name; this fake puts the FIFO or the link at any name it is given that
// holds "gone", as that user would.
TEST_F(MetadataCommandsTest, APhotoThatIsNotThereIsAnsweredWithoutHandingExifToolItsName) {
  const fs::path victim = backend_.home.home() / "private.jpg";
  touch(victim);
  const std::string victim_bytes = read_file(victim);
  const fs::path gone = photos_ / "gone 1.jpg", gone_raw = photos_ / "gone 2.NEF";
  const fs::path there = photos_ / "there.jpg";
  touch(there);
  struct Put {
    const char* name;
    std::string shell;
  };
  const Put puts[] = {
      {"a FIFO", "/usr/bin/mkfifo \"$a\""},
      {"a link", "/usr/bin/ln -s '" + victim.string() + "' \"$a\""},
  };
  const std::string not_found = "Error: File not found - ";
  for (const Put& put : puts) {
    SCOPED_TRACE(put.name);
    testing::FakeExifTool putting(bin_, "for a in \"$@\"; do case \"$a\" in *gone*) " + put.shell +
                                            ";; esac; done\n" + kFailsOnRequest);
    putting.clear();
    struct Writer {
      const char* name;
      std::function<std::string()> call;
      std::string expected;
    };
    const auto error_for = [&](const fs::path& photo, const fs::path& named) {
      return "ExifTool error for " + photo.string() + ": " + not_found + named.string() + "\n";
    };
    const auto cleared_none = [&](const fs::path& photo) {
      const json::Value answer = {
          {"cleared", 0},
          {"failures", {{{"photo", photo.string()}, {"reason", error_for(photo, photo)}}}}};
      return json::write_compact(answer);
    };
    const std::vector<Writer> writers = {
        {"write_metadata",
         [&] {
           return run("write_metadata",
                      {{"photoPaths", {gone.string()}}, {"metadata", {{"camera_make", "Nikon"}}}});
         },
         "error " + error_for(gone, gone)},
        {"write_metadata, a camera raw",
         [&] {
           return run("write_metadata", {{"photoPaths", {gone_raw.string()}},
                                         {"metadata", {{"camera_make", "Nikon"}}}});
         },
         "error " + error_for(gone_raw, gone_raw)},
        {"write_metadata from a source",
         [&] {
           return run("write_metadata", {{"photoPaths", {there.string()}},
                                         {"metadata", {{"camera_make", "Nikon"}}},
                                         {"sourcePaths", {gone.string()}}});
         },
         "error " + error_for(there, gone)},
        {"clear_all_metadata",
         [&] {
           ::testing::internal::CaptureStderr();
           std::string answer = run("clear_all_metadata", {{"photoPaths", {gone.string()}}});
           EXPECT_EQ(::testing::internal::GetCapturedStderr(), error_for(gone, gone) + "\n");
           if (answer.rfind("ok ", 0) != 0) return answer;
           return "ok " + json::write_compact(json::parse(answer.substr(3)).value());
         },
         "ok " + cleared_none(gone)},
        {"clear_grainledger_metadata",
         [&] {
           return run("clear_grainledger_metadata",
                      {{"photoPaths", {gone.string()}}, {"includeIso", true}});
         },
         "ok 0"},
    };
    for (const Writer& writer : writers) {
      SCOPED_TRACE(writer.name);
      EXPECT_EQ(writer.call(), writer.expected);
      for (const auto& recorded : putting.runs()) {
        for (const std::string& arg : recorded.args) {
          EXPECT_EQ(arg.find("gone"), std::string::npos) << "ExifTool was given " << arg;
        }
      }
      for (const fs::path& name : {gone, gone_raw}) {
        EXPECT_FALSE(fs::exists(fs::symlink_status(name))) << name;
        fs::remove(name);
      }
      EXPECT_EQ(read_file(victim), victim_bytes);
      EXPECT_EQ(read_file(there), "x");
      putting.clear();
    }
  }
}

// A camera raw is read through a private name the program makes beside its journal, never in
// TMPDIR: a TMPDIR that names no folder stops nothing. Where that name cannot be made, only the
// raw fails, in the program's words, and the other photos are written.
TEST_F(MetadataCommandsTest, NoTemporaryFolderEndsTheCommand) {
  const fs::path jpeg = photos_ / "a.jpg", raw = photos_ / "b.NEF", last = photos_ / "c.jpg";
  for (const auto& p : {jpeg, raw, last}) touch(p);
  const json::Value record = {{"camera_make", "Nikon"}};
  const json::Value all = {jpeg.string(), raw.string(), last.string()};

  backend_.home.set("TMPDIR", backend_.home.root() / "no such folder");
  EXPECT_EQ(run("write_metadata", {{"photoPaths", all}, {"metadata", record}}), "ok 3");
  EXPECT_EQ(counted(run("clear_all_metadata", {{"photoPaths", all}})), "ok 3");
  EXPECT_EQ(run("clear_grainledger_metadata", {{"photoPaths", all}}), "ok 3");
  EXPECT_EQ(runs().size(), 9u);

  // The journal's place taken by a file: the private name has no folder to go in.
  const fs::path journal = backend_.home.app_data() / "pending_writes";
  fs::remove_all(journal);
  testing::write_file(journal, "not a folder");
  fake_.clear();
  const std::string refused = "Failed to replace " + raw.string() + ": File exists (os error 17)";
  ::testing::internal::CaptureStderr();
  const std::string answer = run("clear_all_metadata", {{"photoPaths", all}});
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), refused + "\n");
  ASSERT_EQ(answer.rfind("ok ", 0), 0u) << answer;
  const json::Value expected = {{"cleared", 2},
                                {"failures", {{{"photo", raw.string()}, {"reason", refused}}}}};
  EXPECT_EQ(json::parse(answer.substr(3)).value(), expected) << answer;
  EXPECT_EQ(run("write_metadata", {{"photoPaths", all}, {"metadata", record}}), "error " + refused);
  EXPECT_EQ(runs().size(), 3u) << "the raw is handed to no ExifTool";
  EXPECT_EQ(testing::names_in(photos_), (std::vector<std::string>{"a.jpg", "b.NEF", "c.jpg"}));
}

TEST(PhotoPathTest, ResolvesAndTellsRawFromOthers) {
  testing::TempHome home;
  const fs::path folder = fs::canonical(home.home());
  std::ofstream(folder / "real.NEF") << "x";
  fs::create_symlink(folder / "real.NEF", folder / "link.jpg");
  fs::create_directory(folder / "sub");
  const fs::path previous = fs::current_path();
  fs::current_path(folder);
  EXPECT_EQ(resolve_photo_path("missing/x.jpg"), folder / "missing/x.jpg");
  EXPECT_EQ(resolve_photo_path("-dash.jpg"), folder / "-dash.jpg");
  EXPECT_EQ(resolve_photo_path("link.jpg"), folder / "real.NEF");
  EXPECT_EQ(resolve_photo_path((folder / "./sub/../link.jpg").string()), folder / "real.NEF");
  fs::current_path(previous);

  const std::pair<const char*, bool> cases[] = {
      {"a.NEF", true},
      {"a.Cr2", true},
      {"a.data", true},
      {"a.tar.dng", true},
      {"a.tif", false},
      {"a.jpeg", false},
      {"a.png", false},
      {".nef", false},
      {"a.", false},
      {"nodot", false},
      {"a.\xE2\x84\xAA"
       "25",
       true},  // Kelvin sign
      {"a.ne\xFF", false},
  };
  for (const auto& [name, raw] : cases) {
    EXPECT_EQ(is_camera_raw(fs::path("/photos") / name), raw) << name;
  }
}

struct EquivalentCase {
  double focal;
  const char* format;
  std::optional<std::string> size;
  std::int32_t answer;
};

TEST(Equivalent35mmTest, TableOfCases) {
  const EquivalentCase cases[] = {
      {50, "medium_format",
       "6\xC3\x97"
       "6",
       31},
      {50, "medium_format", "6x6", 31},
      {80, "medium_format",
       "6\xC3\x97"
       "4.5",
       60},
      {150, "large_format",
       "4\xC3\x97"
       "5",
       41},
      {100, "large_format",
       "8\xC3\x97"
       "10",
       14},
      {35, "aps", std::nullopt, 53},
      {-25, "aps", std::nullopt, -38},
      {35, "aps", "", 35},
      {35, "aps", "6x6", 35},
      {50, "medium_format", std::nullopt, 50},
      {50, "APS", std::nullopt, 50},
      {50, "Medium_Format",
       "6\xC3\x97"
       "6",
       50},
      {50, "medium_format",
       "6\xC3\x97"
       "6\xC3\x97",
       50},
      {28.5, "110", std::nullopt, 77},
      {1e12, "35mm", std::nullopt, 2147483647},
      {-1e12, "", std::nullopt, -2147483647 - 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.format) + " " + c.size.value_or("(none)"));
    EXPECT_EQ(calculate_35mm_equivalent(c.focal, c.format, c.size), c.answer);
  }
  testing::Backend backend;
  CommandTable table;
  register_metadata_commands(table);
  EXPECT_EQ(call(table, backend.app, "calculate_35mm_equivalent",
                 R"({"focalLength":50,"format":"medium_format","formatSize":"6×7"})"),
            "ok 28");
  EXPECT_EQ(call(table, backend.app, "calculate_35mm_equivalent",
                 R"({"focalLength":12.5,"format":"35mm","formatSize":null})"),
            "ok 13");
}

// ---- the real ExifTool ----------------------------------------------------------------------

void make_image(const fs::path& path) {
  static const bool ready = VIPS_INIT("grainledger_tests") == 0;
  ASSERT_TRUE(ready);
  VipsImage* image = nullptr;
  ASSERT_EQ(vips_black(&image, 8, 6, "bands", 3, nullptr), 0);
  const int saved = vips_image_write_to_file(image, path.c_str(), nullptr);
  g_object_unref(image);
  ASSERT_EQ(saved, 0) << vips_error_buffer();
}

class RealExiftoolTest : public ::testing::TestWithParam<const char*> {
 protected:
  RealExiftoolTest() {
    register_metadata_commands(table_);
    backend_.home.set("PATH", fs::path("/usr/bin:/bin"));
  }

  // Tags as `exiftool -j -G1` shows them, read with the namespace configuration.
  json::Value tags(const fs::path& photo) {
    auto config = exiftool::namespace_config_args(exiftool::places_of(backend_.app));
    std::vector<std::string> args = config.value();
    for (const char* a : {"-j", "-G1", "-n"}) args.push_back(a);
    args.push_back(photo.string());
    auto output = exiftool::run("/usr/bin/exiftool", args);
    EXPECT_TRUE(output && output->ok());
    return json::parse(output->stdout_text()).value().at(0);
  }

  testing::Backend backend_;
  CommandTable table_;
};

TEST_P(RealExiftoolTest, WriteThenEraseRoundTrip) {
  const fs::path photo = backend_.home.home() / ("Frame \xC3\xA9 01." + std::string(GetParam()));
  make_image(photo);
  const json::Value record = {{"camera_make", "Nikon"},
                              {"camera_model", "F3"},
                              {"camera_serial", "1234567"},
                              {"lens_name", "Nikkor 50mm f/1.4"},
                              {"lens_manufacturer", "Nikon"},
                              {"lens_serial", "L42"},
                              {"focal_length", "50"},
                              {"focal_length_35mm", "50"},
                              {"max_aperture", "1.4"},
                              {"film_manufacturer", "Kodak"},
                              {"film_name", "Portra 400"},
                              {"film_format", "medium_format"},
                              {"film_iso", "400"},
                              {"film_stock_type", "Colour Negative (C-41)"},
                              {"film_stock_type_label", "Colour Negative (C-41)"},
                              {"date_time_original", "2024:05:01 10:20:30"}};
  ASSERT_EQ(call(table_, backend_.app, "write_metadata",
                 json::write_compact(
                     json::Value{{"photoPaths", {photo.string()}}, {"metadata", record}})),
            "ok 1");
  json::Value written = tags(photo);
  const std::pair<const char*, json::Value> expected[] = {
      {"IFD0:Make", "Nikon"},
      {"IFD0:Model", "Nikon F3"},
      {"IFD0:Software", "GrainLedger v1.0"},
      {"ExifIFD:LensModel", "Nikkor 50mm f/1.4"},
      {"ExifIFD:LensMake", "Nikon"},
      {"ExifIFD:LensSerialNumber", "L42"},
      {"ExifIFD:ISO", 400},
      {"ExifIFD:DateTimeOriginal", "2024:05:01 10:20:30"},
      {"IPTC:Source", "Kodak Portra 400"},
      {"IPTC:Keywords", "Colour Negative (C-41)"},
      {"XMP-photoshop:Source", "Kodak Portra 400"},
      {"XMP-grainledger:StockType", "Colour Negative (C-41)"},
      {"XMP-grainledger:FilmManufacturer", "Kodak"},
      {"XMP-grainledger:FilmName", "Portra 400"},
      {"XMP-grainledger:FilmFormat", "medium_format"},
      {"XMP-grainledger:ISO", 400},
      {"XMP-grainledger:StockKeyword", "Colour Negative (C-41)"},
      {"XMP-xmp:CreatorTool", "GrainLedger v1.0"},
  };
  for (const auto& [tag, value] : expected) {
    EXPECT_EQ(written.value(tag, json::Value()), value) << tag << " in " << written.dump();
  }

  // Only the ISO tags go; the lens stays.
  ASSERT_EQ(call(table_, backend_.app, "clear_grainledger_metadata",
                 json::write_compact(
                     json::Value{{"photoPaths", {photo.string()}}, {"includeIso", true}})),
            "ok 1");
  json::Value partial = tags(photo);
  EXPECT_FALSE(partial.contains("ExifIFD:ISO"));
  EXPECT_EQ(partial.value("ExifIFD:LensModel", json::Value()), "Nikkor 50mm f/1.4");
  EXPECT_EQ(partial.value("XMP-grainledger:StockType", json::Value()), "Colour Negative (C-41)");

  ASSERT_EQ(call(table_, backend_.app, "clear_grainledger_metadata",
                 json::write_compact(
                     json::Value{{"photoPaths", {photo.string()}}, {"includeLens", true}})),
            "ok 1");
  json::Value lensless = tags(photo);
  EXPECT_FALSE(lensless.contains("ExifIFD:LensModel"));
  EXPECT_FALSE(lensless.contains("ExifIFD:LensSerialNumber"));
  EXPECT_EQ(lensless.value("IFD0:Make", json::Value()), "Nikon");

  ASSERT_EQ(counted(call(table_, backend_.app, "clear_all_metadata",
                         json::write_compact(json::Value{{"photoPaths", {photo.string()}}}))),
            "ok 1");
  json::Value erased = tags(photo);
  for (const char* gone :
       {"IFD0:Make", "IFD0:Model", "IFD0:Software", "ExifIFD:LensMake", "ExifIFD:DateTimeOriginal",
        "IPTC:Source", "IPTC:Keywords", "XMP-photoshop:Source", "XMP-grainledger:StockType",
        "XMP-grainledger:FilmManufacturer", "XMP-grainledger:FilmName",
        "XMP-grainledger:FilmFormat", "XMP-grainledger:ISO", "XMP-grainledger:StockKeyword",
        "XMP-xmp:CreatorTool"}) {
    EXPECT_FALSE(erased.contains(gone)) << gone << " in " << erased.dump();
  }
  EXPECT_FALSE(fs::exists(photo.string() + "_original"));
}

// The keyword list as `exiftool -j` gives it: a text for one keyword, a list for more.
std::vector<std::string> keywords(const json::Value& tags, const char* tag) {
  if (!tags.contains(tag)) return {};
  const json::Value& value = tags.at(tag);
  if (value.is_array()) return value.get<std::vector<std::string>>();
  return {value.is_string() ? value.get<std::string>() : value.dump()};
}

// A scan tagged with one film, then again with another (as a wrong first roll is), then with
// a film type of the user's own and a built-in one: it names the last film alone, and keeps
// the keywords the user gave it, with one stock keyword at most; the erase takes the film
// away and leaves the user's keywords.
TEST_P(RealExiftoolTest, ATaggedAgainPhotoNamesOneFilmAndKeepsTheUsersKeywords) {
  const fs::path photo = backend_.home.home() / ("r05_01." + std::string(GetParam()));
  make_image(photo);
  auto own = exiftool::run("/usr/bin/exiftool",
                           {"-overwrite_original", "-IPTC:Keywords=beach", "-IPTC:Keywords=family",
                            "-XMP:Subject=beach", "-XMP:Subject=family", photo.string()});
  ASSERT_TRUE(own && own->ok()) << (own ? own->stderr_text() : own.error());
  // A film type of the user's own, as the page stores it.
  testing::write_file(backend_.home.app_data() / "custom_config.json",
                      R"({"customFilmTypes":[{"value":"lomo_purple","label":"LomoChrome Purple"}],)"
                      R"("customFilmFormats":[],"lastModified":"2026-03-01T09:04:05.120Z"})");
  const json::Value tri_x = {{"camera_make", "Nikon"},
                             {"film_manufacturer", "Kodak"},
                             {"film_name", "Tri-X 400"},
                             {"film_format", "35mm"},
                             {"film_iso", "400"},
                             {"film_stock_type", "Black & White (Standard)"},
                             {"film_stock_type_label", "Black & White (Standard)"}};
  const json::Value hp5 = {
      {"camera_make", "Nikon"}, {"film_manufacturer", "Ilford"}, {"film_name", "HP5 Plus"}};
  const json::Value lomo = {{"film_manufacturer", "Lomography"},
                            {"film_name", "LomoChrome Purple"},
                            {"film_stock_type", "lomo_purple"},
                            {"film_stock_type_label", "LomoChrome Purple"}};
  const json::Value portra = {{"film_manufacturer", "Kodak"},
                              {"film_name", "Portra 400"},
                              {"film_stock_type", "Colour Negative (C-41)"},
                              {"film_stock_type_label", "Colour Negative (C-41)"}};
  const auto write = [&](const json::Value& record) {
    return call(
        table_, backend_.app, "write_metadata",
        json::write_compact(json::Value{{"photoPaths", {photo.string()}}, {"metadata", record}}));
  };
  using Keywords = std::vector<std::string>;
  const Keywords users = {"beach", "family"};

  ASSERT_EQ(write(tri_x), "ok 1");
  ASSERT_EQ(write(tri_x), "ok 1");  // the same film twice: its keyword once
  json::Value tags = this->tags(photo);
  EXPECT_EQ(keywords(tags, "IPTC:Keywords"),
            (Keywords{"beach", "family", "Black & White (Standard)"}));
  EXPECT_EQ(tags.value("XMP-grainledger:FilmManufacturer", json::Value()), "Kodak");

  ASSERT_EQ(write(hp5), "ok 1");
  tags = this->tags(photo);
  SCOPED_TRACE(tags.dump());
  EXPECT_EQ(tags.value("IPTC:Source", json::Value()), "Ilford HP5 Plus");
  EXPECT_EQ(tags.value("XMP-photoshop:Source", json::Value()), "Ilford HP5 Plus");
  EXPECT_EQ(tags.value("XMP-grainledger:FilmManufacturer", json::Value()), "Ilford");
  EXPECT_EQ(tags.value("XMP-grainledger:FilmName", json::Value()), "HP5 Plus");
  for (const char* gone :
       {"XMP-grainledger:StockType", "XMP-grainledger:FilmFormat", "XMP-grainledger:ISO",
        "IPTC:SourceType", "XMP-photoshop:SourceType", "ExifIFD:ISO"}) {
    EXPECT_FALSE(tags.contains(gone)) << gone;
  }
  EXPECT_EQ(keywords(tags, "IPTC:Keywords"), users);
  EXPECT_EQ(keywords(tags, "XMP-dc:Subject"), users);

  ASSERT_EQ(write(lomo), "ok 1");
  EXPECT_EQ(keywords(this->tags(photo), "IPTC:Keywords"),
            (Keywords{"beach", "family", "LomoChrome Purple"}));
  ASSERT_EQ(write(portra), "ok 1");
  tags = this->tags(photo);
  EXPECT_EQ(keywords(tags, "IPTC:Keywords"),
            (Keywords{"beach", "family", "Colour Negative (C-41)"}));
  EXPECT_EQ(tags.value("XMP-grainledger:StockType", json::Value()), "Colour Negative (C-41)");
  EXPECT_EQ(tags.value("XMP-grainledger:FilmName", json::Value()), "Portra 400");

  ASSERT_EQ(counted(call(table_, backend_.app, "clear_all_metadata",
                         json::write_compact(json::Value{{"photoPaths", {photo.string()}}}))),
            "ok 1");
  tags = this->tags(photo);
  EXPECT_EQ(keywords(tags, "IPTC:Keywords"), users);
  EXPECT_EQ(keywords(tags, "XMP-dc:Subject"), users);
  for (const char* gone : {"IPTC:Source", "XMP-grainledger:StockType",
                           "XMP-grainledger:FilmManufacturer", "XMP-grainledger:FilmName"}) {
    EXPECT_FALSE(tags.contains(gone)) << gone;
  }
}

// A photo's bytes, permission bits and modification time.
struct FileState {
  std::string bytes;
  fs::perms perms;
  fs::file_time_type modified;
  bool operator==(const FileState&) const = default;
};

FileState state_of(const fs::path& path) {
  return {read_file(path), fs::status(path).permissions(), fs::last_write_time(path)};
}

TEST_P(RealExiftoolTest, AValueExiftoolCannotTakeIsAnErrorAndLeavesThePhotoAsItWas) {
  const fs::path folder = backend_.home.home() / "roll";
  fs::create_directories(folder);
  const fs::path photo = folder / ("metered." + std::string(GetParam()));
  make_image(photo);
  fs::permissions(photo, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  fs::last_write_time(photo, fs::last_write_time(photo) - std::chrono::hours(24 * 400));
  const FileState before = state_of(photo);
  // Every other value of the record is one ExifTool takes: a rewrite in place would change them.
  const json::Value record = {{"camera_make", "Nikon"},
                              {"lens_name", "Nikkor 50mm f/1.4"},
                              {"focal_length", "50"},
                              {"metering_mode", "Sideways"}};
  EXPECT_EQ(call(table_, backend_.app, "write_metadata",
                 json::write_compact(
                     json::Value{{"photoPaths", {photo.string()}}, {"metadata", record}})),
            "error ExifTool warning for " + photo.string() +
                ": Can't convert ExifIFD:MeteringMode (not in PrintConv)");
  EXPECT_TRUE(state_of(photo) == before) << "the photo changed";
  EXPECT_EQ(testing::names_in(folder), std::vector<std::string>{photo.filename().string()});
  // The same for a number the record refuses before ExifTool runs.
  EXPECT_EQ(call(table_, backend_.app, "write_metadata",
                 json::write_compact(json::Value{{"photoPaths", {photo.string()}},
                                                 {"metadata", {{"film_iso", "99999"}}}})),
            "error Invalid film_iso: 99999 (expected a whole number from 1 to 65535)");
  EXPECT_TRUE(state_of(photo) == before) << "the photo changed";
}

// A tmpfs of `bytes` mounted at `folder` (created) while alive; none where mounting is not
// allowed (no root, no mount namespace of one's own).
class SmallDisk {
 public:
  SmallDisk(const fs::path& folder, std::size_t bytes) : folder_(folder) {
    fs::create_directories(folder);
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
    if (::mount("tmpfs", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0) {
      mounted_ = true;
    } else {
      why_not_ = std::strerror(errno);
    }
  }
  ~SmallDisk() {
    if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
  }
  bool mounted() const { return mounted_; }
  const std::string& why_not() const { return why_not_; }

 private:
  fs::path folder_;
  bool mounted_ = false;
  std::string why_not_;
};

// A photo of random pixels, which no compression makes small: `side` pixels square.
void make_noise_image(const fs::path& path, int side) {
  static const bool ready = VIPS_INIT("grainledger_tests") == 0;
  ASSERT_TRUE(ready);
  VipsImage* image = nullptr;
  ASSERT_EQ(vips_gaussnoise(&image, side, side, nullptr), 0);
  VipsImage* bytes = nullptr;
  ASSERT_EQ(vips_cast_uchar(image, &bytes, nullptr), 0);
  g_object_unref(image);
  const int saved = vips_image_write_to_file(bytes, path.c_str(), "Q", 100, nullptr);
  g_object_unref(bytes);
  ASSERT_EQ(saved, 0) << vips_error_buffer();
}

// A disk with room for the photo but not for its tagged copy: the write fails in the words the
// program's own writes use, naming the photo, which stays as it was, alone in its folder.
TEST_P(RealExiftoolTest, ADiskWithNoRoomForTheNewFileIsSaidInTheProgramsWords) {
  const fs::path staged = backend_.home.home() / ("noise." + std::string(GetParam()));
  make_noise_image(staged, 160);
  const std::size_t size = fs::file_size(staged);
  constexpr std::size_t kPage = 4096;
  const fs::path folder = backend_.home.home() / "full roll";
  SmallDisk disk(folder, (size + kPage - 1) / kPage * kPage + 2 * kPage);
  if (!disk.mounted()) GTEST_SKIP() << "no tmpfs could be mounted: " << disk.why_not();
  const fs::path photo = folder / ("Frame \xC3\xA9 01." + std::string(GetParam()));
  fs::copy_file(staged, photo);
  const FileState before = state_of(photo);
  const std::string full = "No space left on device (os error 28): " + photo.string();

  EXPECT_EQ(call(table_, backend_.app, "write_metadata",
                 json::write_compact(json::Value{{"photoPaths", {photo.string()}},
                                                 {"metadata", {{"camera_make", "Nikon"}}}})),
            "error " + full);
  ::testing::internal::CaptureStderr();
  const std::string answer =
      call(table_, backend_.app, "clear_all_metadata",
           json::write_compact(json::Value{{"photoPaths", {photo.string()}}}));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), full + "\n");
  ASSERT_EQ(answer.rfind("ok ", 0), 0u) << answer;
  const json::Value expected = {{"cleared", 0},
                                {"failures", {{{"photo", photo.string()}, {"reason", full}}}}};
  EXPECT_EQ(json::parse(answer.substr(3)).value(), expected) << answer;
  // The companion data import writes through the same new file.
  const fs::path roll = backend_.home.home() / "roll.gldata";
  testing::write_file(
      roll,
      R"({"version":"1","exported":"x","source":"s","records":[)"
      R"({"camera":{"make":"Nikon","model":"FM2"},"lens":{"name":"Nikkor","focal_length":"50"},)"
      R"("film":{"manufacturer":"Kodak","type":"Portra","iso":"400"},)"
      R"("exif":{"date_time_original":"2024:05:01 10:00:00","exposure_time":"1/125",)"
      R"("f_number":"8","exposure_compensation":"0","flash":"No Flash"}}]})");
  auto imported = gldata::import_gldata(roll.string(), {photo.string()}, [] {
    return Result<fs::path>(fs::path("/usr/bin/exiftool"));
  });
  ASSERT_FALSE(imported.ok());
  EXPECT_EQ(imported.error(), "Completed with errors:\nPhoto 1: " + full + "\n\nSuccessful: 0/1");
  EXPECT_TRUE(state_of(photo) == before) << "the photo changed";
  EXPECT_EQ(testing::names_in(folder), std::vector<std::string>{photo.filename().string()});
}

TEST_P(RealExiftoolTest, AWrittenPhotoKeepsItsPermissionsAndTimes) {
  const fs::path folder = backend_.home.home() / "roll";
  fs::create_directories(folder);
  const fs::path photo = folder / ("kept." + std::string(GetParam()));
  make_image(photo);
  const auto perms = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
  fs::permissions(photo, perms);
  const auto modified = fs::last_write_time(photo) - std::chrono::hours(24 * 400);
  fs::last_write_time(photo, modified);
  ASSERT_EQ(call(table_, backend_.app, "write_metadata",
                 json::write_compact(json::Value{{"photoPaths", {photo.string()}},
                                                 {"metadata", {{"camera_make", "Nikon"}}}})),
            "ok 1");
  EXPECT_EQ(tags(photo).value("IFD0:Make", json::Value()), "Nikon");
  // The new copy was journalled while it was written, and its entry went with the rename.
  const fs::path journal = backend_.home.app_data() / "pending_writes";
  EXPECT_TRUE(fs::is_directory(journal));
  EXPECT_TRUE(fs::is_empty(journal));
  EXPECT_EQ(fs::status(photo).permissions(), perms);
  EXPECT_EQ(std::chrono::duration_cast<std::chrono::seconds>(fs::last_write_time(photo) - modified)
                .count(),
            0);
  EXPECT_EQ(testing::names_in(folder), std::vector<std::string>{photo.filename().string()});
}

// A photo made anew from a source over a file of the user's: that file stays byte for byte
// until the tagged copy is whole, and is then replaced by it whole; the source is only read.
TEST_P(RealExiftoolTest, AFileMadeFromASourceReplacesAnEarlierOneOnlyWhenWhole) {
  const fs::path roll = backend_.home.home() / "roll", out = backend_.home.home() / "out";
  fs::create_directories(roll);
  fs::create_directories(out);
  const std::string ext = GetParam();
  const fs::path scan = roll / ("scan." + ext), broken = roll / ("broken." + ext);
  make_image(scan);
  fs::permissions(scan, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  { std::ofstream(broken, std::ios::binary) << (ext == "jpg" ? "\xFF\xD8\xFF not a JPEG" : "II*"); }
  const fs::path earlier = out / ("003." + ext), fresh = out / ("004." + ext);
  { std::ofstream(earlier, std::ios::binary) << "the user's earlier 003"; }
  const FileState scan_before = state_of(scan), earlier_before = state_of(earlier);
  const auto write = [&](const fs::path& source, const fs::path& target) {
    return call(table_, backend_.app, "write_metadata",
                json::write_compact(json::Value{{"photoPaths", {target.string()}},
                                                {"metadata", {{"camera_make", "Nikon"}}},
                                                {"sourcePaths", {source.string()}}}));
  };
  // ExifTool refuses the source: the earlier file is as it was, and nothing else is there.
  EXPECT_TRUE(write(broken, earlier).starts_with("error ExifTool error for " + earlier.string()));
  EXPECT_TRUE(state_of(earlier) == earlier_before) << "the earlier file changed";
  EXPECT_EQ(testing::names_in(out), std::vector<std::string>{earlier.filename().string()});
  // A source ExifTool takes: the earlier file is now the whole tagged copy, with the source's
  // permission bits, and a target not there before is made the same way.
  EXPECT_EQ(write(scan, earlier), "ok 1");
  EXPECT_EQ(write(scan, fresh), "ok 1");
  for (const fs::path& written : {earlier, fresh}) {
    EXPECT_EQ(tags(written).value("IFD0:Make", json::Value()), "Nikon") << written;
    EXPECT_EQ(fs::status(written).permissions(), fs::status(scan).permissions()) << written;
  }
  EXPECT_TRUE(state_of(scan) == scan_before) << "the source changed";
  EXPECT_EQ(testing::names_in(out),
            (std::vector<std::string>{earlier.filename().string(), fresh.filename().string()}));
  // As many sources as photos, or nothing is written.
  EXPECT_EQ(call(table_, backend_.app, "write_metadata",
                 json::write_compact(json::Value{{"photoPaths", {earlier.string(), fresh.string()}},
                                                 {"metadata", {{"camera_make", "Canon"}}},
                                                 {"sourcePaths", {scan.string()}}})),
            "error Mismatch: 1 source paths for 2 photos");
  EXPECT_EQ(tags(earlier).value("IFD0:Make", json::Value()), "Nikon");
}

// Each number of the record, read back from the photo: refused with its text (the photo
// untouched), or written as the number it is.
TEST_P(RealExiftoolTest, EveryNumberIsRefusedOrWrittenAsTheNumberItIs) {
  const fs::path photo = backend_.home.home() / ("numbers." + std::string(GetParam()));
  make_image(photo);
  struct Case {
    const char* field;
    const char* value;
    const char* refusal;        // the whole answer after "error "; null: written
    const char* tag = nullptr;  // as `exiftool -j -G1 -n` names it
    double number = 0;
    bool left_empty = false;  // written, the tag emptied
  };
  const Case cases[] = {
      {"focal_length", "4294967296",
       "Invalid focal_length: 4294967296 (expected a decimal number of millimetres from "
       "1/4294967295 to 4294967295)"},
      {"focal_length", "1e3",
       "Invalid focal_length: 1e3 (expected a decimal number of millimetres from 1/4294967295 "
       "to 4294967295)"},
      {"focal_length", "4294967295", nullptr, "ExifIFD:FocalLength", 4294967295},
      {"focal_length", "50.", nullptr, "ExifIFD:FocalLength", 50},
      {"focal_length", ".95", nullptr, "ExifIFD:FocalLength", 0.95},
      {"focal_length", "50mm", nullptr, "ExifIFD:FocalLength", 50},
      {"focal_length", "35 mm", nullptr, "ExifIFD:FocalLength", 35},
      {"focal_length_35mm", "1.5",
       "Invalid focal_length_35mm: 1.5 (expected a whole number of millimetres from 1 to 65535)"},
      {"focal_length_35mm", "0.001",
       "Invalid focal_length_35mm: 0.001 (expected a whole number of millimetres from 1 to "
       "65535)"},
      {"focal_length_35mm", "65535", nullptr, "ExifIFD:FocalLengthIn35mmFormat", 65535},
      {"focal_length_35mm", "1", nullptr, "ExifIFD:FocalLengthIn35mmFormat", 1},
      {"film_iso", "0", "Invalid film_iso: 0 (expected a whole number from 1 to 65535)"},
      {"film_iso", "99999", "Invalid film_iso: 99999 (expected a whole number from 1 to 65535)"},
      {"film_iso", "65535", nullptr, "ExifIFD:ISO", 65535},
      {"film_iso", "0400", nullptr, "ExifIFD:ISO", 400},
      {"max_aperture", "1e20",
       "Invalid max_aperture: 1e20 (expected a decimal number from 1/4294967295 to "
       "4294967295)"},
      // An f/0.95 lens: its APEX tag holds no f-number below 1 and is left empty.
      {"max_aperture", "0.95", nullptr, "ExifIFD:MaxApertureValue", 0, true},
      {"max_aperture", "2.8", nullptr, "ExifIFD:MaxApertureValue", 2.8},
      {"max_aperture", "1.", nullptr, "ExifIFD:MaxApertureValue", 1},
      {"aperture_value", "5.6", nullptr, "ExifIFD:FNumber", 5.6},
      {"aperture_value", "5.6", nullptr, "ExifIFD:ApertureValue", 5.6},
      // An f/0.95 frame: FNumber, a rational, holds it; the APEX ApertureValue is left empty.
      {"aperture_value", "0.95", nullptr, "ExifIFD:FNumber", 0.95},
      {"aperture_value", "0.95", nullptr, "ExifIFD:ApertureValue", 0, true},
      {"shutter_speed", "1/4294967296",
       "Invalid shutter_speed: 1/4294967296 (expected a decimal number or fraction from "
       "1/4294967295 to 4294967295)"},
      {"shutter_speed", "1/125", nullptr, "ExifIFD:ExposureTime", 0.008},
      {"shutter_speed", "4294967295", nullptr, "ExifIFD:ExposureTime", 4294967295},
      {"shutter_speed", ".5", nullptr, "ExifIFD:ExposureTime", 0.5},
      {"exposure_compensation", "2147483648",
       "Invalid exposure_compensation: 2147483648 (expected a decimal number or fraction from "
       "-2147483647 to 2147483647)"},
      {"exposure_compensation", "-2147483647", nullptr, "ExifIFD:ExposureCompensation",
       -2147483647},
      {"exposure_compensation", "2147483647", nullptr, "ExifIFD:ExposureCompensation", 2147483647},
      {"exposure_compensation", "-1/3", nullptr, "ExifIFD:ExposureCompensation", -1.0 / 3},
      {"exposure_compensation", "+.7", nullptr, "ExifIFD:ExposureCompensation", 0.7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " = " + c.value);
    const std::string before = read_file(photo);
    const std::string answer =
        call(table_, backend_.app, "write_metadata",
             json::write_compact(
                 json::Value{{"photoPaths", {photo.string()}},
                             {"metadata", {{"camera_make", "Nikon"}, {c.field, c.value}}}}));
    if (c.refusal != nullptr) {
      EXPECT_EQ(answer, std::string("error ") + c.refusal);
      EXPECT_EQ(read_file(photo), before) << "the photo changed";
      continue;
    }
    ASSERT_EQ(answer, "ok 1");
    const json::Value written = tags(photo);
    if (c.left_empty) {
      EXPECT_FALSE(written.contains(c.tag)) << written.dump();
      continue;
    }
    ASSERT_TRUE(written.contains(c.tag)) << written.dump();
    const double read_back = written.at(c.tag).get<double>();
    EXPECT_NEAR(read_back, c.number, std::fabs(c.number) * 1e-6) << written.dump();
  }
}

TEST_P(RealExiftoolTest, AConfigurationThatCannotBeWrittenFailsOnlyTheRunsThatNeedIt) {
  const fs::path photo = backend_.home.home() / ("cleared." + std::string(GetParam()));
  make_image(photo);
  // The film stock type brings the XMP-grainledger tags.
  const json::Value record = {{"lens_name", "Nikkor 50mm f/1.4"},
                              {"film_iso", "400"},
                              {"film_stock_type", "color_negative"},
                              {"film_name", "Portra 400"}};
  const auto write = [&](const json::Value& metadata, bool dates_only) {
    return call(
        table_, backend_.app, "write_metadata",
        json::write_compact(json::Value{
            {"photoPaths", {photo.string()}}, {"metadata", metadata}, {"datesOnly", dates_only}}));
  };
  ASSERT_EQ(write(record, false), "ok 1");
  // A folder where the configuration belongs: it can be neither read nor replaced.
  const fs::path config = exiftool::namespace_config_path(exiftool::places_of(backend_.app));
  fs::remove(config);
  fs::create_directories(config / "in the way");
  const std::string unwritable =
      "error Failed to write the ExifTool configuration: Is a directory (os error 21)";

  const json::Value paths = {photo.string()};
  EXPECT_EQ(call(table_, backend_.app, "clear_grainledger_metadata",
                 json::write_compact(json::Value{
                     {"photoPaths", paths}, {"includeIso", true}, {"includeLens", true}})),
            "ok 1");
  auto read = exiftool::run("/usr/bin/exiftool", {"-j", "-G1", photo.string()});
  ASSERT_TRUE(read && read->ok());
  const json::Value cleared = json::parse(read->stdout_text()).value().at(0);
  EXPECT_FALSE(cleared.contains("ExifIFD:ISO")) << cleared.dump();
  EXPECT_FALSE(cleared.contains("ExifIFD:LensModel")) << cleared.dump();

  EXPECT_EQ(write({{"date_time_original", "2024:05:01 10:20:30"}}, true), "ok 1");
  EXPECT_EQ(write(record, false), unwritable);
  EXPECT_EQ(counted(call(table_, backend_.app, "clear_all_metadata",
                         json::write_compact(json::Value{{"photoPaths", paths}}))),
            unwritable);
}

TEST_P(RealExiftoolTest, DatesOnlyKeepsTheCameraAndLensTags) {
  const fs::path photo = backend_.home.home() / ("dated." + std::string(GetParam()));
  make_image(photo);
  const json::Value record = {{"camera_make", "Nikon"},
                              {"camera_model", "F3"},
                              {"lens_name", "Nikkor 50mm f/1.4"},
                              {"lens_manufacturer", "Nikon"},
                              {"lens_serial", "L42"},
                              {"focal_length", "50"},
                              {"max_aperture", "1.4"},
                              {"film_iso", "400"},
                              {"date_time_original", "2024:05:01 10:20:30"}};
  ASSERT_EQ(call(table_, backend_.app, "write_metadata",
                 json::write_compact(
                     json::Value{{"photoPaths", {photo.string()}}, {"metadata", record}})),
            "ok 1");
  const json::Value dates = {{"date_time_original", "2025:10:17 00:00:02"}};
  ASSERT_EQ(call(table_, backend_.app, "write_metadata",
                 json::write_compact(json::Value{
                     {"photoPaths", {photo.string()}}, {"metadata", dates}, {"datesOnly", true}})),
            "ok 1");
  const json::Value written = tags(photo);
  const std::pair<const char*, json::Value> expected[] = {
      {"IFD0:Make", "Nikon"},
      {"IFD0:Model", "Nikon F3"},
      {"IFD0:Software", "GrainLedger v1.0"},
      {"ExifIFD:LensModel", "Nikkor 50mm f/1.4"},
      {"ExifIFD:LensMake", "Nikon"},
      {"ExifIFD:LensSerialNumber", "L42"},
      {"ExifIFD:FocalLength", 50},
      {"ExifIFD:ISO", 400},
      {"ExifIFD:DateTimeOriginal", "2025:10:17 00:00:02"},
      {"ExifIFD:CreateDate", "2025:10:17 00:00:02"},
      {"IFD0:ModifyDate", "2025:10:17 00:00:02"},
      {"XMP-exif:DateTimeOriginal", "2025:10:17 00:00:02"},
  };
  for (const auto& [tag, value] : expected) {
    EXPECT_EQ(written.value(tag, json::Value()), value) << tag << " in " << written.dump();
  }
  EXPECT_FALSE(fs::exists(photo.string() + "_original"));
}

// Tags the erasers take away, written with the real ExifTool as an earlier write left them.
void tag_for_erasing(const fs::path& photo) {
  auto tagged =
      exiftool::run("/usr/bin/exiftool", {"-q", "-overwrite_original", "-Make=Nikon", "-Model=F3",
                                          "-ISO=400", "-IPTC:Source=Kodak Portra 400",
                                          "-XMP:Source=Kodak Portra 400", photo.string()});
  ASSERT_TRUE(tagged && tagged->ok()) << (tagged ? tagged->stderr_text() : tagged.error());
}

std::string erase_all_answer(CommandTable& table, App& app, const json::Value& paths) {
  return call(table, app, "clear_all_metadata",
              json::write_compact(json::Value{{"photoPaths", paths}}));
}

std::string erase_all(CommandTable& table, App& app, const json::Value& paths) {
  return counted(erase_all_answer(table, app, paths));
}

// Sets or clears the immutable flag of `path`; why not, when the file system or the user may
// not (FS_IOC_SETFLAGS needs CAP_LINUX_IMMUTABLE and a file system that keeps the flag).
std::optional<std::string> set_immutable(const fs::path& path, bool on) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::strerror(errno);
  std::optional<std::string> why;
  int flags = 0;
  if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0) {
    why = std::strerror(errno);
  } else {
    flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    if (::ioctl(fd, FS_IOC_SETFLAGS, &flags) != 0) why = std::strerror(errno);
  }
  ::close(fd);
  return why;
}

std::string erase_iso(CommandTable& table, App& app, const json::Value& paths) {
  return call(table, app, "clear_grainledger_metadata",
              json::write_compact(json::Value{{"photoPaths", paths}, {"includeIso", true}}));
}

ino_t inode_of(const fs::path& path) {
  struct stat info {};
  ::stat(path.c_str(), &info);
  return info.st_ino;
}

// Both erasers rewrite a photo as a write does: a scan's file-manager tags stay, and a scan
// with a second name (a hard link in an album folder) is erased under both names, still one
// file.
TEST_P(RealExiftoolTest, AnErasedPhotoKeepsItsAttributesAndEveryName) {
  testing::XattrFolder folder(backend_.home.root());
  if (folder.path().empty()) GTEST_SKIP() << folder.why_not();
  const std::string ext = GetParam();
  struct Case {
    const char* name;
    std::string (*erase)(CommandTable&, App&, const json::Value&);
    std::vector<const char*> gone;
  };
  const Case cases[] = {
      {"clear_all_metadata", erase_all, {"IFD0:Make", "IFD0:Model", "IPTC:Source", "ExifIFD:ISO"}},
      {"clear_grainledger_metadata", erase_iso, {"ExifIFD:ISO"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path roll = folder.path() / c.name / "плёнка 1";
    const fs::path album = folder.path() / c.name / "альбом";
    fs::create_directories(roll);
    fs::create_directories(album);
    const fs::path linked = roll / ("Фото 01." + ext), other = album / ("写真 01." + ext);
    const fs::path single = roll / ("Zdjęcie 02." + ext);
    for (const fs::path& photo : {linked, single}) {
      make_image(photo);
      tag_for_erasing(photo);
      ASSERT_TRUE(testing::set_attribute(photo, "user.xdg.tags", "rolka 12,keeper"));
    }
    fs::create_hard_link(linked, other);
    const ino_t inode = inode_of(linked);

    ASSERT_EQ(c.erase(table_, backend_.app, {linked.string(), single.string()}), "ok 2");
    for (const fs::path& photo : {linked, other, single}) {
      const json::Value erased = tags(photo);
      for (const char* tag : c.gone) EXPECT_FALSE(erased.contains(tag)) << tag << " in " << photo;
      EXPECT_EQ(testing::attributes_of(photo).at("user.xdg.tags"), "rolka 12,keeper") << photo;
    }
    EXPECT_EQ(inode_of(linked), inode);
    EXPECT_EQ(inode_of(other), inode);
    EXPECT_EQ(fs::hard_link_count(linked), 2u);
    EXPECT_EQ(testing::names_in(roll),
              (std::vector<std::string>{single.filename().string(), linked.filename().string()}));
  }
}

// A kill in the middle of an earlier, in-place erase could leave ExifTool's own
// "{name}_exiftool_tmp" beside the photo, which made every later in-place erase fail. The
// erase now writes a temporary of its own and leaves that file alone: it may be the user's.
TEST_P(RealExiftoolTest, ALeftoverOfExiftoolsOwnNeitherStopsTheEraseNorIsRemoved) {
  const fs::path roll = backend_.home.home() / "плёнка";
  fs::create_directories(roll);
  const fs::path photo = roll / ("Фото 01." + std::string(GetParam()));
  const fs::path leftover = photo.string() + "_exiftool_tmp";
  make_image(photo);
  for (auto erase : {erase_iso, erase_all}) {
    fs::remove(leftover);
    tag_for_erasing(photo);
    testing::write_file(leftover, "half a photo");
    ASSERT_EQ(erase(table_, backend_.app, {photo.string()}), "ok 1");
    EXPECT_FALSE(tags(photo).contains("ExifIFD:ISO"));
    EXPECT_EQ(read_file(leftover), "half a photo");
  }
  EXPECT_FALSE(tags(photo).contains("IFD0:Make"));
  EXPECT_EQ(testing::names_in(roll),
            (std::vector<std::string>{photo.filename().string(), leftover.filename().string()}));
}

// A photo marked immutable cannot be replaced, not even by root: the full erase leaves it as it
// was and answers the system's reason for it, which the page shows.
TEST_P(RealExiftoolTest, AnImmutablePhotoIsAnsweredWithTheReasonItWasNotCleared) {
  const fs::path roll = backend_.home.home() / "rolka Łódź";
  fs::create_directories(roll);
  const fs::path photo = roll / ("Zdjęcie 01." + std::string(GetParam()));
  make_image(photo);
  tag_for_erasing(photo);
  if (auto why = set_immutable(photo, true)) GTEST_SKIP() << "no immutable flag here: " << *why;
  struct Unflag {
    fs::path path;
    ~Unflag() { (void)set_immutable(path, false); }
  } unflag{photo};
  const std::string before = read_file(photo);

  ::testing::internal::CaptureStderr();
  const std::string answer = erase_all_answer(table_, backend_.app, {photo.string()});
  (void)::testing::internal::GetCapturedStderr();
  ASSERT_EQ(answer.rfind("ok ", 0), 0u) << answer;
  const json::Value expected = {{"cleared", 0},
                                {"failures",
                                 {{{"photo", photo.string()},
                                   {"reason", "Failed to replace " + photo.string() + ": " +
                                                  std::strerror(EPERM) + " (os error 1)"}}}}};
  EXPECT_EQ(json::parse(answer.substr(3)).value(), expected) << answer;
  EXPECT_EQ(read_file(photo), before);
  EXPECT_EQ(testing::names_in(roll), (std::vector<std::string>{photo.filename().string()}));
}

// A photo counts as erased only when its erased form replaced it: an erase that left it byte
// for byte as it was (nothing of the tags there, or no switch given) and one ExifTool refused
// are not counted, and the full erase says so on standard error.
TEST_P(RealExiftoolTest, AnEraseThatChangedNothingOrFailedIsNotCounted) {
  const fs::path roll = backend_.home.home() / "плёнка";
  fs::create_directories(roll);
  const fs::path photo = roll / ("Фото 01." + std::string(GetParam()));
  const fs::path not_an_image = roll / ("写真." + std::string(GetParam()));
  make_image(photo);
  tag_for_erasing(photo);
  testing::write_file(not_an_image, "not an image at all");
  ASSERT_EQ(erase_all(table_, backend_.app, {photo.string()}), "ok 1");
  const std::string erased = read_file(photo);
  const ino_t inode = inode_of(photo);

  ::testing::internal::CaptureStderr();
  EXPECT_EQ(erase_all(table_, backend_.app, {photo.string(), not_an_image.string()}), "ok 0");
  const std::string reported = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(reported.find("ExifTool left " + photo.string() +
                          " as it was: it holds none of the tags to erase, or none that "
                          "ExifTool can remove from it\n"),
            std::string::npos)
      << reported;
  EXPECT_NE(reported.find("ExifTool error for " + not_an_image.string() + ": "), std::string::npos)
      << reported;
  EXPECT_EQ(erase_iso(table_, backend_.app, {photo.string(), not_an_image.string()}), "ok 0");
  EXPECT_EQ(call(table_, backend_.app, "clear_grainledger_metadata",
                 json::write_compact(json::Value{{"photoPaths", {photo.string()}}})),
            "ok 0");
  // Left as it was means not rewritten either.
  EXPECT_EQ(read_file(photo), erased);
  EXPECT_EQ(inode_of(photo), inode);
  EXPECT_EQ(read_file(not_an_image), "not an image at all");
  EXPECT_EQ(testing::names_in(roll), (std::vector<std::string>{photo.filename().string(),
                                                               not_an_image.filename().string()}));
}

// In a shared folder without a sticky bit someone swaps the closed new file for a link to a
// private file of another's between ExifTool's end and the commit: the write and both erasers
// leave that file alone, fail for the photo and say why.
TEST_P(RealExiftoolTest, ASwappedNewFileIsNeverWrittenThrough) {
  testing::XattrFolder folder(backend_.home.root());
  if (folder.path().empty()) GTEST_SKIP() << folder.why_not();
  const fs::path shared = folder.path() / "общая";
  fs::create_directories(shared);
  ::chmod(shared.c_str(), 0777);
  const fs::path photo = shared / ("Фото 01." + std::string(GetParam()));
  make_image(photo);
  tag_for_erasing(photo);
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown(photo.c_str(), 4242, 4242), 0);
  }
  const fs::path victim = testing::make_victim(folder.path() / "private");
  const auto victim_before = testing::FileState::of(victim);
  const std::string photo_before = read_file(photo);
  const json::Value paths = {photo.string()};

  for (const auto kind : {testing::SwapKind::kSymlink, testing::SwapKind::kHardLink}) {
    SCOPED_TRACE(testing::swap_name(kind));
    testing::SwapTemporary swap(gl::fs::CommitStep::kOpenChildFile, kind, victim);
    const auto refusal = [&] {
      return "Failed to replace " + photo.string() + ": " + gl::fs::swapped_text(swap.temporary());
    };
    const std::string written =
        call(table_, backend_.app, "write_metadata",
             json::write_compact(
                 json::Value{{"photoPaths", paths}, {"metadata", {{"camera_make", "Leica"}}}}));
    EXPECT_EQ(written, "error " + refusal());
    ::testing::internal::CaptureStderr();
    const std::string erased = erase_all(table_, backend_.app, paths);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), refusal() + "\n");
    EXPECT_EQ(erased, "ok 0");
    EXPECT_EQ(erase_iso(table_, backend_.app, paths), "ok 0");
    EXPECT_EQ(swap.swaps(), 3);
    EXPECT_EQ(testing::FileState::of(victim), victim_before);
    EXPECT_EQ(read_file(photo), photo_before);
    // What was put at the temporary names is the swapper's: removed here, not by the program.
    for (const auto& entry : fs::directory_iterator(shared)) {
      if (entry.path() != photo) fs::remove(entry.path());
    }
  }
}

// Three film types of the user's own, as the page stores them: a Polish one (Latin-2), one
// whose label is longer than IPTC's 64-byte keyword, and a CJK one.
const char* const kPolish = "Czarno-biała klasyczna";
const char* const kLong =
    "Klisza czarno-biała średnioformatowa 富士フイルム ネオパン アクロス 100 II, wywoływana w "
    "domu";
// kLong as IPTC holds it: its first 64 bytes, no character cut in two.
const char* const kLongKeyword = "Klisza czarno-biała średnioformatowa 富士フイルム ネオ";
const char* const kCjk = "富士カラー 業務用";
const char* const kOwnFilmTypes =
    R"({"customFilmTypes":[{"value":"czarno_biala","label":"Czarno-biała klasyczna"},)"
    R"({"value":"klisza_dluga","label":"Klisza czarno-biała średnioformatowa 富士フイルム )"
    R"(ネオパン アクロス 100 II, wywoływana w domu"},{"value":"fuji_gyomu","label":"富士カラー )"
    R"(業務用"}],"customFilmFormats":[],"lastModified":"2026-03-01T09:04:05.120Z"})";

// Writes `args` with ExifTool as another tool would, in its Latin default for IPTC.
void tag_as_another_tool(const fs::path& photo, std::vector<std::string> args) {
  args.insert(args.begin(), "-overwrite_original");
  args.push_back(photo.string());
  auto run = exiftool::run("/usr/bin/exiftool", args);
  ASSERT_TRUE(run && run->ok()) << (run ? run->stderr_text() : run.error());
}

// IPTC is written in UTF-8: film texts in Cyrillic, CJK and Polish read back as typed; the
// user's own keywords and caption, written before in ExifTool's Latin default, keep their
// text; the stock keyword stays one however often the photo is tagged, with any label, a long
// one cut as IPTC holds it; and the erase takes it out and leaves the user's.
TEST_P(RealExiftoolTest, IptcTextInAnyScriptReadsBackAsTyped) {
  const fs::path photo = backend_.home.home() / ("Фото 富士 zdjęcie." + std::string(GetParam()));
  make_image(photo);
  tag_as_another_tool(photo, {"-IPTC:Keywords=café", "-IPTC:Keywords=beach",
                              "-IPTC:Caption-Abstract=Noël à Kraków", "-IPTC:City=Zoë"});
  json::Value tags = this->tags(photo);
  ASSERT_FALSE(tags.contains("IPTC:CodedCharacterSet")) << tags.dump();
  ASSERT_NE(read_file(photo).find("caf\xE9"), std::string::npos) << "stored in Latin";
  testing::write_file(backend_.home.app_data() / "custom_config.json", kOwnFilmTypes);

  struct Write {
    json::Value record;
    const char* source;   // IPTC:Source and XMP-photoshop:Source as read back
    const char* keyword;  // the stock keyword after the user's two
  };
  const Write writes[] = {
      {{{"film_manufacturer", "Фома"},
        {"film_name", "Фомапан 100"},
        {"film_stock_type", "czarno_biala"},
        {"film_stock_type_label", kPolish}},
       "Фома Фомапан 100",
       kPolish},
      {{{"film_manufacturer", "Фома"},
        {"film_name", "Фомапан 100"},
        {"film_stock_type", "czarno_biala"},
        {"film_stock_type_label", kPolish}},
       "Фома Фомапан 100",
       kPolish},
      {{{"film_manufacturer", "富士"},
        {"film_name", "ネオパン 400"},
        {"film_stock_type", "klisza_dluga"},
        {"film_stock_type_label", kLong}},
       "富士 ネオパン 400",
       kLongKeyword},
      {{{"film_manufacturer", "富士"},
        {"film_name", "ネオパン 400"},
        {"film_stock_type", "klisza_dluga"},
        {"film_stock_type_label", kLong}},
       "富士 ネオパン 400",
       kLongKeyword},
      {{{"film_manufacturer", "富士"},
        {"film_name", "業務用 100"},
        {"film_stock_type", "fuji_gyomu"},
        {"film_stock_type_label", kCjk}},
       "富士 業務用 100",
       kCjk},
      {{{"film_manufacturer", "Foma"},
        {"film_name", "Retropan 320"},
        {"film_stock_type", "czarno_biala"},
        {"film_stock_type_label", kPolish}},
       "Foma Retropan 320",
       kPolish},
      // The type's value alone, as a record without its label sends it.
      {{{"film_manufacturer", "Kodak"}, {"film_stock_type", "klisza_dluga"}},
       "Kodak",
       "klisza_dluga"},
  };
  using Keywords = std::vector<std::string>;
  for (const Write& w : writes) {
    SCOPED_TRACE(w.record.dump());
    ASSERT_EQ(call(table_, backend_.app, "write_metadata",
                   json::write_compact(
                       json::Value{{"photoPaths", {photo.string()}}, {"metadata", w.record}})),
              "ok 1");
    tags = this->tags(photo);
    SCOPED_TRACE(tags.dump());
    EXPECT_EQ(tags.value("IPTC:CodedCharacterSet", json::Value()), "\x1b%G");  // UTF-8, raw
    EXPECT_EQ(tags.value("IPTC:Source", json::Value()), w.source);
    EXPECT_EQ(tags.value("XMP-photoshop:Source", json::Value()), w.source);
    EXPECT_EQ(keywords(tags, "IPTC:Keywords"), (Keywords{"café", "beach", w.keyword}));
    EXPECT_EQ(tags.value("IPTC:Caption-Abstract", json::Value()), "Noël à Kraków");
    EXPECT_EQ(tags.value("IPTC:City", json::Value()), "Zoë");
  }

  ASSERT_EQ(counted(call(table_, backend_.app, "clear_all_metadata",
                         json::write_compact(json::Value{{"photoPaths", {photo.string()}}}))),
            "ok 1");
  tags = this->tags(photo);
  EXPECT_EQ(keywords(tags, "IPTC:Keywords"), (Keywords{"café", "beach"})) << tags.dump();
  EXPECT_FALSE(tags.contains("IPTC:Source")) << tags.dump();
  EXPECT_EQ(tags.value("IPTC:Caption-Abstract", json::Value()), "Noël à Kraków");
}

// Earlier versions wrote IPTC in ExifTool's Latin default: a label's letters outside it as "?",
// cut to 64 characters. A write and the erase take those forms out too, but not a form made
// of question marks alone, which may be a keyword of the user's own ("??").
TEST_P(RealExiftoolTest, StockKeywordsEarlierVersionsWroteAreTakenOutButNotQuestionMarks) {
  testing::write_file(backend_.home.app_data() / "custom_config.json", kOwnFilmTypes);
  const std::vector<std::string> as_written_before = {
      "-IPTC:Keywords=??", "-IPTC:Keywords+=" + std::string(kPolish),
      "-IPTC:Keywords+=" + std::string(kLong), "-IPTC:Keywords+=富士"};
  using Keywords = std::vector<std::string>;
  const Keywords stored_before = {
      "??", "Czarno-bia?a klasyczna",
      "Klisza czarno-bia?a ?rednioformatowa ?????? ???? ???? 100 II, wy", "??"};
  for (const char* command : {"write_metadata", "clear_all_metadata"}) {
    SCOPED_TRACE(command);
    const fs::path photo = backend_.home.home() / (std::string(command) + " przed." + GetParam());
    make_image(photo);
    tag_as_another_tool(photo, as_written_before);
    ASSERT_EQ(keywords(this->tags(photo), "IPTC:Keywords"), stored_before);
    const json::Value record = {{"film_stock_type", "fuji_gyomu"}, {"film_stock_type_label", kCjk}};
    json::Value args = {{"photoPaths", {photo.string()}}};
    if (std::string_view(command) == "write_metadata") args["metadata"] = record;
    ASSERT_EQ(counted(call(table_, backend_.app, command, json::write_compact(args))), "ok 1");
    Keywords left = {"??", "??"};
    if (std::string_view(command) == "write_metadata") left.push_back(kCjk);
    EXPECT_EQ(keywords(this->tags(photo), "IPTC:Keywords"), left);
  }
}

// The IPTC of each of `photos` as `exiftool -j -b` gives it, each text as stored: one that is
// not UTF-8 comes as "base64:…", and is decoded here.
std::vector<json::Value> iptc_as_stored(const std::vector<fs::path>& photos) {
  std::vector<std::string> args = {"-j", "-b", "-G1", "-IPTC:all"};
  for (const fs::path& photo : photos) args.push_back(photo.string());
  auto output = exiftool::run("/usr/bin/exiftool", args);
  EXPECT_TRUE(output && output->ok());
  const auto decode = [](json::Value& item) {
    if (!item.is_string() || !item.get<std::string>().starts_with("base64:")) return;
    static constexpr std::string_view kDigits =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string bytes;
    unsigned bits = 0;
    int held = 0;
    for (char c : item.get<std::string>().substr(7)) {
      const std::size_t digit = kDigits.find(c);
      if (digit == std::string_view::npos) break;  // the padding
      bits = (bits << 6) | static_cast<unsigned>(digit);
      held += 6;
      if (held >= 8) {
        held -= 8;
        bytes += static_cast<char>((bits >> held) & 0xFF);
      }
    }
    item = json::Value(bytes);  // the JSON type holds bytes and compares them as they are
  };
  std::vector<json::Value> out;
  json::Value all = json::parse(output->stdout_text()).value();
  for (json::Value& read : all) {
    for (auto& [tag, value] : read.items()) {
      if (value.is_array()) {
        for (json::Value& item : value) decode(item);
      } else {
        decode(value);
      }
    }
    out.push_back(std::move(read));
  }
  EXPECT_EQ(out.size(), photos.size());
  return out;
}

// IPTC another tool wrote, as typed there: the program writes its own values beside it and
// changes none of it. In UTF-8 a Latin letter takes two bytes, so Latin texts that fit their
// field may no longer fit (the By-line's 29 letters are 33 bytes, the keyword's 41 are 82);
// another tool may have written UTF-8 without naming the set, or a text longer or shorter than
// its field allows, or bytes that are not UTF-8 under the UTF-8 mark; the envelope record's
// texts are stored as they were given, in no set at all.
struct OthersIptc {
  const char* label;
  std::vector<std::string> args;                           // for ExifTool, as that tool wrote them
  std::vector<std::pair<std::string, std::string>> texts;  // IPTC tag and text as typed
  std::vector<std::string> keywords;                       // as stored
  std::vector<std::string> destinations = {};              // IPTC:Destination, as stored
};

std::vector<OthersIptc> others_iptc() {
  const std::string accented = "àéèêëîïôùûüçàéèêëîïôùûüçàéèêëîïôùûüçàéèêë";  // 41 letters
  const std::string long_by_line = "Małgorzata Wiśniewska-Żółkiewska";       // 32 letters, 37 bytes
  const std::string latin_by_line = "François-Xavier Lefèvre-Pérès";         // 29 letters, 33 bytes
  const std::string long_city = "Saint-Rémy-de-Provence, Bouches-d";         // 33 bytes
  return {
      {"Latin, the ExifTool default",
       {"-IPTC:By-line=François-Xavier Lefèvre-Pérès", "-IPTC:City=Saint-Étienne-de-Tinée, Nîmes",
        "-IPTC:Province-State=Rhône-Alpes, Ardèche & Isère",
        "-IPTC:Credit=Photothèque Béziers & Sète",
        "-IPTC:Sub-location=Quai des Orfèvres, Île-de-Cité", "-IPTC:Keywords=" + accented,
        "-IPTC:Keywords=plage"},
       {{"IPTC:By-line", "François-Xavier Lefèvre-Pérès"},
        {"IPTC:City", "Saint-Étienne-de-Tinée, Nîmes"},
        {"IPTC:Province-State", "Rhône-Alpes, Ardèche & Isère"},
        {"IPTC:Credit", "Photothèque Béziers & Sète"},
        {"IPTC:Sub-location", "Quai des Orfèvres, Île-de-Cité"}},
       {accented, "plage"}},
      {"UTF-8 without naming the set",
       {"-charset", "iptc=UTF8", "-IPTC:Keywords=café", "-IPTC:Keywords=пляж", "-IPTC:City=Zürich"},
       {{"IPTC:City", "Zürich"}},
       {"café", "пляж"}},
      {"UTF-8, named, a text longer than its field",
       {"-m", "-charset", "iptc=UTF8", "-IPTC:CodedCharacterSet=UTF8",
        "-IPTC:By-line=" + long_by_line, "-IPTC:Keywords=łąka"},
       {{"IPTC:By-line", long_by_line}},
       {"łąka"}},
      // With no keyword of the user's: a run that keeps a text whole ignores minor errors.
      {"Latin, a By-line past its field in UTF-8, no keyword",
       {"-IPTC:By-line=" + latin_by_line},
       {{"IPTC:By-line", latin_by_line}},
       {}},
      {"a City past its field, no keyword",
       {"-m", "-IPTC:City=" + long_city},
       {{"IPTC:City", long_city}},
       {}},
      {"a country code short of its field, no keyword",
       {"-m", "-IPTC:Country-PrimaryLocationCode=PL"},
       {{"IPTC:Country-PrimaryLocationCode", "PL"}},
       {}},
      {"UTF-8 without naming the set, beside envelope texts in UTF-8 and in Latin",
       {"-charset", "iptc=UTF8", "-IPTC:Keywords=café", "-IPTC:City=Zürich",
        "-IPTC:Destination=Düsseldorf", "-IPTC:Destination=K\xF6ln"},
       {{"IPTC:City", "Zürich"}},
       {"café"},
       {"Düsseldorf", "K\xF6ln"}},
      {"UTF-8, named, the byte 0xFF in a keyword and in the envelope's Destination",
       {"-charset", "iptc=UTF8", "-IPTC:CodedCharacterSet=UTF8", "-IPTC:Keywords=caf\xFF",
        "-IPTC:Keywords=plage", "-IPTC:Destination=Mo\xFFlle", "-IPTC:Destination=Paris"},
       {},
       {"caf\xFF", "plage"},
       {"Mo\xFFlle", "Paris"}},
  };
}

// Every write and every erase of the program's own tags leaves the IPTC it does not own as it
// was typed: nothing cut, nothing read in the wrong character set, no list value split; and
// adds no empty keyword, with a stock keyword or without one.
TEST_P(RealExiftoolTest, IptcTheProgramDoesNotOwnReadsBackAsTypedAfterEveryWriteAndErase) {
  const json::Value record = {{"lens_name", "Nikkor 50mm f/1.4"},
                              {"film_manufacturer", "Kodak"},
                              {"film_name", "Portra 400"},
                              {"film_iso", "400"},
                              {"film_stock_type", "Colour Negative (C-41)"}};
  json::Value untyped = record;
  untyped.erase("film_stock_type");
  const std::vector<OthersIptc> fixtures = others_iptc();
  std::vector<fs::path> photos;
  json::Value paths = json::Value::array();
  for (std::size_t i = 0; i < fixtures.size(); ++i) {
    SCOPED_TRACE(fixtures[i].label);
    photos.push_back(backend_.home.home() /
                     ("others " + std::to_string(i) + "." + std::string(GetParam())));
    make_image(photos.back());
    tag_as_another_tool(photos.back(), fixtures[i].args);
    paths.push_back(photos.back().string());
  }
  const json::Value write = {{"photoPaths", paths}, {"metadata", record}};
  const json::Value write_untyped = {{"photoPaths", paths}, {"metadata", untyped}};
  struct Step {
    const char* command;
    json::Value args;
    bool stock_keyword;  // the film's keyword after the user's
  };
  const Step steps[] = {
      {"write_metadata", write, true},
      {"clear_grainledger_metadata",
       {{"photoPaths", paths}, {"includeIso", true}, {"includeLens", true}},
       true},
      {"write_metadata", write_untyped, false},  // the stock keyword alone taken out
      {"write_metadata", write, true},
      {"clear_all_metadata", {{"photoPaths", paths}}, false},
      {"write_metadata", write_untyped, false},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.command + (" " + step.args.value("metadata", json::Value()).dump()));
    ASSERT_EQ(counted(call(table_, backend_.app, step.command, json::write_compact(step.args))),
              "ok " + std::to_string(photos.size()));
    const std::vector<json::Value> read = iptc_as_stored(photos);
    for (std::size_t i = 0; i < std::min(read.size(), fixtures.size()); ++i) {
      const OthersIptc& f = fixtures[i];
      SCOPED_TRACE(f.label);
      SCOPED_TRACE(read[i].dump(-1, ' ', false, json::Value::error_handler_t::replace));
      for (const auto& [tag, text] : f.texts)
        EXPECT_EQ(read[i].value(tag, json::Value()), text) << tag;
      std::vector<std::string> expected = f.keywords;
      if (step.stock_keyword) expected.push_back("Colour Negative (C-41)");
      EXPECT_EQ(keywords(read[i], "IPTC:Keywords"), expected);
      EXPECT_EQ(keywords(read[i], "IPTC:Destination"), f.destinations);
    }
  }
}

// A stock type this program knows no label of, sent without one, is its own keyword; sent
// with the page's "Unknown type (…)" label, that label is. The photo records the type, and the
// next write (with another film, or with none) and the erase take either keyword out, cut as
// it was written; a user's keyword that only holds those words stays. A built-in type's
// keyword is its own label, whatever label the caller sends. A type's control characters go
// into its keyword as they are.
TEST_P(RealExiftoolTest, EveryStockKeywordIsTakenOutByTheNextWriteAndTheErase) {
  const fs::path photo = backend_.home.home() / ("stock." + std::string(GetParam()));
  make_image(photo);
  using Keywords = std::vector<std::string>;
  const Keywords users = {"beach", "color_negative film", "Unknown type (orwo-style-reversal) 3",
                          "unknown type (orwo-style-reversal)", "Unknown type orwo-style-reversal"};
  std::vector<std::string> own;
  for (const std::string& k : users) own.push_back("-IPTC:Keywords=" + k);
  tag_as_another_tool(photo, own);
  // 66 bytes, the last letter across the 64th: the keyword is cut before it.
  const std::string long_type = std::string(63, 'n') + "égatif";
  const std::string long_keyword = std::string(63, 'n');
  // Its page label is cut likewise, 14 bytes of "Unknown type (" and 49 of the type.
  const std::string long_unknown = std::string(49, 'o') + "łódź";
  const std::string long_unknown_label = "Unknown type (" + long_unknown + ")";
  const std::string long_unknown_keyword = "Unknown type (" + std::string(49, 'o');
  const std::string unknown = "orwo-style-reversal";
  const std::string unknown_label = "Unknown type (orwo-style-reversal)";
  const json::Value no_type = {{"film_manufacturer", "ORWO"}, {"film_name", "UN 54"}};
  struct Write {
    json::Value record;
    std::optional<std::string> keyword;
  };
  const Write writes[] = {
      {{{"film_stock_type", "color_negative"}}, "color_negative"},
      {{{"film_stock_type", "Colour Negative (C-41)"}, {"film_stock_type_label", "Colour neg"}},
       "Colour Negative (C-41)"},
      {{{"film_stock_type", "Infrared B&W"}}, "Infrared B&W"},
      // A control character XMP cannot hold, which the photo records as ".".
      {{{"film_stock_type",
         "Infrared\x01"
         "B&W"}},
       "Infrared\x01"
       "B&W"},
      {{{"film_stock_type", long_type}}, long_keyword},
      {{{"film_stock_type", "color_negative"}}, "color_negative"},
      {{{"film_stock_type", unknown}, {"film_stock_type_label", unknown_label}}, unknown_label},
      {{{"film_stock_type", "color_negative"}}, "color_negative"},
      {{{"film_stock_type", long_unknown}, {"film_stock_type_label", long_unknown_label}},
       long_unknown_keyword},
      {no_type, std::nullopt},
      {{{"film_stock_type", unknown}, {"film_stock_type_label", unknown_label}}, unknown_label},
      {no_type, std::nullopt},
  };
  for (const Write& w : writes) {
    SCOPED_TRACE(w.record.dump());
    ASSERT_EQ(call(table_, backend_.app, "write_metadata",
                   json::write_compact(
                       json::Value{{"photoPaths", {photo.string()}}, {"metadata", w.record}})),
              "ok 1");
    Keywords expected = users;
    if (w.keyword) expected.push_back(*w.keyword);
    EXPECT_EQ(keywords(this->tags(photo), "IPTC:Keywords"), expected);
  }
  const json::Value erased[] = {
      {{"film_stock_type", "color_negative"}},
      {{"film_stock_type", long_type}},
      {{"film_stock_type", unknown}, {"film_stock_type_label", unknown_label}},
      {{"film_stock_type", long_unknown}, {"film_stock_type_label", long_unknown_label}},
  };
  for (const json::Value& record : erased) {
    SCOPED_TRACE(record.dump());
    ASSERT_EQ(call(table_, backend_.app, "write_metadata",
                   json::write_compact(
                       json::Value{{"photoPaths", {photo.string()}}, {"metadata", record}})),
              "ok 1");
    ASSERT_EQ(erase_all(table_, backend_.app, {photo.string()}), "ok 1");
    EXPECT_EQ(keywords(this->tags(photo), "IPTC:Keywords"), users);
  }
}

// A film type of the user's own is written as its label, which is not its value. The photo
// records the keyword written (or that none was), and the next write and the erase take out
// that keyword and no other: not a keyword of the user's that equals the type's value, and the
// type's keyword still once the type is gone from the configuration.
TEST_P(RealExiftoolTest, TheStockKeywordTakenOutIsTheOneWritten) {
  struct Type {
    std::string value;
    std::string label;
  };
  const Type types[] = {{"redscale", "Redscale film"}, {"czarno_biala", kPolish}};
  const auto configure = [&](const Type* left_out) {
    json::Value listed = json::Value::array();
    for (const Type& t : types) {
      if (&t != left_out) listed.push_back({{"value", t.value}, {"label", t.label}});
    }
    testing::write_file(
        backend_.home.app_data() / "custom_config.json",
        json::write_compact(json::Value{{"customFilmTypes", listed},
                                        {"customFilmFormats", json::Value::array()},
                                        {"lastModified", "2026-03-01T09:04:05.120Z"}}));
  };
  enum class Do { kWrite, kWriteWithoutType, kErase, kUserAddsTheValue, kTypeDeleted, kTypeAdded };
  using Keywords = std::vector<std::string>;
  for (const Type& type : types) {
    SCOPED_TRACE(type.value);
    const fs::path photo = backend_.home.home() / (type.value + "." + GetParam());
    make_image(photo);
    tag_as_another_tool(photo, {"-IPTC:Keywords=beach"});
    configure(nullptr);
    const std::string& v = type.value;
    const std::string& l = type.label;
    const struct {
      Do what;
      Keywords after;
    } steps[] = {
        {Do::kWrite, {"beach", l}},
        {Do::kErase, {"beach"}},
        {Do::kWrite, {"beach", l}},
        {Do::kUserAddsTheValue, {"beach", l, v}},
        {Do::kWriteWithoutType, {"beach", v}},
        {Do::kWrite, {"beach", v, l}},
        {Do::kTypeDeleted, {"beach", v, l}},
        {Do::kWriteWithoutType, {"beach", v}},
        {Do::kTypeAdded, {"beach", v}},
        {Do::kWrite, {"beach", v, l}},
        {Do::kTypeDeleted, {"beach", v, l}},
        {Do::kErase, {"beach", v}},
    };
    const json::Value film = {{"film_manufacturer", "Lomography"}, {"film_name", "Redscale XR"}};
    json::Value typed = film;
    typed["film_stock_type"] = v;
    typed["film_stock_type_label"] = l;
    for (std::size_t i = 0; i < std::size(steps); ++i) {
      SCOPED_TRACE("step " + std::to_string(i + 1));
      const json::Value paths = {photo.string()};
      switch (steps[i].what) {
        case Do::kWrite:
        case Do::kWriteWithoutType: {
          const json::Value& record = steps[i].what == Do::kWrite ? typed : film;
          ASSERT_EQ(
              call(table_, backend_.app, "write_metadata",
                   json::write_compact(json::Value{{"photoPaths", paths}, {"metadata", record}})),
              "ok 1");
          break;
        }
        case Do::kErase:
          ASSERT_EQ(erase_all(table_, backend_.app, paths), "ok 1");
          break;
        case Do::kUserAddsTheValue:
          tag_as_another_tool(photo, {"-IPTC:Keywords+=" + v});
          break;
        case Do::kTypeDeleted:
          configure(&type);
          break;
        case Do::kTypeAdded:
          configure(nullptr);
          break;
      }
      EXPECT_EQ(keywords(this->tags(photo), "IPTC:Keywords"), steps[i].after);
    }
  }
}

// An empty keyword is nobody's text: one an earlier write left (ExifTool wrote it for a keyword
// list left empty in a run that ignored minor errors) goes with the next write or erase, beside
// the stock keyword that write left or with none.
TEST_P(RealExiftoolTest, AnEmptyKeywordAnEarlierWriteLeftIsTakenOut) {
  using Keywords = std::vector<std::string>;
  const struct {
    const char* command;
    std::vector<std::string> left_before;  // as an earlier write left the photo
    Keywords after;
  } cases[] = {
      {"write_metadata",
       {"-IPTC:Keywords^=", "-IPTC:Keywords+=beach", "-XMP-grainledger:StockType=Infrared B&W"},
       {"beach", "Colour Negative (C-41)"}},
      {"clear_all_metadata",
       {"-IPTC:Keywords^=", "-IPTC:Keywords+=beach", "-IPTC:Keywords+=Infrared B&W",
        "-XMP-grainledger:StockType=Infrared B&W"},
       {"beach"}},
      {"clear_all_metadata", {"-IPTC:Keywords^=", "-IPTC:Source=Kodak"}, {}},
  };
  const auto config = exiftool::namespace_config_args(exiftool::places_of(backend_.app)).value();
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].command + (" " + std::to_string(i)));
    const fs::path photo = backend_.home.home() / ("empty " + std::to_string(i) + "." + GetParam());
    make_image(photo);
    std::vector<std::string> args = config;
    args.insert(args.end(), cases[i].left_before.begin(), cases[i].left_before.end());
    tag_as_another_tool(photo, args);
    const Keywords before = keywords(this->tags(photo), "IPTC:Keywords");
    ASSERT_FALSE(before.empty());
    ASSERT_EQ(before.front(), "");
    json::Value call_args = {{"photoPaths", {photo.string()}}};
    if (std::string_view(cases[i].command) == "write_metadata") {
      call_args["metadata"] = {{"film_stock_type", "Colour Negative (C-41)"}};
    }
    ASSERT_EQ(counted(call(table_, backend_.app, cases[i].command, json::write_compact(call_args))),
              "ok 1");
    EXPECT_EQ(keywords(this->tags(photo), "IPTC:Keywords"), cases[i].after);
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, RealExiftoolTest, ::testing::Values("jpg", "tif"));

}  // namespace
}  // namespace gl::metadata
