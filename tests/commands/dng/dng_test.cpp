// DNG conversion: synthetic mosaics converted and decoded again by LibRaw to the same raw
// values, the file's structure as libtiff and ExifTool read it, the failure texts and the
// batch's log lines.
#include "commands/dng/dng.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <libraw/libraw.h>
#include <sys/stat.h>
#include <tiffio.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>

#include "commands/dng/raw_to_dng.h"
#include "commands/dng/synthetic_raw.h"
#include "core/files/fs.h"
#include "core/files/temporary_names.h"
#include "core/process/process.h"
#include "platform/debug_logger.h"
#include "support/dispatch_harness.h"
#include "support/expect.h"
#include "support/test_files.h"

namespace gl::dng {
namespace {

namespace stdfs = std::filesystem;

// What LibRaw makes of a file, in a form that compares whole.
struct Decoded {
  // Empty after a successful decode. When a step of LibRaw fails it holds that step's text and the
  // other fields keep their defaults, so callers check it first.
  std::string error;
  unsigned raw_width = 0, raw_height = 0, width = 0, height = 0, top = 0, left = 0;
  unsigned filters = 0, colors = 0, maximum = 0;
  int flip = 0;
  std::string xtrans, black, matrix, multipliers;
  // Row by row over the whole raw area, margins included, with one value per pixel for a mosaic
  // and three for a linear image.
  std::vector<std::uint16_t> samples;

  // Joins every field except the error and the samples, so one comparison covers the metadata and
  // a mismatch prints both sides in full. The samples are compared apart, because printing them
  // would bury the message.
  std::string summary() const {
    std::ostringstream out;
    out << raw_width << "x" << raw_height << " visible " << width << "x" << height << "+" << left
        << "+" << top << " filters " << filters << " colors " << colors << " max " << maximum
        << " flip " << flip << " xtrans " << xtrans << " black " << black << " matrix " << matrix
        << " wb " << multipliers;
    return out.str();
  }
};

// Stops after unpack and never runs LibRaw's processing, so the samples are the stored values,
// before black subtraction, white balance or demosaicing.
Decoded decode(const stdfs::path& path) {
  Decoded d;
  // On the heap because a LibRaw object is very large for a stack frame.
  auto raw = std::make_unique<LibRaw>();
  if (int e = raw->open_file(path.c_str()); e != LIBRAW_SUCCESS) {
    d.error = libraw_strerror(e);
    return d;
  }
  if (int e = raw->unpack(); e != LIBRAW_SUCCESS) {
    d.error = libraw_strerror(e);
    return d;
  }
  const auto& s = raw->imgdata.sizes;
  const auto& c = raw->imgdata.color;
  d.raw_width = s.raw_width;
  d.raw_height = s.raw_height;
  d.width = s.width;
  d.height = s.height;
  d.top = s.top_margin;
  d.left = s.left_margin;
  d.filters = raw->imgdata.idata.filters;
  d.colors = raw->imgdata.idata.colors;
  d.maximum = c.maximum;
  d.flip = s.flip;
  // LibRaw reports 9 for an X-Trans mosaic, whose layout is in the xtrans table and not in the
  // filters bits. Each colour index becomes one digit of a 36-character text.
  if (d.filters == 9) {
    for (auto& row : raw->imgdata.idata.xtrans)
      for (char v : row) d.xtrans += static_cast<char>('0' + v);
  }
  // The black level of every position of a 6 × 6 block, as the decoder applies it.
  for (unsigned r = 0; r < 6; ++r) {
    // Six is a multiple of the Bayer period of 2 and equals the X-Trans period, so this block
    // covers a full repeat of either mosaic.
    for (unsigned col = 0; col < 6; ++col) {
      // COLOR may answer 3 for the second green; the mask keeps the index within the first four
      // entries of cblack. Without a mosaic, channel 0 stands for the pixel.
      const int ch = d.filters ? raw->COLOR(r, col) & 3 : 0;
      // The level is a sum of the common black, the channel's own part and, if entries 4 and 5
      // give a height and width, a repeating pattern stored from entry 6 on. With a 2 × 2 pattern,
      // row 3 and column 2 read entry 6 + 1 * 2 + 0 = 8. Comparing sums lets two files split the
      // same level differently.
      unsigned b = c.black + c.cblack[ch];
      if (c.cblack[4] && c.cblack[5])
        b += c.cblack[6 + (r % c.cblack[4]) * c.cblack[5] + col % c.cblack[5]];
      d.black += std::to_string(b) + " ";
    }
  }
  for (const auto& entry : c.dng_color) {
    for (int r = 0; r < 3; ++r)
      for (int k = 0; k < 3; ++k) d.matrix += std::to_string(entry.colormatrix[r][k]) + " ";
  }
  for (int k = 0; k < 3; ++k) d.multipliers += std::to_string(c.cam_mul[k]) + " ";
  const auto& rawdata = raw->imgdata.rawdata;
  for (unsigned r = 0; r < s.raw_height; ++r) {
    for (unsigned col = 0; col < s.raw_width; ++col) {
      if (rawdata.raw_image) {
        // raw_pitch counts bytes and a sample takes two, so half of it is the step between rows.
        // The step can exceed raw_width, which is why the width is not used here.
        d.samples.push_back(rawdata.raw_image[r * (s.raw_pitch / 2) + col]);
      } else if (rawdata.color4_image) {
        // A pixel has four 16-bit values, 8 bytes in all, hence the division by 8; the fourth is
        // left out. If neither image pointer is set, no samples are added and the size check of
        // the round trip notices.
        for (int k = 0; k < 3; ++k)
          d.samples.push_back(rawdata.color4_image[r * (s.raw_pitch / 8) + col][k]);
      }
    }
  }
  return d;
}

// Never fails: an unreadable file yields a fixed text instead. Two unreadable files therefore
// compare equal, so a test that compares two reads also has to check a size.
std::string read(const stdfs::path& path) {
  auto text = fs::read_file(path);
  return text ? *text : "<unreadable>";
}

class DngTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Logging has to be on before the first conversion, because log_lines() takes the messages
    // from the log file. The lock is a temporary and ends with this statement, leaving the logger
    // free for the conversions.
    ASSERT_OK((*backend_.logger.try_lock_quietly())->set_enabled(true));
    stdfs::create_directories(dir_);
  }

  // The messages logged since logging was switched on, "LEVEL message" each.
  std::vector<std::string> log_lines() {
    std::vector<std::string> lines;
    std::istringstream in(read((*backend_.logger.try_lock_quietly())->log_path()));
    // "[time] [INFO] text" becomes "INFO text". The whole line has to match, so a line of another
    // shape, such as the continuation of a message with a line break, is dropped.
    const std::regex line(R"(\[[^\]]+\] \[([A-Z]+)\] (.*))");
    for (std::string text; std::getline(in, text);) {
      std::smatch m;
      if (std::regex_match(text, m, line)) lines.push_back(m[1].str() + " " + m[2].str());
    }
    return lines;
  }

  testing::Backend backend_;
  // Declared after backend_ because its initialiser asks the backend for the home folder, and
  // members are initialised in order of declaration.
  stdfs::path dir_ = backend_.home.home() / "scans";
};

struct RoundTrip {
  const char* name;
  testing::SyntheticRaw raw;
};

// Works on its own copy, so each case starts from the given raw, or from the defaults when passed
// {}, and changes to one case cannot reach another.
testing::SyntheticRaw with(testing::SyntheticRaw raw,
                           std::function<void(testing::SyntheticRaw&)> change) {
  change(raw);
  return raw;
}

TEST_F(DngTest, MosaicsAndLinearImagesDecodeBackToTheSameRawValues) {
  const RoundTrip cases[] = {
      {"bayer, odd sizes and margins", testing::SyntheticRaw{}},
      {"bayer, other phase, turned", with({},
                                          [](auto& r) {
                                            // Green and red over blue and green, while the default
                                            // mosaic, listed as 2 1 1 0 in the ExifTool test,
                                            // starts with blue.
                                            r.pattern = {1, 0, 2, 1};
                                            r.orientation = 6;
                                            r.width = 23;
                                            r.height = 301;
                                            // Without margins the active area is the whole raw
                                            // area, and the crop below covers it completely, so no
                                            // border hides an offset error.
                                            r.top = r.left = 0;
                                            r.active_width = 23;
                                            r.active_height = 301;
                                            r.crop_x = r.crop_y = 0;
                                            r.crop_width = 23;
                                            r.crop_height = 301;
                                          })},
      {"bayer, several tiles", with({},
                                    [](auto& r) {
                                      // The margins stay at the default top 2 and left 4, so the
                                      // active area ends at column 604 of 611 and row 517 of 523,
                                      // and a border remains on every side.
                                      r.width = 611;
                                      r.height = 523;
                                      r.active_width = 600;
                                      r.active_height = 515;
                                      r.white = 65535;  // every bit of the samples in use
                                      r.orientation = 8;
                                    })},
      {"steps of half the range and more",
       with({},
            [](auto& r) {
              r.white = 65535;
              // Neighbours of one colour 32768 apart, and jumps from 0 to 65535.
              r.values = [](unsigned row, unsigned col, unsigned) -> std::uint16_t {
                // Pixels of one colour lie two apart, so each step along a row raises k by one:
                // columns 0, 2, 4 and 6 of row 0 give 0, 32768, 65535 and 1. A difference of 32768
                // is a special case in lossless JPEG, coded as category 16 without extra bits.
                const unsigned k = (row / 2 + col / 2) % 4;
                return k == 0 ? 0 : k == 1 ? 32768 : k == 2 ? 65535 : 1;
              };
            })},
      {"x-trans", testing::SyntheticRaw::xtrans()},
      {"linear", with({},
                      [](auto& r) {
                        // Three values per pixel and no mosaic, which takes decode() through its
                        // color4_image branch; the single black level serves all three.
                        r.samples = 3;
                        r.black = {100};
                      })},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const stdfs::path input = dir_ / (std::string(c.name) + ".dng");
    // The "out" folder does not exist at the first case, so the conversion has to create it. The
    // case names also put spaces and commas into both paths.
    const stdfs::path output = dir_ / "out" / (std::string(c.name) + " converted.dng");
    c.raw.write(input);
    const Decoded before = decode(input);
    // Checked before converting, since an input that does not decode would leave nothing to
    // compare the output with.
    ASSERT_EQ(before.error, "");
    auto converted = convert_to_dng_impl(input.string(), output.string(), backend_.logger);
    ASSERT_OK(converted);
    EXPECT_EQ(converted.value(), output.string());
    const Decoded after = decode(output);
    ASSERT_EQ(after.error, "");
    EXPECT_EQ(after.summary(), before.summary());
    // Stops at the end of the shorter range, so an output that is merely a prefix of the input
    // would pass this step; the size check that follows catches it.
    const auto mismatch = std::mismatch(after.samples.begin(), after.samples.end(),
                                        before.samples.begin(), before.samples.end());
    EXPECT_TRUE(mismatch.first == after.samples.end())
        << "raw values differ first at sample " << (mismatch.first - after.samples.begin()) << ": "
        << *mismatch.first << " instead of " << *mismatch.second;
    // Counts the whole raw area and not the visible part: the turned Bayer case of 23 × 301 with
    // one sample per pixel must give 6923.
    EXPECT_EQ(after.samples.size(),
              static_cast<size_t>(c.raw.width) * c.raw.height * c.raw.samples);
  }
}

TEST_F(DngTest, UnprocessedRawReadsTheSameValuesFromBoth) {
  auto program = process::find_executable("unprocessed_raw");
  if (!program) GTEST_SKIP() << "unprocessed_raw (libraw-bin) is not installed";
  // One Bayer and one X-Trans mosaic, read by a separate program so that the result does not rest
  // on decode() alone.
  for (const auto& raw : {testing::SyntheticRaw{}, testing::SyntheticRaw::xtrans()}) {
    const stdfs::path input = dir_ / ("in " + raw.model + ".dng");
    const stdfs::path output = dir_ / ("out " + raw.model + ".dng");
    raw.write(input);
    ASSERT_OK(convert_to_dng_impl(input.string(), output.string(), backend_.logger));
    // The program writes its result beside the file it is given, under the same name with ".pgm"
    // added, so input and output need names of their own.
    for (const auto& file : {input, output}) {
      auto run = process::run({*program, {"-q", file.string()}, {}, {}, {}});
      ASSERT_OK(run);
      ASSERT_TRUE(run->success()) << run->stderr_text;
    }
    const std::string from_input = read(input.string() + ".pgm");
    // Guards the comparison below: if neither result could be read, both would be the 12
    // characters of "<unreadable>" and compare equal.
    ASSERT_GT(from_input.size(), 100u);
    // Compared inside EXPECT_TRUE so that a mismatch names the model and does not print two binary
    // images.
    EXPECT_TRUE(from_input == read(output.string() + ".pgm")) << raw.model;
  }
}

TEST_F(DngTest, StructureOfTheWrittenFile) {
  const stdfs::path input = dir_ / "in.dng", output = dir_ / "out.dng";
  testing::SyntheticRaw{}.write(input);
  ASSERT_OK(convert_to_dng_impl(input.string(), output.string(), backend_.logger));

  TIFF* tif = TIFFOpen(output.c_str(), "r");
  ASSERT_NE(tif, nullptr);
  // Preset to 0 because TIFFGetField leaves its argument alone when a tag is absent; a missing tag
  // then fails the comparison and no random value is read.
  std::uint32_t subfile = 0, width = 0;
  std::uint16_t photometric = 0, samples = 0, bits = 0, compression = 0, count = 0;
  char* software = nullptr;
  char* artist = nullptr;
  std::uint64_t* offsets = nullptr;
  TIFFGetField(tif, TIFFTAG_SUBFILETYPE, &subfile);
  TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric);
  TIFFGetField(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
  TIFFGetField(tif, TIFFTAG_BITSPERSAMPLE, &bits);
  TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
  EXPECT_EQ(subfile, 1u);  // the thumbnail
  EXPECT_EQ(photometric, PHOTOMETRIC_RGB);
  EXPECT_EQ(samples, 3);
  EXPECT_EQ(bits, 8);
  EXPECT_GT(width, 0u);
  ASSERT_TRUE(TIFFGetField(tif, TIFFTAG_SOFTWARE, &software));
  EXPECT_STREQ(software, "GrainLedger");
  EXPECT_FALSE(TIFFGetField(tif, TIFFTAG_ARTIST, &artist));
  ASSERT_TRUE(TIFFGetField(tif, TIFFTAG_SUBIFD, &count, &offsets));
  ASSERT_EQ(count, 1);
  // Copied at once, because the array belongs to libtiff and goes with the current directory,
  // which the next read replaces.
  const std::uint64_t sub = offsets[0];
  EXPECT_FALSE(TIFFReadDirectory(tif));  // no further main image
  // The raw image hangs below the thumbnail's directory and is not in the main chain, so it is
  // reached by its offset and not by reading on.
  ASSERT_TRUE(TIFFSetSubDirectory(tif, sub));
  // The variable still holds 1 from the thumbnail, so if the tag were missing here the check for 0
  // would fail.
  TIFFGetField(tif, TIFFTAG_SUBFILETYPE, &subfile);
  TIFFGetField(tif, TIFFTAG_COMPRESSION, &compression);
  TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric);
  TIFFGetField(tif, TIFFTAG_BITSPERSAMPLE, &bits);
  EXPECT_EQ(subfile, 0u);
  EXPECT_EQ(compression, 7);
  // 32803 is the colour filter array value: the samples are still a mosaic. Compression 7 above is
  // JPEG.
  EXPECT_EQ(photometric, 32803);
  EXPECT_EQ(bits, 16);
  TIFFClose(tif);
}

TEST_F(DngTest, ExifToolSeesTheDngTags) {
  auto exiftool = process::find_executable("exiftool");
  if (!exiftool) GTEST_SKIP() << "exiftool is not installed";
  const stdfs::path input = dir_ / "in.dng", output = dir_ / "out.dng";
  testing::SyntheticRaw{}.write(input);
  ASSERT_OK(convert_to_dng_impl(input.string(), output.string(), backend_.logger));
  // -a keeps tags that occur in more than one directory, -G1 names the directory, -s prints tag
  // names and -n leaves the values as numbers, which the expected texts below depend on.
  auto run = process::run({*exiftool,
                           {"-a",
                            "-s",
                            "-G1",
                            "-n",
                            "-Software",
                            "-Artist",
                            "-DNGVersion",
                            "-SubfileType",
                            "-Compression",
                            "-PhotometricInterpretation",
                            "-CFARepeatPatternDim",
                            "-CFAPattern2",
                            "-BlackLevel",
                            "-WhiteLevel",
                            "-ActiveArea",
                            "-DefaultCropOrigin",
                            "-DefaultCropSize",
                            "-ColorMatrix1",
                            "-Orientation",
                            "-UniqueCameraModel",
                            output.string()},
                           {},
                           {},
                           {}});
  ASSERT_OK(run);
  const std::string& text = run->stdout_text;
  std::vector<std::string> tags;  // "Group:Tag=value"
  std::istringstream lines(text);
  // "[IFD0]  Orientation  : 1" becomes "IFD0:Orientation=1", so the expected entries do not depend
  // on ExifTool's column padding.
  const std::regex shape(R"(\[(\w+)\]\s+(\w+)\s+: (.*))");
  for (std::string line; std::getline(lines, line);) {
    std::smatch m;
    if (std::regex_match(line, m, shape))
      tags.push_back(m[1].str() + ":" + m[2].str() + "=" + m[3].str());
  }
  // ActiveArea lists top, left, bottom, right: 2 4 24 36 is 22 rows by 32 columns. DefaultCropSize
  // gives the width first, so the same area reads 32 22.
  for (const char* expected :
       {"IFD0:Software=GrainLedger", "IFD0:DNGVersion=1 4 0 0", "IFD0:SubfileType=1",
        "IFD0:Orientation=1", "IFD0:UniqueCameraModel=Synthetic Mosaic", "SubIFD:SubfileType=0",
        "SubIFD:Compression=7", "SubIFD:PhotometricInterpretation=32803",
        "SubIFD:CFARepeatPatternDim=2 2", "SubIFD:CFAPattern2=2 1 1 0",
        "SubIFD:BlackLevel=64 66 65 63", "SubIFD:WhiteLevel=16383", "SubIFD:ActiveArea=2 4 24 36",
        "SubIFD:DefaultCropOrigin=0 0", "SubIFD:DefaultCropSize=32 22"}) {
    EXPECT_NE(std::find(tags.begin(), tags.end(), expected), tags.end()) << expected << "\n"
                                                                         << text;
  }
  // The tag was asked for by name, so its absence from the listing means that the file does not
  // have it.
  EXPECT_EQ(text.find("Artist"), std::string::npos) << text;
}

TEST_F(DngTest, FailureTexts) {
  const stdfs::path input = dir_ / "in.dng";
  testing::SyntheticRaw{}.write(input);
  // Long enough not to be taken for an empty file, so it fails for its content.
  ASSERT_OK(fs::write_file(dir_ / "notes.txt", std::string(4096, 'n')));
  ASSERT_OK(fs::write_file(dir_ / "plain", "a file where a folder should be"));
  ASSERT_OK(fs::write_file(dir_ / "old.dng", "an older conversion"));
  stdfs::create_directories(dir_ / "folder.dng");
  stdfs::create_directories(dir_ / "folder.nef");
  ASSERT_OK(fs::write_file(dir_ / "empty.nef", ""));
  const std::string whole = read(input);
  // Keeps the first 80 percent: the start of the file is intact, and the loss shows when the
  // missing part is needed.
  ASSERT_OK(fs::write_file(dir_ / "cut.dng", whole.substr(0, whole.size() * 8 / 10)));
  // Opening a pipe that has no writer blocks, so a converter that did not refuse it beforehand
  // would hang the test here.
  ASSERT_EQ(::mkfifo((dir_ / "fifo.nef").c_str(), 0600), 0);
  // A device that never ends, reached through a link with a raw file's extension: the kind of file
  // must be judged at the link's target, since reading to the end would not finish.
  stdfs::create_symlink("/dev/zero", dir_ / "zero.nef");
  const std::string d = dir_.string();
  struct Case {
    std::string input, output, expected;
  };
  // Most cases with a bad input aim at old.dng, which exists already, so the check after the loop
  // can tell whether any of them touched it.
  const Case cases[] = {
      {d + "/notes.txt", d + "/old.dng",
       "DNG conversion failed: Unsupported file format or not RAW file"},
      {d + "/missing.nef", d + "/m.dng",
       "DNG conversion failed: No such file or directory (os error 2)"},
      {input.string(), d + "/plain/out.dng",
       "Failed to create output directory: File exists (os error 17)"},
      {input.string(), d + "/folder.dng",
       "Failed to create output file: Is a directory (os error 21)"},
      {d + "/folder.nef", d + "/old.dng", "DNG conversion failed: Is a directory (os error 21)"},
      {d + "/empty.nef", d + "/old.dng",
       "DNG conversion failed: File is empty: " + d + "/empty.nef"},
      {d + "/cut.dng", d + "/old.dng",
       "DNG conversion failed: File is truncated or unreadable: " + d + "/cut.dng"},
      {d + "/fifo.nef", d + "/old.dng",
       "DNG conversion failed: Not a regular file: " + d + "/fifo.nef"},
      {d + "/zero.nef", d + "/old.dng",
       "DNG conversion failed: Not a regular file: " + d + "/zero.nef"},
      {input.string(), "/dev/null", "Failed to create output file: Not a regular file: /dev/null"},
      {input.string(), d + "/new folder/",
       "Failed to create output file: Is a directory (os error 21)"},
  };
  for (const auto& c : cases) {
    // The log grows over the whole test, so the count taken here marks where the lines of this
    // case begin.
    const std::size_t logged = log_lines().size();
    EXPECT_ERROR_TEXT(convert_to_dng_impl(c.input, c.output, backend_.logger), c.expected)
        << c.input;
    // Every failed conversion is logged as it is answered, those refused before they start
    // included; a folder or output file that cannot be made is not a conversion.
    const auto lines = log_lines();
    const std::vector<std::string> errors(lines.begin() + static_cast<std::ptrdiff_t>(logged),
                                          lines.end());
    if (c.expected.starts_with("DNG conversion failed: ")) {
      // The last line is compared, as a conversion that has started may log its INFO line first.
      // With nothing logged the empty text differs and the check fails.
      EXPECT_EQ(errors.empty() ? "" : errors.back(), "ERROR " + c.expected) << c.input;
    } else {
      EXPECT_TRUE(errors.empty()) << c.input;
    }
  }
  // A failed conversion leaves an earlier output whole and no temporary file beside it.
  EXPECT_EQ(read(dir_ / "old.dng"), "an older conversion");
  EXPECT_FALSE(stdfs::exists(dir_ / "m.dng"));
  EXPECT_FALSE(stdfs::exists(dir_ / "new folder"));  // refused before any folder is made
  for (const auto& entry : stdfs::directory_iterator(dir_)) {
    EXPECT_FALSE(entry.path().filename().string().ends_with(".tmp")) << entry.path();
  }
  // Moving a finished file over this path would replace the device itself when the tests run with
  // enough rights.
  EXPECT_TRUE(stdfs::is_character_file("/dev/null"));
}

// The writer's own failure, on a device that is always full: the system's text naming the
// file, and every handle it opened closed again.
TEST_F(DngTest, AWriteFailureSaysSoAndClosesWhatItOpened) {
  const stdfs::path input = dir_ / "in.dng";
  testing::SyntheticRaw{}.write(input);
  // Opening this device succeeds and each write to it reports that no space is left, which gives a
  // write error without filling a disk.
  const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(full, 0);
  // Listing the folder opens a descriptor that is counted as well, but it is in both counts and
  // cancels out.
  auto open_descriptors = [] {
    return std::distance(stdfs::directory_iterator("/proc/self/fd"), stdfs::directory_iterator());
  };
  const auto before = open_descriptors();
  const std::string output = (dir_ / "frame 01.dng").string();
  EXPECT_ERROR_TEXT(write_dng_from_raw(input.string(), full, output),
                    "Failed to write DNG: No space left on device (os error 28): " + output);
  // The first count includes the descriptor passed in, so the writer must leave that one open for
  // its caller: closing it would change the number just as a leak would.
  EXPECT_EQ(open_descriptors(), before);
  ::close(full);
}

// An output that is a link is written through: the file it names is replaced in its own
// folder and the link stays. Hidden files of the user's beside either, in forms earlier
// versions gave their temporaries and with numbers of processes that have ended, stay too.
TEST_F(DngTest, AnOutputOnALinkWritesTheFileItNamesAndLeavesTheUsersFiles) {
  const stdfs::path input = dir_ / "in.dng";
  testing::SyntheticRaw{}.write(input);
  const stdfs::path library = backend_.home.home() / "library";
  ASSERT_OK(fs::create_dir_all(library));
  ASSERT_OK(fs::write_file(library / "frame.dng", "an older conversion"));
  // The target is relative and is resolved from the folder of the link, not from the current
  // directory of the process.
  stdfs::create_symlink("../library/frame.dng", dir_ / "frame.dng");
  const std::vector<std::string> hidden = {".frame.dng.20240101.tmp", ".frame.dng.0.tmp",
                                           ".frame.dng.424242-7-0.tmp", ".frame.dng.1-2.tmp"};
  for (const std::string& name : hidden) {
    ASSERT_OK(fs::write_file(dir_ / name, "the user's " + name));
    ASSERT_OK(fs::write_file(library / name, "the user's " + name));
  }
  ASSERT_OK(convert_to_dng_impl(input.string(), (dir_ / "frame.dng").string(), backend_.logger));
  EXPECT_TRUE(stdfs::is_symlink(dir_ / "frame.dng"));
  const std::string written = read(library / "frame.dng");
  EXPECT_GT(written.size(), 1000u) << written;  // the conversion, no longer the older file
  for (const std::string& name : hidden) {
    EXPECT_EQ(read(dir_ / name), "the user's " + name);
    EXPECT_EQ(read(library / name), "the user's " + name);
  }
  // The converted frame and the four hidden files. The other folder has the input, the link and
  // its four, so any temporary left behind would change a count.
  EXPECT_EQ(std::distance(stdfs::directory_iterator(library), {}), 5);
  EXPECT_EQ(std::distance(stdfs::directory_iterator(dir_), {}), 6);
}

// Keeping a file at the output: the conversion goes to a staged file of the program's own,
// whose path is the answer, and the user's file stays as it was until its tagged copy is made
// from the staged one. A failed conversion leaves no staged file; with nothing at the output
// the DNG goes there as ever.
TEST_F(DngTest, KeepingAnExistingOutputStagesTheConversionInTheProgramsFolder) {
  const stdfs::path input = dir_ / "in.dng";
  testing::SyntheticRaw{}.write(input);
  ASSERT_OK(fs::write_file(dir_ / "notes.txt", std::string(4096, 'n')));
  ASSERT_OK(fs::write_file(dir_ / "frame.dng", "the user's earlier frame"));
  const stdfs::path staging = backend_.home.app_data() / "staged";

  auto staged = convert_to_dng_impl(input.string(), (dir_ / "frame.dng").string(), backend_.logger,
                                    Existing::kKeep);
  ASSERT_OK(staged);
  EXPECT_EQ(stdfs::path(*staged).parent_path(), staging);
  // The staged name must be one that the program recognises as its own temporary.
  EXPECT_TRUE(fs::temporary_owner(stdfs::path(*staged).filename().string()).has_value());
  // A little-endian TIFF begins with "II" and the number 42, whose low byte is the character "*".
  EXPECT_TRUE(read(*staged).starts_with("II*"));
  EXPECT_GT(read(*staged).size(), 1000u);
  EXPECT_EQ(read(dir_ / "frame.dng"), "the user's earlier frame");
  // The log names the staged path, where the DNG really is, and not the output that was asked for.
  EXPECT_EQ(log_lines().back(), "INFO Successfully converted " + input.string() + " to " + *staged);
  // Removed so that the folder is empty again and the check after the failing conversion can show
  // that nothing was added.
  stdfs::remove(*staged);

  EXPECT_ERROR_TEXT(
      convert_to_dng_impl((dir_ / "notes.txt").string(), (dir_ / "frame.dng").string(),
                          backend_.logger, Existing::kKeep),
      "DNG conversion failed: Unsupported file format or not RAW file");
  EXPECT_TRUE(stdfs::is_empty(staging));
  EXPECT_EQ(read(dir_ / "frame.dng"), "the user's earlier frame");

  const std::string fresh = (dir_ / "new.dng").string();
  EXPECT_EQ(convert_to_dng_impl(input.string(), fresh, backend_.logger, Existing::kKeep).value(),
            fresh);
  EXPECT_TRUE(read(fresh).starts_with("II*"));
  // Names the complete folder, so it also shows that no temporary file was left beside the
  // outputs.
  EXPECT_EQ(testing::names_in(dir_),
            (std::vector<std::string>{"frame.dng", "in.dng", "new.dng", "notes.txt"}));
}

TEST_F(DngTest, AnOutputThatIsTheInputIsRefusedAndTheInputKept) {
  const stdfs::path input = dir_ / "frame.dng";
  testing::SyntheticRaw{}.write(input);
  const std::string original = read(input);
  stdfs::create_symlink(input, dir_ / "link.dng");
  // The same file spelled three ways: directly, through a link and with a "." in the path.
  // Comparing the texts of the paths would catch just the first.
  for (const std::string& output :
       {input.string(), (dir_ / "link.dng").string(), (dir_ / "." / "frame.dng").string()}) {
    EXPECT_ERROR_TEXT(convert_to_dng_impl(input.string(), output, backend_.logger),
                      "DNG conversion failed: Output path is the input file: " + output);
    EXPECT_EQ(log_lines().back(),
              "ERROR DNG conversion failed: Output path is the input file: " + output);
    EXPECT_TRUE(read(input) == original);
  }
  // In a batch whose folder already holds the input under the name it would get.
  auto outputs = convert_multiple_to_dng_impl({input.string()}, dir_.string(), backend_.logger);
  ASSERT_OK(outputs);
  // A refused file does not fail the batch: the answer is a success whose list lacks that file.
  EXPECT_TRUE(outputs->empty());
  EXPECT_TRUE(read(input) == original);
}

TEST_F(DngTest, BatchKeepsGoingPastAFailureAndLogsInOrder) {
  const std::string d = dir_.string();
  testing::SyntheticRaw{}.write(dir_ / "a.dng");
  ASSERT_OK(fs::write_file(dir_ / "b.nef", std::string(4096, 'b')));
  // Just the last extension is replaced, so the stem is "c.raf" and the output is again c.raf.dng;
  // cutting at the first dot would give c.dng.
  testing::SyntheticRaw::xtrans().write(dir_ / "c.raf.dng");
  const std::string out = d + "/converted";
  CommandTable table;
  register_dng_commands(table);
  const std::string answer =
      testing::call(table, backend_.app, "convert_multiple_to_dng",
                    R"({"inputPaths":[")" + d + R"(/a.dng",")" + d + R"(/b.nef",")" + d +
                        R"(/c.raf.dng"],"outputDir":")" + out + R"("})");
  EXPECT_EQ(answer, "ok [\"" + out + "/a.dng\",\"" + out + "/c.raf.dng\"]");
  const std::string b_error = "DNG conversion failed: Unsupported file format or not RAW file";
  // The failure of b.nef appears twice, once from the conversion itself and once from the batch,
  // which adds the path. The closing INFO line comes even after an ERROR summary.
  const std::vector<std::string> expected = {
      "INFO Converting 3 files to DNG in " + out,
      "INFO Converting file 1 of 3: " + d + "/a.dng",
      "INFO Converting " + d + "/a.dng to DNG with LibRaw",
      "INFO Successfully converted " + d + "/a.dng to " + out + "/a.dng",
      "INFO Converting file 2 of 3: " + d + "/b.nef",
      "INFO Converting " + d + "/b.nef to DNG with LibRaw",
      "ERROR " + b_error,
      "ERROR Failed to convert " + d + "/b.nef: " + b_error,
      "INFO Converting file 3 of 3: " + d + "/c.raf.dng",
      "INFO Converting " + d + "/c.raf.dng to DNG with LibRaw",
      "INFO Successfully converted " + d + "/c.raf.dng to " + out + "/c.raf.dng",
      "ERROR Conversion completed with 1 errors out of 3 files",
      "INFO Successfully converted 2 of 3 files to DNG",
  };
  auto lines = log_lines();
  // Must hold before the next step, which goes back 13 lines from the end and would otherwise
  // start before the beginning.
  ASSERT_GE(lines.size(), expected.size());
  EXPECT_EQ(std::vector<std::string>(lines.end() - expected.size(), lines.end()), expected);
  EXPECT_EQ(decode(out + "/c.raf.dng").filters, 9u);
}

TEST_F(DngTest, BatchNamesStemsAndStops) {
  const std::string d = dir_.string();
  testing::SyntheticRaw{}.write(dir_ / "frame.dng");
  stdfs::create_directories(dir_ / "other");
  // DNG content under another extension, so the file has to be recognised by what it holds.
  testing::SyntheticRaw{}.write(dir_ / "other/frame.tif");
  const std::string out = d + "/out";

  // The same stem twice: the later conversion wins, the answer lists the path twice.
  auto twice = convert_multiple_to_dng_impl({d + "/frame.dng", d + "/other/frame.tif"}, out,
                                            backend_.logger);
  ASSERT_OK(twice);
  EXPECT_EQ(twice.value(), (std::vector<std::string>{out + "/frame.dng", out + "/frame.dng"}));

  // A path without a file name ends the batch; the outputs made so far stay.
  stdfs::remove_all(out);
  // The bad path is noticed when its turn comes and not in advance, so the first input has been
  // converted by then.
  EXPECT_ERROR_TEXT(
      convert_multiple_to_dng_impl({d + "/frame.dng", d + "/other/..", d + "/frame.dng"}, out,
                                   backend_.logger),
      "Invalid input filename: " + d + "/other/..");
  EXPECT_TRUE(stdfs::exists(out + "/frame.dng"));

  // Nothing to convert: the folder is made, the two lines logged with zeros.
  auto none = convert_multiple_to_dng_impl({}, d + "/empty", backend_.logger);
  ASSERT_OK(none);
  EXPECT_TRUE(none->empty());
  EXPECT_TRUE(stdfs::is_directory(d + "/empty"));
  auto lines = log_lines();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[lines.size() - 2], "INFO Converting 0 files to DNG in " + d + "/empty");
  EXPECT_EQ(lines.back(), "INFO Successfully converted 0 of 0 files to DNG");

  // A file where a parent folder is needed. Unlike a bad input, this fails the whole batch,
  // because no output could be placed there.
  ASSERT_OK(fs::write_file(dir_ / "plain", "x"));
  EXPECT_ERROR_TEXT(
      convert_multiple_to_dng_impl({d + "/frame.dng"}, d + "/plain/out", backend_.logger),
      "Failed to create output directory: File exists (os error 17)");
}

TEST_F(DngTest, SingleCommandLogsAndAnswersItsOutput) {
  const std::string d = dir_.string();
  testing::SyntheticRaw{}.write(dir_ / "a.dng");
  CommandTable table;
  register_dng_commands(table);
  EXPECT_EQ(
      testing::call(table, backend_.app, "convert_to_dng",
                    R"({"inputPath":")" + d + R"(/a.dng","outputPath":")" + d + R"(/new/b.dng"})"),
      "ok \"" + d + "/new/b.dng\"");
  auto lines = log_lines();
  ASSERT_GE(lines.size(), 3u);
  // The command logs a line of its own, naming the output, before the lines of the conversion. The
  // line between this one and the last is not compared here.
  EXPECT_EQ(lines[lines.size() - 3], "INFO Converting " + d + "/a.dng to DNG: " + d + "/new/b.dng");
  EXPECT_EQ(lines.back(), "INFO Successfully converted " + d + "/a.dng to " + d + "/new/b.dng");
}

}  // namespace
}  // namespace gl::dng
