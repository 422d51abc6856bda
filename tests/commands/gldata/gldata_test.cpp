// Companion data import: argument lists through a recording fake ExifTool, the batch texts,
// and a three-frame roll written by the real ExifTool.
#include "commands/gldata/gldata.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <vips/vips.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/files/fs.h"
#include "core/json/json.h"
#include "core/process/process.h"
#include "support/dispatch_harness.h"
#include "support/expect.h"
#include "support/recording_fake.h"
#include "support/swapped_temporary.h"
#include "support/temp_home.h"
#include "support/test_files.h"
#include "support/xattr_folder.h"

namespace gl::gldata {
namespace {

namespace stdfs = std::filesystem;

// Checks how the records of a .gldata file, paired with photos by position, become ExifTool runs
// and one answer text. The plain argument tests start from this record, while the batch tests
// write JSON built by roll_text and import it through a fake tool that records its arguments, its
// input and its folder. The later batch tests make small real JPEGs, import into them with the
// installed ExifTool, read the tags back, and are skipped where it is missing. The expected order
// throughout is: read and check the file, compare the counts, ask the locator once, then run once
// for each photo, gathering failures by photo number. The last fixture sends the same work through
// the command table, with ExifTool looked up along PATH.
models::GlDataRecord sample_record() {
  models::GlDataRecord r;
  r.camera = {"Nikon", "FM2", std::nullopt};
  r.lens = {"Nikkor 50mm f/1.8", "50", std::nullopt, "1.8"};
  r.film = {"Kodak", "Portra", "400"};
  r.exif = {"2024:05:01 10:00:00", "1/125", "8", "+0.3", "Did not fire", std::nullopt};
  return r;
}

// Returns void because ASSERT_OK leaves the function it stands in with a plain return. A failed
// write therefore ends this helper and marks the test failed, but the calling test goes on.
void write(const stdfs::path& path, const std::string& text) {
  ASSERT_OK(fs::write_file(path, text));
}

// A photo whose name holds "fail" makes the fake ExifTool fail; one whose name holds "warn"
// gets a value warning and a tag warning with exit status 0, as ExifTool gives them.
// Otherwise it writes the new copy of the photo where it is asked to.
const std::string kFailsOnRequest =
    "case \"$last\" in *fail*) printf 'Error: File not found - %s\\n' \"$last\" >&2; exit 1;; "
    "esac\n" +
    std::string(testing::kWritesOutputFile) +
    "case \"$last\" in *warn*) printf 'Warning: Value above int16u maximum for "
    "ExifIFD:FocalLengthIn35mmFormat\\nWarning: Sorry, SerialNumber is not writable\\n' >&2;; "
    "esac";

// Builds the JSON of a roll whose records differ in two places: the last digit of the seconds,
// which is the frame number, and the flash, which fired in frame 2 only. Tests use these to tell
// whether a record reached its own photo. The seconds have room for one digit, so the times stay
// well formed up to 9 frames. With 0 frames the records array is empty but present.
std::string roll_text(int frames) {
  std::string records;
  for (int i = 1; i <= frames; ++i) {
    if (!records.empty()) records += ",";
    records +=
        R"({"camera":{"make":"Nikon","model":"FM2"},"lens":{"name":"Nikkor","focal_length":"50"},)"
        R"("film":{"manufacturer":"Kodak","type":"Portra","iso":"400"},)"
        R"("exif":{"date_time_original":"2024:05:01 10:00:0)" +
        std::to_string(i) +
        R"(","exposure_time":"1/125","f_number":"8","exposure_compensation":"0",)"
        R"("flash":")" +
        std::string(i == 2 ? "Fired" : "No Flash") + R"("}})";
  }
  return R"({"version":"1","exported":"x","source":"s","records":[)" + records + "]}";
}

class GlDataCommands : public ::testing::Test {
 protected:
  // The members are initialized in the order they are declared, and both dir and fake are built
  // from home, so home has to stay first.
  testing::TempHome home;
  stdfs::path dir = home.home();
  testing::FakeExifTool fake{home.home() / "tool", kFailsOnRequest};
  // Counts how often the import asks for ExifTool. Tests compare it with 0 to show that a refusal
  // came before the lookup, and with 1 to show that a batch looks it up once and not for each
  // photo.
  int locate_calls = 0;
  LocateExifTool locate = [this]() -> Result<stdfs::path> {
    ++locate_calls;
    return fake.path();
  };

  // Each call writes the same roll.gldata, so a second roll in one test replaces the first. A
  // returned path has to be used before the next call.
  std::string roll(int frames) {
    stdfs::path path = dir / "roll.gldata";
    write(path, roll_text(frames));
    return path.string();
  }
  // The content is the word "jpeg", not an image, which is enough for the fake tool. Tests that
  // run the real ExifTool make their photos with write_jpeg. The text also serves as a mark: a
  // photo that still reads "jpeg" was not replaced.
  std::string photo(const std::string& name) {
    stdfs::path path = dir / name;
    write(path, "jpeg");
    return path.string();
  }
};

// The condition that decides how the photo's own IPTC is read before it is copied, as ExifTool
// gets it (written here by hand; the runs of the real ExifTool below put it to work).
const char* const kReadIptcInItsOwnSet =
    "${FileName;my @v;for my $k (keys %{$$self{VALUE}}) {next unless $self->GetGroup($k,0) eq "
    "'IPTC';my $i=$$self{TAG_INFO}{$k};next unless ($$i{Format}||'')=~/^string/;"
    "my $x=$self->GetValue($k,'Raw');"
    "my $t=$self->GetTableName($k)=~/^IPTC::(ApplicationRecord|NewsPhoto)$/ ? 1 : 0;"
    "push @v,[$i,$_,$t] for grep {defined and not ref} ref $x eq "
    "'ARRAY' ? @$x : ($x)}my $u=0;unless (defined $self->GetValue('CodedCharacterSet')) {"
    "my ($m,$b)=(0,0);for (grep {$$_[2]} @v) {my $r=$self->Encode($$_[1],'Latin');"
    "my $c=Image::ExifTool::IsUTF8(\\$r);$m=1 if $c>0;$b=1 if $c<0}$u=$m&&!$b}my $w=0;"
    "for (@v) {next unless $$_[0]{Format}=~/^string\\[(\\d+)(?:,(\\d+))?\\]$/;"
    "my ($min,$max)=($1,defined $2 ? $2 : $1);"
    "my $n=length($u&&$$_[2] ? $self->Encode($$_[1],'Latin') : $$_[1]);"
    "$w=1 if $n>$max or $n<$min}"
    "$self->Options(CharsetIPTC=>'UTF8') if $u;$self->Options(IgnoreMinorErrors=>1) if $w;"
    "$_=1}";

// The condition passed with -if is not there to select photos: it ends by setting $_ to 1, so the
// photo is always processed. ExifTool evaluates it after reading the photo and before copying
// tags, which gives it the chance to set CharsetIPTC and IgnoreMinorErrors in time for the copy
// that follows.
TEST(GlDataArguments, RecordWithoutOptionalParts) {
  // The order matters to ExifTool. The photo's own IPTC is copied first, and the character set and
  // Source come after it, so that the new values win over copied ones. The absent serial, 35 mm
  // focal length, comment and position give no argument at all, and neither does the fourth lens
  // value, "1.8". In "-Flash#=0" the # makes ExifTool take the number as it is instead of looking
  // it up as a description.
  EXPECT_EQ(record_arguments(sample_record(), "/roll/01.jpg"),
            (std::vector<std::string>{"-overwrite_original",
                                      "-Make=Nikon",
                                      "-Model=FM2",
                                      "-LensModel=Nikkor 50mm f/1.8",
                                      "-FocalLength=50",
                                      "-if",
                                      kReadIptcInItsOwnSet,
                                      "-tagsFromFile",
                                      "@",
                                      "-IPTC:all",
                                      "-IPTC:CodedCharacterSet=UTF8",
                                      "-IPTC:Source=Kodak Portra 400",
                                      "-XMP:Source=Kodak Portra 400",
                                      "-DateTimeOriginal=2024:05:01 10:00:00",
                                      "-CreateDate=2024:05:01 10:00:00",
                                      "-ShutterSpeedValue=1/125",
                                      "-ExposureTime=1/125",
                                      "-FNumber=8",
                                      "-ApertureValue=8",
                                      "-ExposureCompensation=+0.3",
                                      "-Flash#=0",
                                      "/roll/01.jpg"}));
}

// An empty text is not the same as an absent one: the empty serial gives "-SerialNumber=", which
// clears the tag, while the absent serial of the test above leaves the tag alone. The quotes in
// the comment stay unescaped because each argument is handed over whole, with no shell to split
// it. Each coordinate is followed by its hemisphere letter as a tag of its own.
TEST(GlDataArguments, RecordWithEveryOptionalPart) {
  models::GlDataRecord r = sample_record();
  r.camera.serial = "";
  r.lens.focal_length_35mm = "75";
  r.exif.user_comment = "a \"quoted\" comment";
  r.exif.flash = "Fired";
  r.gps = models::GlDataGps{"52.1", "N", "4.3", "E"};
  EXPECT_EQ(record_arguments(r, "/roll/01.jpg"),
            (std::vector<std::string>{"-overwrite_original",
                                      "-Make=Nikon",
                                      "-Model=FM2",
                                      "-SerialNumber=",
                                      "-LensModel=Nikkor 50mm f/1.8",
                                      "-FocalLength=50",
                                      "-FocalLengthIn35mmFormat=75",
                                      "-if",
                                      kReadIptcInItsOwnSet,
                                      "-tagsFromFile",
                                      "@",
                                      "-IPTC:all",
                                      "-IPTC:CodedCharacterSet=UTF8",
                                      "-IPTC:Source=Kodak Portra 400",
                                      "-XMP:Source=Kodak Portra 400",
                                      "-DateTimeOriginal=2024:05:01 10:00:00",
                                      "-CreateDate=2024:05:01 10:00:00",
                                      "-ShutterSpeedValue=1/125",
                                      "-ExposureTime=1/125",
                                      "-FNumber=8",
                                      "-ApertureValue=8",
                                      "-ExposureCompensation=+0.3",
                                      "-Flash#=1",
                                      "-UserComment=a \"quoted\" comment",
                                      "-GPSLatitude=52.1",
                                      "-GPSLatitudeRef=N",
                                      "-GPSLongitude=4.3",
                                      "-GPSLongitudeRef=E",
                                      "/roll/01.jpg"}));
}

// The argument of `args` that sets `tag` ("-FNumber="), or "" when none does.
std::string argument_for(const std::vector<std::string>& args, const std::string& tag) {
  // The caller's text should end in "=": "-FocalLength=" does not match
  // "-FocalLengthIn35mmFormat=75", which the bare name would. The first match is returned whole,
  // so a tag being cleared ("-ApertureValue=") can be told from a tag that is not mentioned ("").
  for (const std::string& arg : args) {
    if (arg.starts_with(tag)) return arg;
  }
  return "";
}

// FNumber is a rational and holds f/0.95; the APEX ApertureValue cannot and is emptied.
TEST(GlDataArguments, AnApertureBelowOneLeavesTheApexTagEmpty) {
  models::GlDataRecord r = sample_record();
  // The APEX value is 2 * log2(f-number). For 0.95 that is about -0.15, which an unsigned rational
  // cannot hold, and for 1 it is exactly 0, the lowest that fits. The two values thus stand on
  // either side of the limit.
  for (const char* f_number : {"0.95", "1"}) {
    SCOPED_TRACE(f_number);
    r.exif.f_number = f_number;
    const auto args = record_arguments(r, "/p.jpg");
    EXPECT_EQ(argument_for(args, "-FNumber="), std::string("-FNumber=") + f_number);
    // For 0.95 the argument is expected to be present but empty, not left out. Leaving it out
    // would keep an aperture the photo already had, which would then contradict the new FNumber.
    EXPECT_EQ(argument_for(args, "-ApertureValue="),
              std::string("-ApertureValue=") + (r.exif.f_number == "1" ? "1" : ""));
  }
}

// The three texts for an unfired flash are matched exactly, capitals included. The same words in
// lower case count as fired, and so does an empty text.
TEST(GlDataArguments, FlashValue) {
  struct Case {
    const char* flash;
    const char* argument;
  };
  const Case cases[] = {
      {"Did not fire", "-Flash#=0"},
      {"Off, Did not fire", "-Flash#=0"},
      {"No Flash", "-Flash#=0"},
      {"Fired", "-Flash#=1"},
      {"no flash", "-Flash#=1"},
      {"did not fire", "-Flash#=1"},
      {"", "-Flash#=1"},
  };
  for (const Case& c : cases) {
    models::GlDataRecord r = sample_record();
    r.exif.flash = c.flash;
    auto args = record_arguments(r, "/p.jpg");
    EXPECT_EQ(argument_for(args, "-Flash#="), c.argument) << c.flash;
  }
}

TEST_F(GlDataCommands, ValidateCountsRecords) {
  EXPECT_EQ(validate_gldata(roll(3)).value(), 3u);
  // A roll without records is valid and counts as 0. It is not an error.
  EXPECT_EQ(validate_gldata(roll(0)).value(), 0u);
}

TEST_F(GlDataCommands, ReadAndParseFailures) {
  stdfs::path missing = dir / "missing.gldata";
  EXPECT_ERROR_TEXT(validate_gldata(missing.string()),
                    "Failed to read .gldata file: No such file or directory (os error 2)");
  // The byte E9 is é in Latin-1. In UTF-8 it opens a three-byte sequence, and the quote that
  // follows cannot continue one, so the file is refused as text before its JSON is looked at.
  write(dir / "latin1.gldata", "{\"version\":\"caf\xE9\"}");
  EXPECT_ERROR_TEXT(validate_gldata((dir / "latin1.gldata").string()),
                    "Failed to read .gldata file: stream did not contain valid UTF-8");
  // The text is 43 characters long and its closing brace is the 43rd. The missing field is
  // reported where the object ends, since only there is it certain that no records member will
  // come.
  write(dir / "short.gldata", R"({"version":"1","exported":"x","source":"s"})");
  EXPECT_ERROR_TEXT(validate_gldata((dir / "short.gldata").string()),
                    "Failed to parse .gldata file: missing field `records` at line 1 column 43");
  // The import is given no photos here, yet it answers with the parse failure and not with a
  // mismatch: the file has to be read before there is a count to compare.
  EXPECT_ERROR_TEXT(import_gldata((dir / "short.gldata").string(), {}, locate),
                    "Failed to parse .gldata file: missing field `records` at line 1 column 43");
  EXPECT_EQ(locate_calls, 0);
}

TEST_F(GlDataCommands, CountMismatchTouchesNothing) {
  std::string a = photo("a.jpg"), b = photo("b.jpg");
  // Records and photos are paired by position alone, so with 3 records for 2 photos there is no
  // telling which record is the extra one. The whole import is refused instead of tagging the
  // first two.
  EXPECT_ERROR_TEXT(import_gldata(roll(3), {a, b}, locate),
                    "Mismatch: 3 records in .gldata but 2 photos selected");
  EXPECT_EQ(locate_calls, 0);
  EXPECT_TRUE(fake.runs().empty());
}

TEST_F(GlDataCommands, LocatorFailureEndsBeforeAnyPhoto) {
  // The locator's failure is the whole answer, without the "Completed with errors" heading or a
  // photo number, because it concerns the batch and no photo had been started.
  LocateExifTool broken = [] { return Result<stdfs::path>(fail("no resource dir")); };
  EXPECT_ERROR_TEXT(import_gldata(roll(1), {photo("a.jpg")}, broken), "no resource dir");
  EXPECT_TRUE(fake.runs().empty());
}

TEST_F(GlDataCommands, EmptyRollStillLocatesExifTool) {
  // 0 records and 0 photos are equal counts, so the import passes the mismatch check and goes on
  // to the locator. A failing locator would therefore make even an empty roll fail.
  auto answer = import_gldata(roll(0), {}, locate);
  EXPECT_EQ(answer.value(), "Successfully applied metadata to 0 photos");
  EXPECT_EQ(locate_calls, 1);
}

TEST_F(GlDataCommands, OneRunPerPhotoInToolFolderWithAbsolutePaths) {
  stdfs::create_directories(dir / "scans");
  std::string first = photo("scans/01 frame.jpg");
  photo("scans/02.jpg");
  std::error_code ignored;
  stdfs::path previous = stdfs::current_path();
  // The second photo is given relative to this folder. ExifTool runs in its own folder, so the
  // path has to be made absolute against the caller's folder first, or it would point to a place
  // beside the tool.
  stdfs::current_path(dir);
  auto answer = import_gldata(roll(2), {first, "scans/02.jpg"}, locate);
  // The old folder is restored before anything is checked, because a failed ASSERT_EQ would leave
  // the test at once and later tests would run from a temporary folder. The form taking an error
  // code does not throw.
  stdfs::current_path(previous, ignored);
  EXPECT_EQ(answer.value(), "Successfully applied metadata to 2 photos");
  EXPECT_EQ(locate_calls, 1);
  auto runs = fake.runs();
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(stdfs::path(runs[0].cwd), fake.folder());
  // ExifTool reads each photo from its standard input and writes the new copy to its
  // standard output, which then replaces the photo: it is given no file name.
  EXPECT_EQ(runs[0].input, first);
  EXPECT_EQ(runs[1].input, (dir / "scans/02.jpg").string());
  EXPECT_EQ(runs[0].args[0], "-o");
  EXPECT_EQ(runs[0].args[1], "-");
  EXPECT_EQ(runs[0].args.back(), "/dev/stdin");
  // The expected arguments come from record_arguments, which is written for changing a file in
  // place. The run replaces its first argument, "-overwrite_original", with the two arguments "-o"
  // and "-", and its last, the photo's path, with "/dev/stdin". That is why the comparison skips
  // two arguments at the front of the run but one at the front of the list, and one at the end of
  // both.
  auto in_place = record_arguments(models::read_gldata(roll_text(2)).value().records[0], first);
  ASSERT_EQ(in_place.front(), "-overwrite_original");
  EXPECT_EQ(std::vector<std::string>(runs[0].args.begin() + 2, runs[0].args.end() - 1),
            std::vector<std::string>(in_place.begin() + 1, in_place.end() - 1));
  // Only record 2 of the roll has a fired flash, so a 1 in the second run and a 0 in the first
  // show that the records were not swapped between the photos.
  EXPECT_EQ(argument_for(runs[1].args, "-Flash#="), "-Flash#=1");
  EXPECT_EQ(argument_for(runs[0].args, "-Flash#="), "-Flash#=0");
  EXPECT_EQ(testing::read_file(first), "rewritten");
}

TEST_F(GlDataCommands, SingleWrittenPhotoKeepsThePlural) {
  // The success text is the same for every count, so one photo is also answered with "1 photos".
  EXPECT_EQ(import_gldata(roll(1), {photo("a.jpg")}, locate).value(),
            "Successfully applied metadata to 1 photos");
}

TEST_F(GlDataCommands, FailedPhotoDoesNotStopTheBatch) {
  std::string a = photo("a.jpg"), b = photo("fail.jpg"), c = photo("c.jpg");
  // Photo numbers start at 1. The first of the three line breaks is the one ExifTool's own message
  // ends with, which is kept, and the other two set off the closing count. Messages without a line
  // break of their own leave just two.
  EXPECT_ERROR_TEXT(import_gldata(roll(3), {a, b, c}, locate),
                    "Completed with errors:\nPhoto 2: ExifTool error: Error: File not found - " +
                        b + "\n\n\nSuccessful: 2/3");
  EXPECT_EQ(fake.runs().size(), 3u);
}

// A photo that is not there when the program looks is answered in ExifTool's words for a
// missing file, without ExifTool: another user sharing the folder could put a FIFO (holding
// the import for good) or a link at that name as ExifTool opened it. This fake puts one at any
// name it is given that holds "gone", as that user would.
TEST_F(GlDataCommands, APhotoThatIsNotThereIsAnsweredWithoutHandingExifToolItsName) {
  // This stands for a file the other user wants changed. The link in the second round points to
  // it, so a run that was handed the missing name would write through the link into this photo.
  const std::string victim = photo("private.jpg");
  for (const std::string& put :
       {std::string("/usr/bin/mkfifo \"$a\""), "/usr/bin/ln -s '" + victim + "' \"$a\""}) {
    SCOPED_TRACE(put);
    // This fake is written into the folder of the fixture's own fake and takes its place, so the
    // unchanged locate hands it to the import and putting.runs() sees the runs.
    testing::FakeExifTool putting(fake.folder(), "for a in \"$@\"; do case \"$a\" in *gone*) " +
                                                     put + ";; esac; done\n" + kFailsOnRequest);
    // Both rounds keep their records in the same folder. Without this the run of the first round
    // would be counted in the second, and the check for exactly one run would fail.
    putting.clear();
    const std::string a = photo("a.jpg"), gone = (dir / "gone.jpg").string();
    EXPECT_ERROR_TEXT(import_gldata(roll(2), {gone, a}, locate),
                      "Completed with errors:\nPhoto 1: ExifTool error: Error: File not found - " +
                          gone + "\n\n\nSuccessful: 1/2");
    const auto runs = putting.runs();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].input, a);
    // symlink_status looks at the name itself and does not follow it. A link would thus be noticed
    // even if its target were missing.
    EXPECT_FALSE(stdfs::exists(stdfs::symlink_status(gone)));
    // Clears the name even when the check above has failed, so that the second round again starts
    // with a photo that is not there. Removing a name that does not exist is no error.
    stdfs::remove(gone);
    EXPECT_EQ(testing::read_file(victim), "jpeg");
  }
}

TEST_F(GlDataCommands, AValueWarningFailsThatPhotoOnly) {
  std::string a = photo("a.jpg"), b = photo("b-warn.jpg"), c = photo("c.jpg");
  // The fake gives two warnings with exit status 0. The one about a value fails the photo and is
  // quoted, while the one about SerialNumber not being writable does not appear in the answer.
  // Exit status alone is therefore not enough to call a photo written.
  EXPECT_ERROR_TEXT(import_gldata(roll(3), {a, b, c}, locate),
                    "Completed with errors:\nPhoto 2: ExifTool warning: Value above int16u "
                    "maximum for ExifIFD:FocalLengthIn35mmFormat\n\nSuccessful: 2/3");
  EXPECT_EQ(fake.runs().size(), 3u);
}

// ExifTool would read these as other numbers, or take them without their sign: the file is
// refused, naming the record, before ExifTool is looked for.
TEST_F(GlDataCommands, NumbersThatAreNotPlainRefuseTheFile) {
  struct Case {
    const char* from;
    const char* to;
    const char* expected;
  };
  const Case cases[] = {
      {R"("focal_length":"50")", R"("focal_length":"4,000")",
       "Record 2: Invalid lens.focal_length: 4,000 (expected a decimal number of millimetres "
       "from 1/4294967295 to 4294967295)"},
      {R"("focal_length":"50")", R"("focal_length":"50","focal_length_35mm":"abc")",
       "Record 2: Invalid lens.focal_length_35mm: abc (expected a whole number of millimetres "
       "from 1 to 65535)"},
      {R"("iso":"400")", R"("iso":"0x1F")",
       "Record 2: Invalid film.iso: 0x1F (expected a whole number from 1 to 65535)"},
      {R"("exposure_time":"1/125")", R"("exposure_time":"1e3")",
       "Record 2: Invalid exif.exposure_time: 1e3 (expected a decimal number or fraction from "
       "1/4294967295 to 4294967295)"},
      {R"("f_number":"8")", R"("f_number":"-5")",
       "Record 2: Invalid exif.f_number: -5 (expected a decimal number from 1/4294967295 to "
       "4294967295)"},
      {R"("f_number":"8")", R"("f_number":"0")",
       "Record 2: Invalid exif.f_number: 0 (expected a decimal number from 1/4294967295 to "
       "4294967295)"},
      {R"("exposure_compensation":"0")", R"("exposure_compensation":"1 EV")",
       "Record 2: Invalid exif.exposure_compensation: 1 EV (expected a decimal number or "
       "fraction from -2147483647 to 2147483647)"},
      {R"("make":"Nikon")", R"("make":"Nik\u0000on")",
       "Record 2: Invalid camera.make: contains a NUL character"},
  };
  const std::vector<std::string> photos = {photo("a.jpg"), photo("b.jpg"), photo("c.jpg")};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.to);
    std::string text = roll_text(3);
    // Each record holds the text to be replaced once, so the second find, starting just past the
    // first hit, lands in record 2. Changing a middle record shows that the error gives the number
    // of the record at fault and not just the first one.
    const size_t second = text.find(c.from, text.find(c.from) + 1);
    ASSERT_NE(second, std::string::npos);
    text.replace(second, std::string_view(c.from).size(), c.to);
    write(dir / "roll.gldata", text);
    const std::string path = (dir / "roll.gldata").string();
    // Validation and import have to refuse with the same words, so that a file accepted when it is
    // checked is not refused for its numbers when it is imported.
    EXPECT_ERROR_TEXT(validate_gldata(path), c.expected);
    EXPECT_ERROR_TEXT(import_gldata(path, photos, locate), c.expected);
  }
  EXPECT_EQ(locate_calls, 0);
  EXPECT_TRUE(fake.runs().empty());
  // Fractions, signs and empty texts (which empty a tag) are plain enough.
  std::string text = roll_text(1);
  // 27 is the length of the text being replaced, quotes and colon included. For the focal length
  // below it is 19. Both numbers have to follow the searched text if that changes.
  text.replace(text.find(R"("exposure_compensation":"0")"), 27,
               R"("exposure_compensation":"-1/3")");
  text.replace(text.find(R"("focal_length":"50")"), 19, R"("focal_length":"")");
  write(dir / "roll.gldata", text);
  EXPECT_EQ(validate_gldata((dir / "roll.gldata").string()).value(), 1u);
}

TEST_F(GlDataCommands, FolderIsRefusedInsteadOfTaggingItsImages) {
  stdfs::create_directories(dir / "scans");
  std::string a = photo("a.jpg");
  // ExifTool given a folder works through the images inside it and would put one frame's data on
  // all of them. The folder fails as photo 1 without a run, and the batch still goes on to photo
  // 2.
  EXPECT_ERROR_TEXT(import_gldata(roll(2), {(dir / "scans").string(), a}, locate),
                    "Completed with errors:\nPhoto 1: Not a regular file: " +
                        (dir / "scans").string() + "\n\nSuccessful: 1/2");
  ASSERT_EQ(fake.runs().size(), 1u);
  EXPECT_EQ(fake.runs()[0].input, a);
}

TEST_F(GlDataCommands, ExifToolThatCannotStart) {
  // The locator succeeds here and returns a path where nothing exists, so the failure shows up
  // only when each photo's run is started. It is reported for each photo, and the answer is an
  // error even though the batch reached its end.
  LocateExifTool gone = [&] { return Result<stdfs::path>(dir / "no-such-tool"); };
  EXPECT_ERROR_TEXT(
      import_gldata(roll(2), {photo("a.jpg"), photo("b.jpg")}, gone),
      "Completed with errors:\n"
      "Photo 1: Failed to execute exiftool: No such file or directory (os error 2)\n"
      "Photo 2: Failed to execute exiftool: No such file or directory (os error 2)\n\n"
      "Successful: 0/2");
}

// What ended ExifTool, or kept it from starting, is named: the signal, or the "#!" line
// whose interpreter could not be run.
TEST_F(GlDataCommands, WhatEndedOrStoppedExifToolIsNamed) {
  // The script sends the signal to its own shell, which is the process the import waits for. The
  // ulimit keeps the crash from leaving a core file behind.
  const auto segfaults =
      testing::write_script(dir / "segv", "exiftool", "ulimit -c 0; kill -SEGV $$");
  // The script itself exists, but starting it gives "No such file or directory" because the
  // interpreter it names is missing. Without the first line in the message the error would seem to
  // speak of the script.
  const auto no_perl = dir / "no-perl" / "exiftool";
  stdfs::create_directories(no_perl.parent_path());
  write(no_perl, "#!/nonexistent/perl -w\n");
  // The script must be executable. Otherwise starting it would fail for lack of permission before
  // the interpreter is looked for, which is a different error from the one expected.
  stdfs::permissions(no_perl, stdfs::perms::owner_all);
  struct Case {
    stdfs::path tool;
    std::string line;
  };
  const Case cases[] = {
      {segfaults, "ExifTool error: ExifTool was ended by signal 11 (Segmentation fault)"},
      {no_perl,
       "Failed to execute exiftool: No such file or directory (os error 2): cannot run the "
       "interpreter of \"#!/nonexistent/perl -w\", the first line of " +
           no_perl.string()},
  };
  for (const Case& c : cases) {
    LocateExifTool found = [&] { return Result<stdfs::path>(c.tool); };
    EXPECT_ERROR_TEXT(import_gldata(roll(1), {photo("a.jpg")}, found),
                      "Completed with errors:\nPhoto 1: " + c.line + "\n\nSuccessful: 0/1");
  }
}

// ---- the real ExifTool ---------------------------------------------------------------------

const char* const kRealExifTool = "/usr/bin/exiftool";

// Writes a black image of 8 by 6 pixels in three bands, a real JPEG that ExifTool can read and
// tag. libvips is started once for the process, by the first call, and the result is kept for
// later ones. The image belongs to this function and is released after saving.
void write_jpeg(const stdfs::path& path) {
  static const bool started = VIPS_INIT("grainledger-tests") == 0;
  ASSERT_TRUE(started);
  VipsImage* image = nullptr;
  ASSERT_EQ(vips_black(&image, 8, 6, "bands", 3, nullptr), 0);
  ASSERT_EQ(vips_jpegsave(image, path.c_str(), nullptr), 0);
  g_object_unref(image);
}

// Asks ExifTool for numbers instead of descriptions (-n), so that tests can compare FNumber with 8
// and test bits of Flash. The JSON answer is an array with one object per file, of which the first
// is returned, or an empty value when the run or the parsing fails. Keys carry no group here, so
// IPTC and XMP Source share the key "Source". Tests that need them apart run ExifTool with -G1.
json::Value read_tags(const stdfs::path& photo) {
  process::Command command;
  command.program = kRealExifTool;
  command.args = {"-json",         "-n",           "-Make",
                  "-Model",        "-LensModel",   "-FocalLength",
                  "-IPTC:Source",  "-XMP:Source",  "-DateTimeOriginal",
                  "-ExposureTime", "-FNumber",     "-ApertureValue",
                  "-Flash",        "-GPSLatitude", "-GPSLatitudeRef",
                  "-GPSLongitude", "-UserComment", photo.string()};
  auto output = process::run(command);
  if (!output || !output->success()) return json::Value();
  auto parsed = json::parse(output->stdout_text);
  return parsed && parsed->is_array() && !parsed->empty() ? (*parsed)[0] : json::Value();
}

TEST_F(GlDataCommands, RealExifToolTagsEachFrameOfARoll) {
  if (!stdfs::exists(kRealExifTool)) GTEST_SKIP() << "ExifTool is not installed";
  // The space and the accented letters check that such a path reaches ExifTool unchanged.
  stdfs::create_directories(dir / "roll été");
  std::vector<std::string> photos;
  for (int i = 1; i <= 3; ++i) {
    stdfs::path path = dir / "roll été" / ("frame " + std::to_string(i) + ".jpg");
    write_jpeg(path);
    photos.push_back(path.string());
  }
  std::string text = roll_text(3);
  // The last frame also carries a position and a comment.
  const std::string last_exif_end = R"("flash":"No Flash"}})";
  // rfind picks the end of the last record, whose flash did not fire. The two braces found there
  // close exif and the record. The replacement adds the comment, closes exif, and puts gps beside
  // it as a member of the record, not of exif.
  text.replace(text.rfind(last_exif_end), last_exif_end.size(),
               R"("flash":"No Flash","user_comment":"Last one"},"gps":{"latitude":"52.5",)"
               R"("latitude_ref":"N","longitude":"4.25","longitude_ref":"E"}})");
  write(dir / "roll.gldata", text);
  LocateExifTool real = [] { return Result<stdfs::path>(stdfs::path(kRealExifTool)); };
  ASSERT_EQ(import_gldata((dir / "roll.gldata").string(), photos, real).value(),
            "Successfully applied metadata to 3 photos");

  // Frames are counted from 1, as in roll_text, and photos from 0. The seconds of DateTimeOriginal
  // then show that each photo got its own record: photos[1] has to read 10:00:02.
  for (int i = 1; i <= 3; ++i) {
    json::Value tags = read_tags(photos[i - 1]);
    SCOPED_TRACE(json::write_compact(tags));
    EXPECT_EQ(tags.value("Make", ""), "Nikon");
    EXPECT_EQ(tags.value("Model", ""), "FM2");
    EXPECT_EQ(tags.value("LensModel", ""), "Nikkor");
    EXPECT_EQ(tags.value("Source", ""), "Kodak Portra 400");
    EXPECT_EQ(tags.value("DateTimeOriginal", ""), "2024:05:01 10:00:0" + std::to_string(i));
    EXPECT_EQ(tags.value("FNumber", 0), 8);
    ASSERT_TRUE(tags.contains("Flash"));
    // The lowest bit of the EXIF Flash value says whether the flash fired, and the other bits hold
    // further details. Only that bit is compared.
    EXPECT_EQ(tags["Flash"].get<int>() & 1, i == 2 ? 1 : 0);
    EXPECT_EQ(tags.contains("GPSLatitude"), i == 3);
  }
  json::Value last = read_tags(photos[2]);
  EXPECT_EQ(last.value("UserComment", ""), "Last one");
  EXPECT_DOUBLE_EQ(last.value("GPSLatitude", 0.0), 52.5);
  // ExifTool leaves a copy named with "_original" when it changes a file in its usual way. The
  // import must not leave one beside the photo.
  EXPECT_FALSE(stdfs::exists(photos[0] + "_original"));
}

// IPTC is written in UTF-8: a film in Cyrillic, CJK or Polish reads back as typed, and the
// keywords and caption another tool wrote before in ExifTool's Latin default keep their text.
TEST_F(GlDataCommands, RealExifToolWritesIptcTextInAnyScript) {
  if (!stdfs::exists(kRealExifTool)) GTEST_SKIP() << "ExifTool is not installed";
  // Each row holds manufacturer, type and ISO, which the import joins with spaces into one Source
  // text, such as "富士 ネオパン 400". Latin-1 can spell neither the first two films nor the ł of the
  // third.
  const char* films[][3] = {
      {"Фома", "Фомапан", "100"}, {"富士", "ネオパン", "400"}, {"Foma", "Czarno-biała", "200"}};
  std::string records;
  std::vector<std::string> photos;
  for (int i = 0; i < 3; ++i) {
    const stdfs::path path = dir / ("klatka " + std::to_string(i + 1) + " 富士.jpg");
    write_jpeg(path);
    process::Command latin;
    latin.program = kRealExifTool;
    // No character set is named, so ExifTool stores these texts in its Latin default and writes no
    // CodedCharacterSet. This is the state the import has to recognize before it converts the
    // texts.
    latin.args = {"-overwrite_original", "-IPTC:Keywords=café", "-IPTC:Keywords=beach",
                  "-IPTC:Caption-Abstract=Noël à Kraków", path.string()};
    auto tagged = process::run(latin);
    ASSERT_TRUE(tagged && tagged->success());
    photos.push_back(path.string());
    if (!records.empty()) records += ",";
    records +=
        R"({"camera":{"make":"Nikon","model":"FM2"},"lens":{"name":"Nikkor","focal_length":"50"},)"
        R"("film":{"manufacturer":")" +
        std::string(films[i][0]) + R"(","type":")" + films[i][1] + R"(","iso":")" + films[i][2] +
        R"("},"exif":{"date_time_original":"2024:05:01 10:00:00","exposure_time":"1/125",)"
        R"("f_number":"8","exposure_compensation":"0","flash":"No Flash"}})";
  }
  write(dir / "roll.gldata",
        R"({"version":"1","exported":"x","source":"s","records":[)" + records + "]}");
  LocateExifTool real = [] { return Result<stdfs::path>(stdfs::path(kRealExifTool)); };
  ASSERT_EQ(import_gldata((dir / "roll.gldata").string(), photos, real).value(),
            "Successfully applied metadata to 3 photos");
  for (int i = 0; i < 3; ++i) {
    process::Command read;
    read.program = kRealExifTool;
    // -G1 puts the group into each key, so the IPTC and the XMP copy of Source can be checked
    // separately.
    read.args = {"-json", "-G1", "-IPTC:all", "-XMP:Source", photos[i]};
    auto output = process::run(read);
    ASSERT_TRUE(output && output->success());
    const json::Value tags = json::parse(output->stdout_text).value().at(0);
    SCOPED_TRACE(json::write_compact(tags));
    const std::string film = std::string(films[i][0]) + " " + films[i][1] + " " + films[i][2];
    EXPECT_EQ(tags.value("IPTC:Source", ""), film);
    EXPECT_EQ(tags.value("XMP-photoshop:Source", ""), film);
    // The mark covers the older texts as well as the new Source. If the import set it without
    // rewriting them, the é of "café", a single byte E9 in Latin, would be read as broken UTF-8.
    // That is why the photo's own IPTC is copied onto itself.
    EXPECT_EQ(tags.value("IPTC:CodedCharacterSet", ""), "UTF8");
    EXPECT_EQ(tags.value("IPTC:Keywords", json::Value()), json::Value({"café", "beach"}));
    EXPECT_EQ(tags.value("IPTC:Caption-Abstract", ""), "Noël à Kraków");
  }
}

// The IPTC another tool wrote keeps its text through the import, which copies it into UTF-8:
// Latin texts that outgrow their field in UTF-8 are not cut (29 letters of a By-line are 33
// bytes, 41 accented ones of a keyword 82), and UTF-8 written without naming the set is read
// as UTF-8, whatever the envelope record (which is never translated) holds.
TEST_F(GlDataCommands, RealExifToolKeepsTheIptcAnotherToolWrote) {
  if (!stdfs::exists(kRealExifTool)) GTEST_SKIP() << "ExifTool is not installed";
  // These are 41 letters of two bytes each in UTF-8. As Latin text the keyword fits the 64 bytes
  // IPTC allows, but as UTF-8 its 82 bytes do not. The condition tells ExifTool to ignore minor
  // errors when it meets such a text, so that it is written whole.
  const std::string accented = "àéèêëîïôùûüçàéèêëîïôùûüçàéèêëîïôùûüçàéèêë";
  struct Photo {
    const char* name;
    std::vector<std::string> args;  // as the other tool wrote them
    const char* by_line;
    json::Value keywords;  // as typed
  };
  // In latin.jpg the ç is one byte followed by a plain letter, which is not valid UTF-8, so the
  // texts are taken as Latin. In utf8.jpg every text is valid and some have letters of several
  // bytes, so they are taken as UTF-8 although no set is named. In envelope.jpg the Destination
  // lies outside the two tables the condition examines, so its ü has no say in the choice.
  const Photo photos[] = {
      {"latin.jpg",
       {"-IPTC:By-line=François-Xavier Lefèvre-Pérès", "-IPTC:Keywords=" + accented,
        "-IPTC:Keywords=plage"},
       "François-Xavier Lefèvre-Pérès",
       {accented, "plage"}},
      {"utf8.jpg",
       {"-charset", "iptc=UTF8", "-IPTC:By-line=Zoë Ångström", "-IPTC:Keywords=café",
        "-IPTC:Keywords=пляж"},
       "Zoë Ångström",
       {"café", "пляж"}},
      {"envelope.jpg",
       {"-charset", "iptc=UTF8", "-IPTC:By-line=Zoë Ångström", "-IPTC:Keywords=café",
        "-IPTC:Keywords=plaża", "-IPTC:Destination=Düsseldorf"},
       "Zoë Ångström",
       {"café", "plaża"}},
  };
  std::vector<std::string> paths;
  std::string records;
  for (const Photo& p : photos) {
    const stdfs::path path = dir / p.name;
    write_jpeg(path);
    process::Command other;
    other.program = kRealExifTool;
    other.args = p.args;
    // Put in front of the photo's own arguments, which leaves "-charset" directly before its
    // value. It also keeps this preparing run from leaving a backup beside the photo.
    other.args.insert(other.args.begin(), "-overwrite_original");
    other.args.push_back(path.string());
    auto tagged = process::run(other);
    ASSERT_TRUE(tagged && tagged->success());
    paths.push_back(path.string());
    if (!records.empty()) records += ",";
    records +=
        R"({"camera":{"make":"Nikon","model":"FM2"},"lens":{"name":"Nikkor","focal_length":"50"},)"
        R"("film":{"manufacturer":"Kodak","type":"Portra","iso":"400"},)"
        R"("exif":{"date_time_original":"2024:05:01 10:00:00","exposure_time":"1/125",)"
        R"("f_number":"8","exposure_compensation":"0","flash":"No Flash"}})";
  }
  write(dir / "roll.gldata",
        R"({"version":"1","exported":"x","source":"s","records":[)" + records + "]}");
  LocateExifTool real = [] { return Result<stdfs::path>(stdfs::path(kRealExifTool)); };
  ASSERT_EQ(import_gldata((dir / "roll.gldata").string(), paths, real).value(),
            "Successfully applied metadata to 3 photos");
  for (std::size_t i = 0; i < paths.size(); ++i) {
    process::Command read;
    read.program = kRealExifTool;
    read.args = {"-json", "-G1", "-IPTC:all", paths[i]};
    auto output = process::run(read);
    ASSERT_TRUE(output && output->success());
    const json::Value tags = json::parse(output->stdout_text).value().at(0);
    SCOPED_TRACE(json::write_compact(tags));
    EXPECT_EQ(tags.value("IPTC:CodedCharacterSet", ""), "UTF8");
    EXPECT_EQ(tags.value("IPTC:Source", ""), "Kodak Portra 400");
    EXPECT_EQ(tags.value("IPTC:By-line", ""), photos[i].by_line);
    // Keywords are a list, so both the texts and their order have to survive the copy. Each was
    // stored as Latin or UTF-8 before the import and has to read back the same afterwards.
    EXPECT_EQ(tags.value("IPTC:Keywords", json::Value()), photos[i].keywords);
  }
}

// Positions and numbers of one frame, read back from the photo: refused with the record's
// text (the photo untouched), or written as the number they are.
TEST_F(GlDataCommands, RealExifToolRefusesOrWritesEachPositionAndNumber) {
  if (!stdfs::exists(kRealExifTool)) GTEST_SKIP() << "ExifTool is not installed";
  struct Case {
    const char* gps;    // the gps member, or a lens member when it starts with "lens"
    const char* error;  // the whole answer; null: written
    // The defaults serve the cases that leave them out: a position case expects the 50 mm that
    // roll_text writes.
    double latitude = 0, longitude = 0, focal_length = 50;
  };
  // The value is checked before its letter, so "abc" with the letter X is refused for "abc". A
  // minus sign is accepted only where it agrees with the letter: "-51.5" with S means 51.5 degrees
  // south and does not turn back to north, while with N it is refused. Small letters are taken for
  // the hemisphere, whole words are not. 90 and 180 are still in range, "-.12" and "0." are plain
  // enough, and a focal length may end in "mm".
  const Case cases[] = {
      {R"("latitude":"1e3","latitude_ref":"N","longitude":"4","longitude_ref":"E")",
       "Record 1: Invalid gps.latitude: 1e3 (expected a decimal number of degrees from -90 to "
       "90)"},
      {R"("latitude":"0x1F","latitude_ref":"N","longitude":"4","longitude_ref":"E")",
       "Record 1: Invalid gps.latitude: 0x1F (expected a decimal number of degrees from -90 "
       "to 90)"},
      {R"("latitude":"90.5","latitude_ref":"N","longitude":"4","longitude_ref":"E")",
       "Record 1: Invalid gps.latitude: 90.5 (expected a decimal number of degrees from -90 "
       "to 90)"},
      {R"("latitude":"52","latitude_ref":"N","longitude":"4,5","longitude_ref":"W")",
       "Record 1: Invalid gps.longitude: 4,5 (expected a decimal number of degrees from -180 "
       "to 180)"},
      {R"("latitude":"52","latitude_ref":"N","longitude":"-180.01","longitude_ref":"W")",
       "Record 1: Invalid gps.longitude: -180.01 (expected a decimal number of degrees from "
       "-180 to 180)"},
      {R"("latitude":"-51.5","latitude_ref":"N","longitude":"4","longitude_ref":"E")",
       "Record 1: Invalid gps.latitude: -51.5 (expected no minus sign with gps.latitude_ref "
       "N)"},
      {R"("latitude":"abc","latitude_ref":"X","longitude":"4","longitude_ref":"E")",
       "Record 1: Invalid gps.latitude: abc (expected a decimal number of degrees from -90 to "
       "90)"},
      {R"("latitude":"52","latitude_ref":"X","longitude":"4","longitude_ref":"E")",
       "Record 1: Invalid gps.latitude_ref: X (expected N or S)"},
      {R"("latitude":"52","latitude_ref":"N","longitude":"4","longitude_ref":"North")",
       "Record 1: Invalid gps.longitude_ref: North (expected E or W)"},
      {R"("latitude":"-51.5","latitude_ref":"S","longitude":"-.12","longitude_ref":"W")", nullptr,
       -51.5, -0.12},
      {R"("latitude":"51.5","latitude_ref":"s","longitude":"180","longitude_ref":"e")", nullptr,
       -51.5, 180},
      {R"("latitude":"90","latitude_ref":"N","longitude":"0.","longitude_ref":"E")", nullptr, 90,
       0},
      {R"(lens"focal_length":"50 mm")", nullptr, 0, 0, 50},
      {R"(lens"focal_length":"50mm")", nullptr, 0, 0, 50},
      {R"(lens"focal_length":".95")", nullptr, 0, 0, 0.95},
      {R"(lens"focal_length":"4294967296")",
       "Record 1: Invalid lens.focal_length: 4294967296 (expected a decimal number of "
       "millimetres from 1/4294967295 to 4294967295)"},
  };
  // All cases work on this one photo, so each finds what the previous accepted cases wrote.
  const stdfs::path photo = dir / "frame.jpg";
  write_jpeg(photo);
  LocateExifTool real = [] { return Result<stdfs::path>(stdfs::path(kRealExifTool)); };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.gps);
    std::string text = roll_text(1);
    const std::string_view gps = c.gps;
    if (gps.starts_with("lens")) {
      // Drops the four letters "lens", which only mark the case, and puts the rest in place of the
      // 19 characters of the usual focal length.
      text.replace(text.find(R"("focal_length":"50")"), 19, gps.substr(4));
    } else {
      const std::string flash = R"("flash":"No Flash"}})";
      text.replace(text.rfind(flash), flash.size(),
                   R"("flash":"No Flash"},"gps":{)" + std::string(gps) + "}}");
    }
    write(dir / "roll.gldata", text);
    // Read anew for each case, because an accepted case changes the photo. A refusal has to leave
    // it as the case before it did, byte for byte, and not as it was first made.
    const std::string before = testing::read_file(photo);
    auto answer = import_gldata((dir / "roll.gldata").string(), {photo.string()}, real);
    if (c.error != nullptr) {
      EXPECT_ERROR_TEXT(answer, c.error);
      EXPECT_EQ(testing::read_file(photo), before) << "the photo changed";
      continue;
    }
    ASSERT_OK(answer);
    const json::Value tags = read_tags(photo);
    EXPECT_NEAR(tags.value("FocalLength", 0.0), c.focal_length, 1e-9) << tags.dump();
    // A record without gps gives no position arguments, so the photo still holds the position of
    // an earlier case. The zeros in these cases are only defaults and must not be compared.
    if (gps.starts_with("lens")) continue;
    // A southern or western position reads back as a negative number, whether the record gave the
    // minus sign or only the letter. The small tolerance allows for the fractions in which EXIF
    // stores an angle.
    EXPECT_NEAR(tags.value("GPSLatitude", 0.0), c.latitude, 1e-6) << tags.dump();
    EXPECT_NEAR(tags.value("GPSLongitude", 0.0), c.longitude, 1e-6) << tags.dump();
  }
}

// An f/0.95 frame is written: its FNumber as it is, its APEX ApertureValue left empty (an
// earlier value of the photo's included); the next frame's f/8 goes into both.
TEST_F(GlDataCommands, RealExifToolWritesAnF095FrameWithoutItsApexValue) {
  if (!stdfs::exists(kRealExifTool)) GTEST_SKIP() << "ExifTool is not installed";
  const std::vector<std::string> photos = {(dir / "wide open.jpg").string(),
                                           (dir / "stopped down.jpg").string()};
  for (const std::string& photo : photos) {
    write_jpeg(photo);
    process::Command command;
    command.program = kRealExifTool;
    // Gives both photos an earlier aperture. Without it a missing ApertureValue at the end would
    // not show whether the import had cleared the tag or merely not written it.
    command.args = {"-overwrite_original", "-ApertureValue=2", photo};
    auto tagged = process::run(command);
    ASSERT_TRUE(tagged && tagged->success());
  }
  std::string text = roll_text(2);
  // find stops at the first record, so only frame 1 becomes f/0.95 and frame 2 keeps f/8. The 14
  // is the length of the replaced text.
  text.replace(text.find(R"("f_number":"8")"), 14, R"("f_number":"0.95")");
  write(dir / "roll.gldata", text);
  const auto count = validate_gldata((dir / "roll.gldata").string());
  ASSERT_OK(count);
  EXPECT_EQ(*count, 2u);
  LocateExifTool real = [] { return Result<stdfs::path>(stdfs::path(kRealExifTool)); };
  const auto written = import_gldata((dir / "roll.gldata").string(), photos, real);
  ASSERT_OK(written);
  EXPECT_EQ(*written, "Successfully applied metadata to 2 photos");
  const json::Value wide = read_tags(photos[0]);
  EXPECT_DOUBLE_EQ(wide.value("FNumber", 0.0), 0.95) << wide.dump();
  EXPECT_FALSE(wide.contains("ApertureValue")) << wide.dump();
  const json::Value stopped = read_tags(photos[1]);
  EXPECT_DOUBLE_EQ(stopped.value("FNumber", 0.0), 8) << stopped.dump();
  // f/8 is stored as the APEX value 6, since 2 * log2(8) = 6, and ExifTool turns it back into 8 on
  // reading. The comparison allows for rounding on that way, while FNumber is stored directly and
  // is compared more strictly.
  EXPECT_NEAR(stopped.value("ApertureValue", 0.0), 8, 1e-6) << stopped.dump();
}

// A value ExifTool refuses (a date it cannot read) leaves that photo as it was, while the
// other values of the record would have been written.
TEST_F(GlDataCommands, RealExifToolWarningLeavesThePhotoAsItWas) {
  if (!stdfs::exists(kRealExifTool)) GTEST_SKIP() << "ExifTool is not installed";
  stdfs::create_directories(dir / "roll");
  std::vector<std::string> photos;
  for (const char* name : {"a.jpg", "b.jpg"}) {
    write_jpeg(dir / "roll" / name);
    photos.push_back((dir / "roll" / name).string());
  }
  const std::string before = testing::read_file(photos[1]);
  std::string text = roll_text(2);
  // The seconds 02 occur only in record 2, so frame 1 keeps a good date. The new text has month 13
  // and hour 99 but the same 19 characters.
  text.replace(text.find("2024:05:01 10:00:02"), 19, "2024:13:45 99:99:99");
  write(dir / "roll.gldata", text);
  LocateExifTool real = [] { return Result<stdfs::path>(stdfs::path(kRealExifTool)); };
  auto answer = import_gldata((dir / "roll.gldata").string(), photos, real);
  ASSERT_FALSE(answer);
  // Only the beginning and the end of the answer are compared, because the words between them are
  // ExifTool's own and may differ between its releases.
  EXPECT_TRUE(answer.error().starts_with("Completed with errors:\nPhoto 2: ExifTool warning: "))
      << answer.error();
  EXPECT_TRUE(answer.error().ends_with("\n\nSuccessful: 1/2")) << answer.error();
  EXPECT_EQ(testing::read_file(photos[1]), before) << "the photo changed";
  EXPECT_EQ(read_tags(photos[0]).value("Make", ""), "Nikon");
  // Nothing but the two photos may remain in the folder: neither the new copy that was made for
  // frame 2 and then given up, nor a backup.
  EXPECT_EQ(testing::names_in(dir / "roll"), (std::vector<std::string>{"a.jpg", "b.jpg"}));
}

// In a shared folder without a sticky bit someone swaps the closed new file of frame 1 for a
// link to a private file of another's before the import gives it the photo's owner and mode:
// that file is left alone, frame 1 fails saying why, frame 2 is written.
TEST_F(GlDataCommands, RealExifToolASwappedNewFileIsNeverWrittenThrough) {
  if (!stdfs::exists(kRealExifTool)) GTEST_SKIP() << "ExifTool is not installed";
  testing::XattrFolder folder(dir);
  if (folder.path().empty()) GTEST_SKIP() << folder.why_not();
  const stdfs::path shared = folder.path() / "общая плёнка";
  stdfs::create_directories(shared);
  ::chmod(shared.c_str(), 0777);
  const std::vector<std::string> photos = {(shared / "Фото 01.jpg").string(),
                                           (shared / "写真 02.jpg").string()};
  for (const auto& photo : photos) write_jpeg(photo);
  // Only root can give a file to another user. With a foreign owner on frame 1 the import has an
  // owner to carry over to the new file, which is the moment a swapped link could turn against the
  // private file.
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown(photos[0].c_str(), 4242, 4242), 0);
  }
  const std::string untagged = testing::read_file(photos[0]);
  const stdfs::path victim = testing::make_victim(folder.path() / "private");
  const auto victim_before = testing::FileState::of(victim);
  write(dir / "roll.gldata", roll_text(2));
  LocateExifTool real = [] { return Result<stdfs::path>(stdfs::path(kRealExifTool)); };

  // The two kinds need different defences. A symbolic link can be refused when it is opened, but a
  // hard link opens as an ordinary regular file and can be told only by comparing it with the file
  // that was written.
  for (const auto kind : {testing::SwapKind::kSymlink, testing::SwapKind::kHardLink}) {
    SCOPED_TRACE(testing::swap_name(kind));
    // Only frame 1's new file is swapped.
    testing::SwapTemporary swap(fs::CommitStep::kOpenChildFile, kind, victim, 1);
    auto answer = import_gldata((dir / "roll.gldata").string(), photos, real);
    // Shows that the swap took place. Without it the checks that follow could pass on an import
    // that was never disturbed.
    ASSERT_EQ(swap.swaps(), 1);
    ASSERT_FALSE(answer);
    EXPECT_TRUE(answer.error().starts_with("Completed with errors:\nPhoto 1: Failed to replace " +
                                           photos[0] + ": "))
        << answer.error();
    EXPECT_NE(answer.error().find(fs::swapped_text(swap.temporary())), std::string::npos)
        << answer.error();
    EXPECT_TRUE(answer.error().ends_with("\n\nSuccessful: 1/2")) << answer.error();
    EXPECT_EQ(testing::FileState::of(victim), victim_before);
    EXPECT_EQ(testing::read_file(photos[0]), untagged);
    EXPECT_EQ(read_tags(photos[1]).value("Make", ""), "Nikon");
    // A refused swap can leave the exchanged entry in the folder, so everything but the two photos
    // is cleared before the next round. Removing a link takes away that name and leaves the
    // private file in place.
    for (const auto& entry : stdfs::directory_iterator(shared)) {
      const std::string name = entry.path().string();
      if (name != photos[0] && name != photos[1]) stdfs::remove(entry.path());
    }
  }
}

}  // namespace
}  // namespace gl::gldata

namespace gl::gldata {
namespace {

// Through the dispatcher, with ExifTool looked up by the program's own locator.
class GlDataDispatch : public ::testing::Test {
 protected:
  // Sets up each test so that asking the locator would fail. A test that gets a proper answer
  // without changing PATH therefore shows that its command did not need ExifTool. The roll written
  // here has two records.
  void SetUp() override {
    register_gldata_commands(table);
    // Nothing to find along PATH and no release service: any locator call would fail.
    backend.home.set("PATH", (backend.home.home() / "empty").string());
    backend.home.set("GRAINLEDGER_EXIFTOOL_RELEASE_URL", "http://127.0.0.1:9/v1/release/x");
    write(backend.home.home() / "roll.gldata", roll_text(2));
  }
  // Passes the arguments as JSON text, as the dispatcher expects them, and returns one line: "ok"
  // followed by the result as JSON, or "error" followed by the plain message. That is why a count
  // appears bare and a success text appears in quotes.
  std::string call(const std::string& name, const json::Value& args) {
    return testing::call(table, backend.app, name, json::write_compact(args));
  }
  std::string roll_path() const { return (backend.home.home() / "roll.gldata").string(); }

  testing::Backend backend;
  CommandTable table;
};

TEST_F(GlDataDispatch, ValidateAnswersTheCount) {
  EXPECT_EQ(call("validate_gldata", {{"gldataPath", roll_path()}}), "ok 2");
}

TEST_F(GlDataDispatch, MismatchAnswersBeforeTheLocatorIsAsked) {
  // The photo does not have to exist, because the counts are compared before any photo is looked
  // at. An earlier lookup of ExifTool would have put the locator's failure in place of this text.
  EXPECT_EQ(call("import_gldata", {{"gldataPath", roll_path()}, {"photoPaths", {"/a.jpg"}}}),
            "error Mismatch: 2 records in .gldata but 1 photos selected");
}

TEST_F(GlDataDispatch, ImportWithExifToolFoundOnPath) {
  testing::FakeExifTool fake(backend.home.home() / "tool", kFailsOnRequest);
  // Replaces the empty PATH of SetUp. The fake's folder comes first, so it is found even where a
  // real ExifTool is installed in /usr/bin. The system folders stay on the path for programs that
  // scripts call by name.
  backend.home.set("PATH", fake.folder().string() + ":/usr/bin:/bin");
  stdfs::path a = backend.home.home() / "a.jpg", b = backend.home.home() / "b.jpg";
  write(a, "jpeg");
  write(b, "jpeg");
  EXPECT_EQ(call("import_gldata",
                 {{"gldataPath", roll_path()}, {"photoPaths", {a.string(), b.string()}}}),
            "ok \"Successfully applied metadata to 2 photos\"");
  auto runs = fake.runs();
  ASSERT_EQ(runs.size(), 2u);
  // The run took place in the fake's own folder, so the tool found along PATH was the one started,
  // under the same rule as when a test passes the locator itself.
  EXPECT_EQ(stdfs::path(runs[0].cwd), fake.folder());
  EXPECT_EQ(runs[1].input, b.string());
}

}  // namespace
}  // namespace gl::gldata
