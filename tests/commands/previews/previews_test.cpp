// Preview generation on fixtures the test makes with libvips: formats, bands and depths, a
// corrupt file, an embedded preview, the chain's fallbacks, events, and concurrent requests.
#include "commands/previews/previews.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vips/vips.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <optional>
#include <regex>
#include <sstream>
#include <thread>

#include "commands/previews/vips_jpeg.h"
#include "core/files/fs.h"
#include "core/process/process.h"
#include "platform/debug_logger.h"
#include "support/dispatch_harness.h"
#include "support/expect.h"
#include "support/recording_fake.h"
#include "support/temp_home.h"

namespace gl::previews {
namespace {

namespace stdfs = std::filesystem;

enum class Kind { kTiff, kTiffLzw, kJpeg, kPng };

// A flat image of `colour` (one value per band), saved as `kind`.
void make_image(const stdfs::path& path, int width, int height, std::vector<double> colour,
                Kind kind, VipsBandFormat format = VIPS_FORMAT_UCHAR,
                VipsInterpretation interpretation = VIPS_INTERPRETATION_sRGB) {
  // libvips has to be started before the first vips call. An ASSERT in this helper leaves only the
  // helper, so the calling test goes on and fails later for want of its fixture.
  ASSERT_OK(start_vips());
  VipsImage *black = nullptr, *flat = nullptr, *typed = nullptr;
  const int bands = static_cast<int>(colour.size());
  std::vector<double> ones(colour.size(), 1.0);
  ASSERT_EQ(vips_black(&black, width, height, "bands", bands, nullptr), 0);
  // Computes pixel * 1 + colour for each band. The black image is 0 throughout, so {200, 100, 50}
  // gives three bands holding exactly those values.
  ASSERT_EQ(vips_linear(black, &flat, ones.data(), colour.data(), bands, nullptr), 0);
  // vips_linear gives floating-point pixels, so they are cast to the depth the case asks for
  // before saving.
  ASSERT_EQ(vips_cast(flat, &typed, format, nullptr), 0);
  VipsImage* tagged = nullptr;
  // Changes the tag and leaves the pixels alone. The tag tells a four-band CMYK image from RGB
  // with an extra band, which the band count alone cannot.
  ASSERT_EQ(vips_copy(typed, &tagged, "interpretation", interpretation, nullptr), 0);
  // Stays -1 if no case below runs, so the check at the end fails instead of passing with no file
  // written.
  int saved = -1;
  switch (kind) {
    case Kind::kTiff:
      saved = vips_tiffsave(tagged, path.c_str(), nullptr);
      break;
    case Kind::kTiffLzw:
      saved = vips_tiffsave(tagged, path.c_str(), "compression", VIPS_FOREIGN_TIFF_COMPRESSION_LZW,
                            nullptr);
      break;
    case Kind::kJpeg:
      saved = vips_jpegsave(tagged, path.c_str(), "Q", 90, nullptr);
      break;
    case Kind::kPng:
      saved = vips_pngsave(tagged, path.c_str(), nullptr);
      break;
  }
  // Released before the check on saved, because a failing ASSERT returns at once and would skip
  // this.
  for (VipsImage* image : {black, flat, typed, tagged}) g_object_unref(image);
  ASSERT_EQ(saved, 0) << vips_error_buffer();
}

// What inspect found in a file. The defaults stand when the file cannot be opened, so a size of 0
// and an empty mean make the comparisons fail without a crash.
struct Picture {
  int width = 0, height = 0, bands = 0;
  VipsBandFormat format = VIPS_FORMAT_NOTSET;
  std::vector<double> mean;  // per band
  bool baseline = false;
};

// Reads size, bands and depth through libvips, then searches the raw bytes for the frame marker,
// since the decoded image does not show how the JPEG was coded.
Picture inspect(const stdfs::path& path) {
  Picture p;
  VipsImage* image = vips_image_new_from_file(path.c_str(), nullptr);
  if (!image) return p;
  p.width = vips_image_get_width(image);
  p.height = vips_image_get_height(image);
  p.bands = vips_image_get_bands(image);
  p.format = vips_image_get_format(image);
  // vips_avg gives one mean over the whole image, bands together, so each band is cut out first. A
  // band that fails is left out, which can make mean shorter than bands; callers check its size
  // before indexing.
  for (int b = 0; b < p.bands; ++b) {
    VipsImage* band = nullptr;
    double mean = 0;
    if (vips_extract_band(image, &band, b, nullptr) == 0 && vips_avg(band, &mean, nullptr) == 0) {
      p.mean.push_back(mean);
    }
    // The pointer is still null when the extraction itself failed, and g_object_unref must not be
    // given null.
    if (band) g_object_unref(band);
  }
  g_object_unref(image);
  auto bytes = fs::read_file(path);
  // FF C0 opens a baseline frame and FF C2 a progressive one. Inside compressed JPEG data an FF
  // byte is followed by 00 or a restart marker, so neither pair turns up there by chance.
  p.baseline = bytes && bytes->find("\xFF\xC0") != std::string::npos &&
               bytes->find("\xFF\xC2") == std::string::npos;
  return p;
}

// Fixture that keeps photos, fakes and cache under one temporary home. Tests that check the cache
// folder or the number of tool runs rely on starting with none.
class PreviewsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // log_lines reads the log file back, so logging is switched on before the test body runs.
    ASSERT_OK((*backend_.logger.try_lock_quietly())->set_enabled(true));
    stdfs::create_directories(photos_);
    // The folder is already on PATH, since fakes_path_ was built with the fixture. It only has to
    // exist before a test puts a tool in it.
    stdfs::create_directories(bin_);
    register_previews_commands(table_);
  }

  stdfs::path cache() const { return backend_.home.cache() / kAppIdentifier / "previews"; }

  // The error code form of the iterator turns a cache folder that was never made into an empty
  // list instead of an exception, which the tests of failed previews rely on. The order of the
  // names is not defined.
  std::vector<std::string> cache_files() const {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : stdfs::directory_iterator(cache(), error)) {
      names.push_back(entry.path().filename().string());
    }
    return names;
  }

  // Keeps the INFO lines of the Previews tag and strips what stands before the message, so that
  // the time in each line does not matter. A line ending in "[INFO] [Previews] Generated 0/0
  // previews in 3 ms" comes back as "Generated 0/0 previews in 3 ms". A log that cannot be read
  // gives no lines.
  std::vector<std::string> log_lines() {
    std::vector<std::string> lines;
    auto text = fs::read_file((*backend_.logger.try_lock_quietly())->log_path());
    std::istringstream in(text ? *text : "");
    const std::regex line(R"(\[[^\]]+\] \[INFO\] \[Previews\] (.*))");
    for (std::string l; std::getline(in, l);) {
      std::smatch m;
      if (std::regex_match(l, m, line)) lines.push_back(m[1].str());
    }
    return lines;
  }

  // A wrapper of the real image tool, first on PATH, that counts its runs.
  void count_tool_runs() {
    // The script runs the real tool by its full path; by name alone it would find itself again,
    // being first on PATH. Quoting "$@" keeps a path with blanks as one argument.
    tool_counter_.emplace(
        bin_, kImageToolName,
        "exec '" + std::string(GL_BINARY_DIR) + "/" + kImageToolName + "' \"$@\"");
  }
  // Also 0 when count_tool_runs was not called, so a test that expects no runs must call that
  // first for the number to mean anything.
  int tool_runs() const {
    return tool_counter_ ? static_cast<int>(tool_counter_->runs().size()) : 0;
  }

  // Sends the arguments as JSON text, as a command caller would. On success the answer is "ok "
  // and a JSON value, so tests parse from the fourth character, with substr(3).
  std::string call(const std::string& name, const json::Ordered& args) {
    return testing::call(table_, backend_.app, name, json::write_compact(args));
  }

  // Members are built in the order they stand: photos_ and bin_ take their place from this one's
  // home, and fakes_path_ needs bin_. Moving one above what it reads would use an object not yet
  // built.
  testing::Backend backend_;
  CommandTable table_;
  stdfs::path photos_ = backend_.home.home() / "photos";
  stdfs::path bin_ = backend_.home.home() / "bin";
  testing::PathPrepend tool_path_{GL_BINARY_DIR};
  testing::PathPrepend fakes_path_{bin_};  // searched before the build folder
  std::optional<testing::RecordingFake> tool_counter_;
};

// Whatever goes in, a preview must come out as a baseline JPEG with three 8-bit bands, its long
// side at most the size asked for. Only the fixture differs between cases.
TEST_F(PreviewsTest, FormatsBandsAndDepthsGiveSmallBaselineJpegs) {
  struct Case {
    const char* name;
    int width, height;
    std::vector<double> colour;
    Kind kind;
    VipsBandFormat format;
    VipsInterpretation interpretation;
    // For a request of 300 this is 300, or the photo's own long side when that is smaller.
    int long_side;            // expected
    std::vector<double> rgb;  // expected mean colour, empty when not checked
  };
  // The 16-bit values are the 8-bit ones times 257 (200 * 257 = 51400), so both expect one colour.
  // The fourth band of 0 in the PNG and the TIFF must be dropped: were it blended as transparency,
  // the mean would move away from 200, 100, 50. Sizes cover landscape, portrait and odd numbers.
  const Case cases[] = {
      {"8-bit.tif",
       640,
       400,
       {200, 100, 50},
       Kind::kTiff,
       VIPS_FORMAT_UCHAR,
       VIPS_INTERPRETATION_sRGB,
       300,
       {200, 100, 50}},
      {"16-bit.tif",
       400,
       640,
       {51400, 25700, 12850},
       Kind::kTiff,
       VIPS_FORMAT_USHORT,
       VIPS_INTERPRETATION_RGB16,
       300,
       {200, 100, 50}},
      {"lzw.tif",
       641,
       401,
       {200, 100, 50},
       Kind::kTiffLzw,
       VIPS_FORMAT_UCHAR,
       VIPS_INTERPRETATION_sRGB,
       300,
       {200, 100, 50}},
      {"grey.jpg",
       500,
       300,
       {128},
       Kind::kJpeg,
       VIPS_FORMAT_UCHAR,
       VIPS_INTERPRETATION_B_W,
       300,
       {128, 128, 128}},
      {"cmyk.jpg",
       500,
       300,
       {0, 0, 0, 0},
       Kind::kJpeg,
       VIPS_FORMAT_UCHAR,
       VIPS_INTERPRETATION_CMYK,
       300,
       {}},
      {"alpha.png",
       500,
       300,
       {200, 100, 50, 0},
       Kind::kPng,
       VIPS_FORMAT_UCHAR,
       VIPS_INTERPRETATION_sRGB,
       300,
       {200, 100, 50}},
      {"rgb and infrared.tif",
       500,
       300,
       {200, 100, 50, 0},
       Kind::kTiff,
       VIPS_FORMAT_UCHAR,
       VIPS_INTERPRETATION_sRGB,
       300,
       {200, 100, 50}},
      {"small.png",
       120,
       90,
       {200, 100, 50},
       Kind::kPng,
       VIPS_FORMAT_UCHAR,
       VIPS_INTERPRETATION_sRGB,
       120,
       {200, 100, 50}},  // never enlarged
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const stdfs::path photo = photos_ / c.name;
    make_image(photo, c.width, c.height, c.colour, c.kind, c.format, c.interpretation);
    auto preview = generate_preview_impl(backend_.app, photo.string(), 300);
    ASSERT_OK(preview);
    const Picture p = inspect(*preview);
    // The longer side is the one that is limited, so 640 × 400 and 400 × 640 both give 300 here.
    EXPECT_EQ(std::max(p.width, p.height), c.long_side);
    EXPECT_EQ(p.bands, 3);
    EXPECT_EQ(p.format, VIPS_FORMAT_UCHAR);
    EXPECT_TRUE(p.baseline);
    // An empty rgb skips the loop, and a short mean ends it early. The margin of 6 leaves room for
    // JPEG loss and for rounding in the colour conversion.
    for (size_t b = 0; b < c.rgb.size() && b < p.mean.size(); ++b)
      EXPECT_NEAR(p.mean[b], c.rgb[b], 6);
    // Exact RGB values for CMYK are not checked, only the direction: ink read the wrong way round
    // would bring a mean near 0.
    if (c.interpretation == VIPS_INTERPRETATION_CMYK) {
      ASSERT_EQ(p.mean.size(), 3u);
      EXPECT_GT(p.mean[0], 200);  // no ink: white, not black
    }
  }
  // The folder now holds the results of the whole table. A ".part" name is a preview still being
  // written, so none may remain once the requests have returned.
  for (const auto& name : cache_files()) EXPECT_EQ(name.find(".part"), std::string::npos) << name;
}

// With 2000 letters x for content no decoder knows the format. The exact text shows that the
// failure is told once, by the tool's step, with no "image: " step repeating it.
TEST_F(PreviewsTest, ACorruptFileFailsThroughEveryProducer) {
  ASSERT_OK(fs::write_file(photos_ / "broken.jpg", std::string(2000, 'x')));
  auto preview = generate_preview_impl(backend_.app, (photos_ / "broken.jpg").string(), 300);
  ASSERT_FALSE(preview.ok());
  const std::string undetected =
      "Failed to detect image format: VipsForeignLoad: source is not in a known format";
  EXPECT_EQ(preview.error(),
            "sips: Error: " + (photos_ / "broken.jpg").string() + ": " + undetected);
  // A failed request must leave neither a finished nor a partial file, or a later request could
  // meet it.
  EXPECT_TRUE(cache_files().empty());

  // A photo that is not there is refused with a plain message that names no producer.
  EXPECT_ERROR_TEXT(generate_preview_impl(backend_.app, (photos_ / "none.jpg").string(), 300),
                    "File does not exist: " + (photos_ / "none.jpg").string());
}

TEST_F(PreviewsTest, APhotoThatCannotBeOpenedFailsAsTheDecodersStepNamingIt) {
  count_tool_runs();
  stdfs::create_directories(photos_ / "folder.jpg");
  // Opening a pipe for reading normally waits until someone opens it for writing, and nobody does
  // here. The test therefore also shows that the photo is not opened in a way that hangs.
  ASSERT_EQ(::mkfifo((photos_ / "pipe.NEF").c_str(), 0600), 0);
  const std::string folder = (photos_ / "folder.jpg").string(),
                    pipe = (photos_ / "pipe.NEF").string();
  EXPECT_ERROR_TEXT(generate_preview_impl(backend_.app, folder, 300),
                    "image: Failed to open image: " + folder + ": Is a directory (os error 21)");
  // The name has a raw file's ending, yet the text starts with "image: " and not "embedded: ": the
  // check comes before the chain of producers.
  EXPECT_ERROR_TEXT(generate_preview_impl(backend_.app, pipe, 300),
                    "image: Failed to open image: Not a regular file: " + pipe);
  EXPECT_EQ(tool_runs(), 0) << "no producer can read them";
  EXPECT_TRUE(cache_files().empty());
}

// Uses inotify to see whether the photo is opened. The watch is added after the first request, so
// that the opens needed to make the preview are not counted.
TEST_F(PreviewsTest, ACacheHitDoesNotOpenThePhoto) {
  make_image(photos_ / "a.png", 300, 200, {1, 2, 3}, Kind::kPng);
  const json::Ordered args = {{"path", (photos_ / "a.png").string()}, {"targetPx", 800}};
  const std::string made = call("get_preview", args);
  ASSERT_EQ(made.rfind("ok \"", 0), 0u) << made;

  // Non-blocking, so that a read with no event waiting returns at once with an error and opened
  // gives false.
  const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(::inotify_add_watch(watch, (photos_ / "a.png").c_str(), IN_OPEN), 0);
  // Each call also takes the waiting events out of the queue, so a later call tells only of opens
  // since then. The buffer is aligned because the kernel writes inotify_event records into it.
  const auto opened = [&] {
    alignas(inotify_event) char buffer[4096];
    return ::read(watch, buffer, sizeof buffer) > 0;
  };
  EXPECT_EQ(call("get_preview", args), made);
  EXPECT_FALSE(opened()) << "the hit is found from the photo's size and time alone";
  ::close(::open((photos_ / "a.png").c_str(), O_RDONLY | O_CLOEXEC));
  // Proves that the watch works. Without this, a watch that reported nothing would let the check
  // above pass.
  EXPECT_TRUE(opened()) << "the watch sees an open";
  ::close(watch);
}

// Calls shrink_to_jpeg directly with an image that decodes well but cannot be saved, to tell an
// encoding failure from a decoding one.
TEST(ShrinkToJpegTest, AJpegThatCannotBeWrittenIsAnEncodingFailure) {
  testing::TempHome home;
  // Wider than any JPEG may be; the size asked for keeps it whole.
  const stdfs::path wide = home.home() / "wide.png";
  // Only two rows high, so the fixture stays small (70000 * 2 * 3 = 420000 bytes of pixels)
  // although it is too wide for a JPEG.
  make_image(wide, 70000, 2, {10, 20, 30}, Kind::kPng);
  const int fd = ::open(wide.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  // Asks for 70000, the image's own width. A smaller size would shrink it below the limit and the
  // save would succeed.
  auto jpeg = shrink_to_jpeg(fd, 70000, 80);
  ::close(fd);
  ASSERT_FALSE(jpeg.ok());
  EXPECT_EQ(jpeg.error().rfind("Failed to encode preview: ", 0), 0u) << jpeg.error();
  // 65500 is the largest side libjpeg accepts. Finding it in the text shows that the library's
  // reason is passed on.
  EXPECT_NE(jpeg.error().find("65500"), std::string::npos) << jpeg.error();
}

TEST_F(PreviewsTest, ATruncatedJpegSaysWhatFailedOnceWithoutTheLibrarysWarnings) {
  // A JPEG that starts well and stops: the decoder warns (with the process id and the time
  // in each line) and records its error more than once.
  ASSERT_OK(fs::write_file(photos_ / "cut.jpg", std::string("\xff\xd8\xff\xe0garbage")));
  auto preview = generate_preview_impl(backend_.app, (photos_ / "cut.jpg").string(), 300);
  ASSERT_FALSE(preview.ok());
  const std::string undecoded = "Failed to decode image: VipsJpeg: Premature end of JPEG file";
  // Compared whole and not by its start, so a warning line, a process id or a second copy of the
  // error would fail the test.
  EXPECT_EQ(preview.error(), "sips: Error: " + (photos_ / "cut.jpg").string() + ": " + undecoded);
}

TEST_F(PreviewsTest, ARawFileGivesItsEmbeddedPreview) {
  auto exiftool = process::find_executable("exiftool");
  if (!exiftool) GTEST_SKIP() << "exiftool is not installed";
  // The two pictures differ in size and in colour: the green mean is 200 in the thumbnail and 100
  // in the frame, so the result shows which one was used.
  make_image(photos_ / "thumb.jpg", 80, 50, {10, 200, 30}, Kind::kJpeg);
  make_image(photos_ / "frame.jpg", 640, 400, {200, 100, 50}, Kind::kJpeg);
  process::Command embed;
  embed.program = *exiftool;
  // In ExifTool "<=" sets a tag from the content of a file, and -overwrite_original keeps it from
  // leaving a backup copy beside the photo.
  embed.args = {"-q", "-overwrite_original", "-ThumbnailImage<=" + (photos_ / "thumb.jpg").string(),
                (photos_ / "frame.jpg").string()};
  auto run = process::run(embed);
  ASSERT_OK(run);
  // A run that started can still have ended with a failure status, so both are checked before the
  // file is used.
  ASSERT_TRUE(run->success()) << run->stderr_text;
  // Done after the embedding. The content is still a JPEG, so only the new ending sends it down
  // the raw path.
  stdfs::rename(photos_ / "frame.jpg", photos_ / "frame.NEF");  // capitals count as raw

  auto preview = generate_preview_impl(backend_.app, (photos_ / "frame.NEF").string(), 300);
  ASSERT_OK(preview);
  const Picture p = inspect(*preview);
  EXPECT_EQ(p.width, 80);  // the embedded image, not the 640 × 400 one
  EXPECT_EQ(p.height, 50);
  ASSERT_EQ(p.mean.size(), 3u);
  EXPECT_NEAR(p.mean[1], 200, 8);
}

// Follows the raw chain when each step fails: three tags tried with ExifTool, then the image tool,
// with the failures joined in that order.
TEST_F(PreviewsTest, RawChainWithAnExifToolThatFindsNothing) {
  testing::FakeExifTool exiftool(bin_);
  ASSERT_OK(fs::write_file(photos_ / "shot.cr2", std::string(3000, 'r')));
  const stdfs::path before = stdfs::current_path();
  // The photo is passed by a relative name, so the current folder must be photos_ during the call.
  // It belongs to the whole process and is put back before the ASSERTs, which could return early.
  stdfs::current_path(photos_);
  auto preview = generate_preview_impl(backend_.app, "shot.cr2", 300);
  stdfs::current_path(before);
  ASSERT_FALSE(preview.ok());
  EXPECT_EQ(preview.error().rfind("embedded: No embedded preview found; sips: ", 0), 0u)
      << preview.error();
  // The tool's text holds the decoder's, which is not said a second time.
  EXPECT_EQ(preview.error().find("; image: "), std::string::npos) << preview.error();
  // The tool is started in bin_, where "shot.cr2" does not exist, so it must be handed the
  // absolute path.
  const std::string abs = (photos_ / "shot.cr2").string(), cwd = bin_.string();
  const auto runs = exiftool.runs();
  ASSERT_EQ(runs.size(), 3u);
  // The order matters: the chain goes on to the next tag only because the fake found nothing for
  // the one before.
  const char* const tags[] = {"-PreviewImage", "-JpgFromRaw", "-ThumbnailImage"};
  for (std::size_t i = 0; i < runs.size(); ++i) {
    EXPECT_EQ(runs[i].cwd, cwd);
    EXPECT_EQ(runs[i].args, (std::vector<std::string>{"-b", tags[i], abs}));
  }
}

TEST_F(PreviewsTest, TheImageToolGetsAbsolutePathsAndTheDecoderStepsIn) {
  // Always fails, with blanks around its message, so a preview can come only from the decoder that
  // runs after it.
  testing::RecordingFake tool(bin_, kImageToolName, "echo '  it broke  ' >&2\nexit 3");
  // A leading dash would read as an option if the name were passed as sent. The absolute path
  // starts with a slash and cannot be mistaken for one.
  make_image(photos_ / "-frame.png", 200, 100, {200, 100, 50}, Kind::kPng);
  const stdfs::path before = stdfs::current_path();
  stdfs::current_path(photos_);
  auto preview = generate_preview_impl(backend_.app, "-frame.png", 300);
  stdfs::current_path(before);
  ASSERT_OK(preview);
  EXPECT_EQ(inspect(*preview).width, 200);
  // The tool is told to write beside the finished file under the same stem: for a preview ending
  // in "_300.jpg" that is "_300.part".
  const std::string partial = preview->parent_path() / (preview->stem().string() + ".part");
  const auto runs = tool.runs();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].args,
            (std::vector<std::string>{"-Z", "300", "-s", "format", "jpeg", "-s", "formatOptions",
                                      "80", (photos_ / "-frame.png").string(), "--out", partial}));
  // The key holds the path as sent, so the absolute spelling is another preview.
  auto other = generate_preview_impl(backend_.app, (photos_ / "-frame.png").string(), 300);
  ASSERT_OK(other);
  EXPECT_NE(*other, *preview);

  // With the decoder failing too, the tool's trimmed message stands in the text.
  ASSERT_OK(fs::write_file(photos_ / "bad.png", "not a png"));
  auto failed = generate_preview_impl(backend_.app, (photos_ / "bad.png").string(), 300);
  ASSERT_FALSE(failed.ok());
  // Both steps are named here, unlike with the real tool, because "it broke" does not contain the
  // decoder's message.
  EXPECT_EQ(failed.error().rfind("sips: it broke; image: Failed to detect image format: ", 0), 0u)
      << failed.error();
}

// Follows one cache entry through a hit, a change of size and a change of the source. The file's
// own time is renewed by a hit, which keeps a preview in use looking recent.
TEST_F(PreviewsTest, GetPreviewHitsTheCacheAndRenewsIt) {
  count_tool_runs();
  make_image(photos_ / "a.png", 300, 200, {1, 2, 3}, Kind::kPng);
  const json::Ordered args = {{"path", (photos_ / "a.png").string()}, {"targetPx", 800}};
  const std::string first = call("get_preview", args);
  ASSERT_EQ(first.rfind("ok \"", 0), 0u) << first;
  EXPECT_EQ(tool_runs(), 1);
  const std::string finished = json::parse(first.substr(3)).value().get<std::string>();
  // The number in the name is the size asked for, not the picture's: this photo is only 300 wide
  // and still gets "_800".
  EXPECT_TRUE(std::regex_match(stdfs::path(finished).filename().string(),
                               std::regex("[0-9a-f]{16}_800\\.jpg")));
  // Sets the preview's times back to 1000 seconds after the epoch, so that a renewal is plain to
  // see without waiting.
  const timespec old[2] = {{1000, 0}, {1000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, finished.c_str(), old, 0), 0);
  EXPECT_EQ(call("get_preview", args), first);
  EXPECT_EQ(tool_runs(), 1);  // no child process for a hit
  struct stat info;
  ASSERT_EQ(::stat(finished.c_str(), &info), 0);
  // Any present-day time is far above this bound, while the old one was 1000, so passing means the
  // hit wrote a new time.
  EXPECT_GT(info.st_mtim.tv_sec, 1000000000);

  // Another size, or a touched source, is another file.
  const std::string larger =
      call("get_preview", {{"path", (photos_ / "a.png").string()}, {"targetPx", 1600}});
  EXPECT_NE(larger, first);
  // Only the time changes, not the content. That is enough for a new key, because a hit is looked
  // up without reading the photo.
  const timespec touched[2] = {{2000000000, 0}, {2000000000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, (photos_ / "a.png").c_str(), touched, 0), 0);
  EXPECT_NE(call("get_preview", args), first);
  EXPECT_TRUE(stdfs::exists(finished));  // the earlier one waits for the prune

  EXPECT_EQ(call("get_preview", {{"path", (photos_ / "gone.png").string()}, {"targetPx", 800}}),
            "error File does not exist: " + (photos_ / "gone.png").string());
}

// Requests that arrive while the preview is being made must share that one run and get the same
// path, not start their own or see a half-written file.
TEST_F(PreviewsTest, EightRequestsForOneKeyMakeOneCompletePreview) {
  count_tool_runs();
  make_image(photos_ / "big.tif", 2400, 1600, {200, 100, 50}, Kind::kTiff);
  const std::string args = json::write_compact(
      json::Ordered{{"path", (photos_ / "big.tif").string()}, {"targetPx", 800}});
  std::vector<std::future<std::string>> answers;
  for (int i = 0; i < 8; ++i) {
    // launch::async gives each request its own thread; the default could put the work off until
    // get and run the eight in turn. The lambda borrows args, which outlives the threads.
    answers.push_back(std::async(std::launch::async, [&] {
      return testing::call(table_, backend_.app, "get_preview", args);
    }));
  }
  std::vector<std::string> results;
  // Collects the answers from the eight threads before checking, so the counts below are final.
  for (auto& answer : answers) results.push_back(answer.get());
  for (const auto& result : results) EXPECT_EQ(result, results[0]);
  ASSERT_EQ(results[0].rfind("ok \"", 0), 0u) << results[0];
  EXPECT_EQ(tool_runs(), 1);
  const std::string finished = json::parse(results[0].substr(3)).value().get<std::string>();
  EXPECT_EQ(inspect(finished).width, 800);
  // One file means that no partial file and no second copy stayed behind.
  EXPECT_EQ(cache_files().size(), 1u);
}

// One list holds a good photo, a missing one and the good one again, to show that a failure does
// not end the batch and that a repeated path is still reported.
TEST_F(PreviewsTest, GeneratePreviewsReportsEachPhotoInOrder) {
  make_image(photos_ / "a.png", 300, 200, {1, 2, 3}, Kind::kPng);
  const std::string a = (photos_ / "a.png").string(), missing = (photos_ / "missing.png").string();
  const std::string answer = call(
      "generate_previews", {{"paths", {a, missing, a}}, {"targetPx", 100}, {"session", "roll-7"}});
  ASSERT_EQ(answer.rfind("ok {", 0), 0u) << answer;
  const auto map = json::parse(answer.substr(3)).value();
  // The answer is keyed by path, so the repeated photo gives one entry, and the missing one has
  // none; its error is told only in the event.
  ASSERT_EQ(map.size(), 1u);
  const std::string preview = map.at(a).get<std::string>();

  std::vector<std::string> payloads;
  for (const auto& event : backend_.events) {
    EXPECT_EQ(event.name, "preview-ready");
    // Compared as text, so the order of the fields is checked along with their values.
    payloads.push_back(json::write_compact(event.payload));
  }
  // Paths go through the JSON writer so that the expected text carries the same quoting and
  // escapes as the payload.
  const json::Ordered quoted_preview = preview, quoted_a = a, quoted_missing = missing,
                      error = "File does not exist: " + missing;
  // done counts photos dealt with, failed ones too: it goes 1, 2, 3 although the second has an
  // error.
  EXPECT_EQ(
      payloads,
      (std::vector<std::string>{
          R"({"session":"roll-7","path":)" + json::write_compact(quoted_a) + R"(,"preview_path":)" +
              json::write_compact(quoted_preview) + R"(,"error":null,"done":1,"total":3})",
          R"({"session":"roll-7","path":)" + json::write_compact(quoted_missing) +
              R"(,"preview_path":null,"error":)" + json::write_compact(error) +
              R"(,"done":2,"total":3})",
          R"({"session":"roll-7","path":)" + json::write_compact(quoted_a) + R"(,"preview_path":)" +
              json::write_compact(quoted_preview) + R"(,"error":null,"done":3,"total":3})"}));
  const auto lines = log_lines();
  ASSERT_GE(lines.size(), 3u);
  // Counted from the end, so that earlier lines in the log do not matter.
  EXPECT_EQ(lines[lines.size() - 3], "Generating 3 previews at 100px (session roll-7)");
  EXPECT_EQ(lines[lines.size() - 2],
            "Preview failed for " + missing + ": File does not exist: " + missing);
  // The time differs from run to run, so only its form is checked. The 1 matches the single entry
  // in the answer.
  EXPECT_TRUE(std::regex_match(lines.back(), std::regex(R"(Generated 1/3 previews in \d+ ms)")))
      << lines.back();

  // Cleared so that the check below sees only what the empty list sends, which is nothing, though
  // the closing log line is still written.
  backend_.events.clear();
  EXPECT_EQ(call("generate_previews",
                 {{"paths", json::Ordered::array()}, {"targetPx", 100}, {"session", "empty"}}),
            "ok {}");
  EXPECT_TRUE(backend_.events.empty());
  EXPECT_TRUE(
      std::regex_match(log_lines().back(), std::regex(R"(Generated 0/0 previews in \d+ ms)")));
}

}  // namespace
}  // namespace gl::previews
