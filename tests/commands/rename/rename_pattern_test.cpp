// Rename patterns: tag values, joining, DATE formats, date sources and new paths.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/rename/rename.h"
#include "commands/rename/rename_commands.h"
#include "core/text/time.h"
#include "support/expect.h"
#include "support/temp_home.h"

namespace gl::rename {
namespace {

// A literal part of the pattern. preview_photo joins the parts with a dash, so text("a") and
// text("b") give "a-b". An empty text still counts as a part: putting text("") between those two
// gives "a--b".
PatternItem text(std::string value) { return {"text", std::move(value)}; }
// A part filled from the photo or the counter. The value is matched exactly, case included:
// "counter" is unknown and adds nothing, while "COUNTER" gives "001". Unlike an empty text, a tag
// without a value leaves no part and so no extra dash.
PatternItem tag(std::string value) { return {"tag", std::move(value)}; }

// The values are positional: date, camera model, lens name, film name, film speed, focal length,
// maximum aperture. The rows that build their own PhotoMetadata rely on the same order, so a field
// added in the middle would shift them all. The slash in the lens name is deliberate, as it must
// turn into a dash instead of opening a folder.
const PhotoMetadata kMetadata{"2024:05:01 10:20:30",
                              "Nikon FM2",
                              "Nikkor 50mm f/1.8",
                              "Kodak Portra 400",
                              "ISO 400",
                              "50.0 mm",
                              "f1.8"};

// One row of the table below. The fields with defaults come last so that a row can stop after the
// expected path. Since the rows are filled by position, one that changes just the metadata still
// has to spell out 1, 3 and false before it.
struct NameCase {
  const char* what;
  std::string photo;
  std::vector<PatternItem> pattern;
  std::string expected;  // the new path, or "error: <text>"
  // The photo's number in the roll, handed to preview_photo as it is. With a counter of 7 and no
  // padding the name is "7.jpg".
  std::size_t counter = 1;
  // The least number of digits, filled up with zeros. It never shortens: 12 with a padding of 6
  // gives "000012", and 10 with a padding of 1 stays "10".
  std::uint32_t padding = 3;
  // When true, spaces in the finished parts become dashes as well, so "my roll" and "Nikon FM2"
  // give "my-roll-Nikon-FM2". SPACE tags follow the same rule, and two of them at the end of a
  // pattern give two dashes.
  bool replace_dashes = false;
  PhotoMetadata metadata = kMetadata;
};

// The fixture holds nothing; it just carries the row type. Its instantiated tests run under the
// suite name Patterns/PatternNames, so the plain TEST cases further down can use PatternNames
// without mixing with them.
class PatternNames : public ::testing::TestWithParam<NameCase> {};

// Runs a row through preview_photo and folds the outcome into one string, so that accepted and
// refused names share a single table and a single comparison.
TEST_P(PatternNames, NewPath) {
  const NameCase& c = GetParam();
  // The date format is the same for all rows, which is why the DATE row expects "2024-05-01" from
  // a tag of "2024:05:01 10:20:30".
  PatternOptions options{c.pattern, c.padding, "YYYY-MM-DD", c.replace_dashes};
  // The date travels apart from the metadata because choose_date may pick another one than the
  // photo's own. Here it is the photo's own, so a row with an empty PhotoMetadata also has no
  // date, and its DATE tag leaves no part.
  auto preview = preview_photo(c.photo, c.counter, c.metadata, c.metadata.date, options);
  // The prefix keeps a refusal from being mistaken for a path. A row that expects a path but is
  // refused then shows the error text in the failure output.
  std::string got = preview ? preview->new_path : "error: " + preview.error();
  EXPECT_EQ(got, c.expected);
  // The old path must come back byte for byte, even where the new one is altered: for the folder
  // "/r\xFF" the new path holds U+FFFD in place of the bad byte, while the old path still has to
  // find the file on disk.
  if (preview) {
    EXPECT_EQ(preview->old_path, c.photo);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Patterns, PatternNames,
    ::testing::Values(
        NameCase{"counter padded", "/roll/scan.jpg", {tag("COUNTER")}, "/roll/001.jpg"},
        NameCase{"counter longer than padding",
                 "/roll/scan.jpg",
                 {tag("COUNTER")},
                 "/roll/10.jpg",
                 10,
                 1},
        NameCase{
            "counter without padding", "/roll/scan.jpg", {tag("COUNTER")}, "/roll/7.jpg", 7, 0},
        NameCase{
            "counter six digits", "/roll/scan.jpg", {tag("COUNTER")}, "/roll/000012.jpg", 12, 6},
        NameCase{"date", "/roll/scan.jpg", {tag("DATE")}, "/roll/2024-05-01.jpg"},
        NameCase{"camera model", "/roll/a.tif", {tag("CAMERA_MODEL")}, "/roll/Nikon FM2.tif"},
        NameCase{"film name and speed",
                 "/roll/a.jpg",
                 {tag("FILM_NAME"), tag("FILM_SPEED")},
                 "/roll/Kodak Portra 400-ISO 400.jpg"},
        NameCase{"lens slash stays in the name",
                 "/roll/a.jpg",
                 {tag("LENS_NAME")},
                 "/roll/Nikkor 50mm f-1.8.jpg"},
        NameCase{"focal length and maximum aperture",
                 "/roll/a.jpg",
                 {tag("FOCAL_LENGTH"), tag("MAX_APERTURE")},
                 "/roll/50.0 mm-f1.8.jpg"},
        NameCase{"lens tags missing from the photo",
                 "/roll/a.jpg",
                 {tag("FOCAL_LENGTH"), tag("MAX_APERTURE"), tag("COUNTER")},
                 "/roll/001.jpg",
                 1,
                 3,
                 false,
                 PhotoMetadata{}},
        NameCase{"original file name without its extension",
                 "/roll/IMG 7.final.TIF",
                 {tag("ORIGINAL_FILENAME"), tag("COUNTER")},
                 "/roll/IMG 7.final-001.TIF"},
        NameCase{"original file name without extension",
                 "/roll/scan",
                 {tag("ORIGINAL_FILENAME")},
                 "/roll/scan.jpg"},
        NameCase{"space is the separator",
                 "/roll/a.jpg",
                 {tag("FILM_NAME"), tag("SPACE"), tag("COUNTER")},
                 "/roll/Kodak Portra 400 001.jpg"},
        NameCase{"space becomes a dash",
                 "/roll/a.jpg",
                 {tag("CAMERA_MODEL"), tag("SPACE"), text("x"), tag("SPACE"), tag("SPACE")},
                 "/roll/Nikon-FM2-x--.jpg",
                 1,
                 3,
                 true},
        NameCase{"unknown tag", "/roll/a.jpg", {tag("counter"), tag("COUNTER")}, "/roll/001.jpg"},
        // A photo without a lens: the lens tags go with one SPACE beside them.
        NameCase{
            "no lens between spaces",
            "/roll/Кадр 03.jpg",
            {tag("COUNTER"), tag("SPACE"), tag("LENS_NAME"), tag("SPACE"), tag("FOCAL_LENGTH")},
            "/roll/003.jpg",
            3,
            3,
            false,
            PhotoMetadata{}},
        NameCase{"no lens before a text",
                 "/roll/写真.jpg",
                 {tag("COUNTER"), tag("SPACE"), tag("LENS_NAME"), tag("MAX_APERTURE"), tag("SPACE"),
                  text("Рулон")},
                 "/roll/003 Рулон.jpg",
                 3,
                 3,
                 false,
                 PhotoMetadata{}},
        NameCase{"no lens first",
                 "/roll/a.jpg",
                 {tag("LENS_NAME"), tag("SPACE"), tag("COUNTER")},
                 "/roll/003.jpg",
                 3,
                 3,
                 false,
                 PhotoMetadata{}},
        NameCase{"no lens with dashes for spaces",
                 "/roll/a.jpg",
                 {tag("COUNTER"), tag("SPACE"), tag("LENS_NAME"), tag("SPACE"), tag("FILM_NAME")},
                 "/roll/003-Kodak-Portra-400.jpg",
                 3,
                 3,
                 true,
                 PhotoMetadata{"", "", "", "Kodak Portra 400", "", "", ""}},
        NameCase{
            "a lens between spaces",
            "/roll/a.jpg",
            {tag("COUNTER"), tag("SPACE"), tag("LENS_NAME"), tag("SPACE"), tag("FOCAL_LENGTH")},
            "/roll/003 Nikkor 50mm f-1.8 50.0 mm.jpg",
            3},
        NameCase{"empty tag leaves no part",
                 "/roll/a.jpg",
                 {text("a"), tag("LENS_NAME"), text("b")},
                 "/roll/a-b.jpg",
                 1,
                 3,
                 false,
                 PhotoMetadata{}},
        NameCase{"empty text leaves an empty part",
                 "/roll/a.jpg",
                 {text("a"), text(""), text("b")},
                 "/roll/a--b.jpg"},
        NameCase{"unknown item type", "/roll/a.jpg", {{"other", "x"}, text("b")}, "/roll/b.jpg"},
        NameCase{"empty pattern",
                 "/roll/a.jpg",
                 {},
                 "error: No new name for /roll/a.jpg: every part of the pattern is empty for "
                 "this photo"},
        NameCase{"all tags empty",
                 "/roll/a.jpg",
                 {tag("DATE"), tag("FILM_NAME")},
                 "error: No new name for /roll/a.jpg: every part of the pattern is empty for "
                 "this photo",
                 1,
                 3,
                 false,
                 PhotoMetadata{}},
        NameCase{"spaces kept",
                 "/roll/a.jpg",
                 {text("my roll"), tag("CAMERA_MODEL")},
                 "/roll/my roll-Nikon FM2.jpg"},
        NameCase{"spaces replaced",
                 "/roll/a.jpg",
                 {text("my roll"), tag("CAMERA_MODEL")},
                 "/roll/my-roll-Nikon-FM2.jpg",
                 1,
                 3,
                 true},
        NameCase{
            "upper-case extension kept", "/roll/IMG_01.JPG", {tag("COUNTER")}, "/roll/001.JPG"},
        NameCase{"last dot decides", "/roll/a.tar.gz", {tag("COUNTER")}, "/roll/001.gz"},
        NameCase{"no extension", "/roll/scan", {tag("COUNTER")}, "/roll/001.jpg"},
        NameCase{"hidden file", "/roll/.scan", {tag("COUNTER")}, "/roll/001.jpg"},
        NameCase{"name ending in a dot", "/roll/scan.", {tag("COUNTER")}, "/roll/001."},
        NameCase{"extension not UTF-8", "/roll/a.\xFF", {tag("COUNTER")}, "/roll/001.jpg"},
        NameCase{"folder not UTF-8", "/r\xFF/a.jpg", {tag("COUNTER")}, "/r\xEF\xBF\xBD/001.jpg"},
        NameCase{"bare file name", "a.jpg", {tag("COUNTER")}, "001.jpg"},
        NameCase{"photo in the root", "/a.jpg", {tag("COUNTER")}, "/001.jpg"},
        NameCase{"relative folder", "roll/a.jpg", {tag("COUNTER")}, "roll/001.jpg"},
        NameCase{"empty path", "", {tag("COUNTER")}, "error: Invalid path"},
        NameCase{"root", "/", {tag("COUNTER")}, "error: Invalid path"},
        NameCase{"lens climbing out of the folder",
                 "/roll/a.jpg",
                 {tag("LENS_NAME")},
                 "/roll/..-..-etc-x.jpg",
                 1,
                 3,
                 false,
                 PhotoMetadata{"", "", "../../etc/x", "", "", "", ""}},
        NameCase{"absolute text", "/roll/a.jpg", {text("/tmp/x")}, "/roll/-tmp-x.jpg"},
        NameCase{"backslash and NUL",
                 "/roll/a.jpg",
                 {text(std::string("a\\b\0c", 5))},
                 "/roll/a-b-c.jpg"},
        NameCase{"colon kept", "/roll/a.jpg", {text("10:20")}, "/roll/10:20.jpg"},
        NameCase{"name that is a dot",
                 "/roll/scan.",
                 {},
                 "error: No new name for /roll/scan.: every part of the pattern is empty for "
                 "this photo"},
        NameCase{"name that is two dots",
                 "/roll/scan.",
                 {text(".")},
                 "error: The new name \"..\" for /roll/scan. is only dots or blanks: add a tag "
                 "or a text with a letter or digit to the pattern"},
        NameCase{"a dot before the extension",
                 "/roll/a.jpg",
                 {text(".")},
                 "error: The new name \"..jpg\" for /roll/a.jpg is only dots or blanks: add a "
                 "tag or a text with a letter or digit to the pattern"},
        NameCase{"a blank and a dot",
                 "/roll/a.tif",
                 {text(" .")},
                 "error: The new name \" ..tif\" for /roll/a.tif is only dots or blanks: add a "
                 "tag or a text with a letter or digit to the pattern"},
        NameCase{"a no-break space from a tag",
                 "/roll/a.jpg",
                 {tag("LENS_NAME")},
                 "error: The new name \"\u00a0.jpg\" for /roll/a.jpg is only dots or blanks: "
                 "add a tag or a text with a letter or digit to the pattern",
                 1,
                 3,
                 false,
                 PhotoMetadata{"", "", "\u00a0", "", "", "", ""}},
        NameCase{"dots around a digit", "/roll/a.jpg", {text(". 1 .")}, "/roll/. 1 ..jpg"}),
    [](const auto& info) {
      // gtest accepts only letters, digits and underscores in the name of a parameterized test, so
      // the row's description is rewritten: "extension not UTF-8" becomes "extension_not_UTF_8".
      // The results must be unique too, so two rows whose descriptions differ just in punctuation
      // would clash.
      std::string name;
      for (char c : std::string(info.param.what)) name += std::isalnum(c) ? c : '_';
      return name;
    });

// Repeats a whole piece, where the std::string constructor can repeat a single byte only. It is
// needed for letters of two bytes: 126 times "\xC3\xA9" gives 252 bytes. With zero or fewer times
// the result is empty.
std::string repeated(std::string_view piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

// The longest name a file system holds is 255 bytes, the extension included; past it the
// rename would fail on that photo half-way through the roll.
TEST(PatternNames, NamesLongerThanAFileSystemHolds) {
  // Long enough that the pattern decides the outcome: with ".jpg" the name has 254 bytes and fits,
  // with "-x.jpg" it has 256 and is refused.
  const std::string long_stem(250, 'n');
  // 16 bytes of words and 240 letters make 256 bytes, over the limit before the counter and the
  // extension are added. The length comes from the photo's tags here, not from anything typed into
  // the pattern.
  const std::string long_lens = "Carl Zeiss Jena " + std::string(240, 'L');
  struct Case {
    const char* what;
    std::string photo;
    std::vector<PatternItem> pattern;
    std::uint32_t padding;
    PhotoMetadata metadata;
    std::size_t bytes;  // of the new name; 0 when it is refused
  };
  // The rows sit close to both sides of the limit. A counter of 251 digits plus ".jpg" is exactly
  // 255 bytes and passes, one digit more is refused. The 84 bad bytes look short, but each grows
  // to three bytes: 252 and the extension make 256. In the last row the extension itself takes up
  // the room: "b", a dot and 252 letters are 254.
  const Case cases[] = {
      {"counter padded to 251 digits: 255 bytes", "/roll/a.jpg", {tag("COUNTER")}, 251, {}, 255},
      {"counter padded to 252 digits", "/roll/a.jpg", {tag("COUNTER")}, 252, {}, 0},
      {"counter padded to 300 digits", "/roll/a.jpg", {tag("COUNTER")}, 300, {}, 0},
      {"a 250-byte original name alone",
       "/roll/" + long_stem + ".jpg",
       {tag("ORIGINAL_FILENAME")},
       3,
       {},
       254},
      {"a 250-byte original name with a text",
       "/roll/" + long_stem + ".jpg",
       {tag("ORIGINAL_FILENAME"), text("x")},
       3,
       {},
       0},
      {"a long lens name from the photo's tags",
       "/roll/a.jpg",
       {tag("LENS_NAME"), tag("COUNTER")},
       3,
       PhotoMetadata{"", "", long_lens, "", "", "", ""},
       0},
      {"a 252-byte text", "/roll/a.jpg", {text(std::string(252, 'x'))}, 3, {}, 0},
      // Counted in bytes: 126 "é" are 252 bytes in 126 characters.
      {"126 two-byte letters", "/roll/a.jpg", {text(repeated("\xC3\xA9", 126))}, 3, {}, 0},
      {"125 two-byte letters: 253 bytes",
       "/roll/a.jp",
       {text(repeated("\xC3\xA9", 125))},
       3,
       {},
       253},
      // A byte that is not UTF-8 becomes U+FFFD, three bytes, in the name that is renamed to.
      {"bytes that grow into U+FFFD", "/roll/a.jpg", {text(std::string(84, '\xFF'))}, 3, {}, 0},
      {"a long extension", "/roll/a." + std::string(252, 'e'), {text("b")}, 3, {}, 254},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The date format and the date stay empty because no row here uses the DATE tag.
    PatternOptions options{c.pattern, c.padding, "", false};
    auto preview = preview_photo(c.photo, 1, c.metadata, "", options);
    // Zero can stand for a refusal because an accepted name is never empty: it has at least one
    // part that gave text.
    if (c.bytes == 0) {
      // ASSERT rather than EXPECT, since the lines after it read the error, which is there only
      // when the preview was refused.
      ASSERT_FALSE(preview.ok());
      // rfind with a start of 0 can match at the very beginning only, so this is a "starts with"
      // check. The byte count in the middle of the message differs from row to row, so the text is
      // checked on both sides of it; the full sentence is compared once after the loop.
      EXPECT_EQ(preview.error().rfind("The new name for " + c.photo + " would be ", 0), 0u)
          << preview.error();
      EXPECT_NE(preview.error().find(" bytes, more than the 255 a file name can hold: use fewer "
                                     "or shorter parts in the pattern"),
                std::string::npos)
          << preview.error();
    } else {
      ASSERT_OK(preview);
      // The limit applies to the last component alone, so the folder is cut off before counting.
      // size() counts bytes and not characters, which is what the rows with two-byte letters
      // depend on.
      EXPECT_EQ(std::filesystem::path(preview->new_path).filename().string().size(), c.bytes);
    }
  }
  // 300 digits and the four bytes of ".jpg" give the 304 in the message, so the count reported
  // includes the extension.
  PatternOptions padded{{tag("COUNTER")}, 300, "", false};
  EXPECT_ERROR_TEXT(preview_photo("/roll/a.jpg", 1, {}, "", padded),
                    "The new name for /roll/a.jpg would be 304 bytes, more than the 255 a file "
                    "name can hold: use fewer or shorter parts in the pattern");
}

// One photo at a time cannot see a second photo's name: generate_rename_preview checks the
// list (see the command tests).
TEST(PatternNames, SameNameTwiceIsNotCheckedPerPhoto) {
  // The pattern has no COUNTER, so nothing in it tells the two photos apart, and the counters 1
  // and 2 passed below leave no trace in the names.
  PatternOptions options{{text("roll")}, 3, "", false};
  EXPECT_EQ(preview_photo("/r/a.jpg", 1, kMetadata, "", options)->new_path, "/r/roll.jpg");
  EXPECT_EQ(preview_photo("/r/b.jpg", 2, kMetadata, "", options)->new_path, "/r/roll.jpg");
}

// Pins down how format_date reads a date and fills a template. The part before the first blank is
// split at its colons and must give three pieces: "2024:05" and "" return an empty string whatever
// the template, even for a plain word such as "roll". The pieces are not checked as numbers, so
// "::" fills "YYYY-MM-DD" with three empty pieces and leaves "--".
TEST(FormatDate, Templates) {
  struct Case {
    const char* date;
    const char* format;
    const char* expected;
  };
  // Placeholders are upper case and may stand without separators; other characters are copied.
  // YYYY is matched ahead of YY, or 2024 would come out as "2424", and a letter left over stays,
  // as in "2024Y". YYYY gives the year as written. YY drops its first two characters, so a year of
  // "24" gives nothing and "YY|YYYY" becomes "|24", but a year of one character is kept whole.
  const Case cases[] = {
      {"2024:05:01 10:20:30", "YYYY-MM-DD", "2024-05-01"},
      {"2024:05:01 10:20:30", "YYMMDD", "240501"},
      {"2024:05:01 10:20:30", "DDMMYY", "010524"},
      {"2024:05:01 10:20:30", "DD.MM.YYYY", "01.05.2024"},
      {"2024:12:25 00:00:00", "YYYY_MM", "2024_12"},
      {"2024:05:01 10:20:30+02:00", "YYYYMMDD", "20240501"},
      {"2024:05:01", "YYYY", "2024"},
      {"2024:05:01 10:20:30", "yyyy-mm-dd", "yyyy-mm-dd"},
      {"2024:05:01 10:20:30", "roll", "roll"},
      {"2024:05:01 10:20:30", "YYYYY", "2024Y"},
      {"2024:05:01 10:20:30", "MMM", "05M"},
      {"24:05:01 00:00:00", "YY|YYYY", "|24"},
      {"2:05:01", "YY", "2"},
      {"::", "YYYY-MM-DD", "--"},
      {"2024:05", "YYYY", ""},
      {"", "YYYY", ""},
      {"", "roll", ""},
  };
  for (const Case& c : cases) {
    // Both inputs go into the failure message because many rows share the same date and would
    // otherwise look alike.
    EXPECT_EQ(format_date(c.date, c.format), c.expected) << c.date << " / " << c.format;
  }
}

TEST(ResolveDestinationPath, JoinsRelativeNeverCanonical) {
  testing::TempHome home;
  // The ".." has to survive. Folding it away would be a different path whenever /a is a symbolic
  // link, and resolving it on disk would need /a to exist.
  EXPECT_EQ(resolve_destination_path("/a/../b.jpg"), "/a/../b.jpg");
  // The expected value is built from the current folder at run time, so the test does not depend
  // on where it is started.
  EXPECT_EQ(resolve_destination_path("b.jpg"), std::filesystem::current_path() / "b.jpg");
}

// Fixes the time zone and the clock so that the dates written into the notes are the same on any
// machine and any day. Tests call choose and then compare the returned date with the collected
// notes.
class DateSources : public ::testing::Test {
 protected:
  void SetUp() override {
    // The sign in a POSIX TZ value runs against the usual one: "CET-1" means UTC+1. With an
    // offset, a time printed in UTC by mistake differs from the expected one.
    home.set("TZ", "CET-1");  // one hour east of UTC all year
    time::set_clock_for_testing([] { return fixed_now(); });
  }
  // An empty function takes the fixed clock away again, so that tests running later in the same
  // process do not see a day in March 2025.
  void TearDown() override { time::set_clock_for_testing({}); }

  // The present moment for these tests, 22:05 in UTC. In the zone set above it reads 23:05, hence
  // the "2025:03:09 23:05:00" in the rows that fall to today.
  static time::Timestamp fixed_now() {
    return time::Timestamp(std::chrono::sys_days{std::chrono::year{2025} / 3 / 9} +
                           std::chrono::hours(22) + std::chrono::minutes(5));
  }

  // Calls choose_date with the disk replaced: the creation time is whatever the row supplies, so
  // /roll/a.jpg need not exist. The photo's own date, 2020:01:02 03:04:05, differs from the other
  // dates in the test, so a result with it proves that the EXIF fallback was taken.
  std::string choose(const DateChoice& choice, CreationTime created) {
    PreviewEnvironment env;
    env.creation_time = [created](const std::string&) { return created; };
    // Lines are appended in the order they are given, and the rows compare that order too.
    env.note = [this](const std::string& line) { notes.push_back(line); };
    return choose_date(choice, "/roll/a.jpg", "2020:01:02 03:04:05", env);
  }

  testing::TempHome home;
  // Collects over all calls of choose within a test, so a test that calls it repeatedly has to
  // clear this first.
  std::vector<std::string> notes;
};

TEST_F(DateSources, EachSourceWithItsNotes) {
  // The status is left at its default, which counts as a creation time that was found.
  CreationTime born;
  // 23:30 UTC on the last day of 2023 is 00:30 on 1 January 2024 in the test's zone. Day, month
  // and year all change, so a missing conversion to local time cannot go unnoticed.
  born.time = time::Timestamp(std::chrono::sys_days{std::chrono::year{2023} / 12 / 31} +
                              std::chrono::hours(23) + std::chrono::minutes(30));
  // Two different failures, no metadata at all and metadata without a creation time. Both end at
  // the photo's EXIF date, but each has a note of its own that carries the system's error text.
  CreationTime no_metadata{
      CreationTime::Status::kNoMetadata, "No such file or directory (os error 2)", {}};
  CreationTime no_birth{
      CreationTime::Status::kNoCreationTime, "Operation not supported (os error 95)", {}};
  struct Case {
    DateChoice choice;
    CreationTime created;
    std::string date;
    std::vector<std::string> notes;
  };
  // A custom date is set to midnight and its dashes become colons, the form format_date reads. A
  // custom date without a value falls back to today, not to the EXIF date. "today" ignores a date
  // value that happens to be filled in, and "per_frame" is handled here just as "file_creation"
  // is, down to the notes.
  const Case cases[] = {
      {{"custom_date", "2024-12-25"},
       born,
       "2024:12:25 00:00:00",
       {"📅 Using custom date: 2024-12-25 -> 2024:12:25 00:00:00"}},
      {{"custom_date", std::nullopt},
       born,
       "2025:03:09 23:05:00",
       {"⚠️ Custom date requested but none provided, using today"}},
      {{"today", "2024-12-25"},
       born,
       "2025:03:09 23:05:00",
       {"📅 Using today's date: 2025:03:09 23:05:00"}},
      {{"file_creation", std::nullopt},
       born,
       "2024:01:01 00:30:00",
       {"📅 Using file creation date for: /roll/a.jpg",
        "📅 File creation date: 2024:01:01 00:30:00"}},
      {{"per_frame", std::nullopt},
       born,
       "2024:01:01 00:30:00",
       {"📅 Using file creation date for: /roll/a.jpg",
        "📅 File creation date: 2024:01:01 00:30:00"}},
      {{"file_creation", std::nullopt},
       no_metadata,
       "2020:01:02 03:04:05",
       {"📅 Using file creation date for: /roll/a.jpg",
        "⚠️ Failed to get file metadata: No such file or directory (os error 2), using EXIF "
        "fallback"}},
      {{"file_creation", std::nullopt},
       no_birth,
       "2020:01:02 03:04:05",
       {"📅 Using file creation date for: /roll/a.jpg",
        "⚠️ Failed to get file creation time: Operation not supported (os error 95), using "
        "EXIF fallback"}},
  };
  for (const Case& c : cases) {
    // Has to come before choose, or this row would be compared with the lines of the earlier rows
    // as well.
    notes.clear();
    // This call also fills the notes, so the comparison of the notes must stay after it.
    EXPECT_EQ(choose(c.choice, c.created), c.date) << c.choice.date_value;
    EXPECT_EQ(notes, c.notes) << c.choice.date_value;
  }
}

// Goes to the real file system, unlike the fixture above. The error text is the one that
// choose_date puts into its note, so its wording is part of what the user reads.
TEST(FileCreationTime, MissingFileHasNoMetadata) {
  testing::TempHome home;
  CreationTime t = file_creation_time((home.home() / "missing.jpg").string());
  EXPECT_EQ(t.status, CreationTime::Status::kNoMetadata);
  EXPECT_EQ(t.error, "No such file or directory (os error 2)");
}

}  // namespace
}  // namespace gl::rename

namespace gl::rename {
namespace {

// A control character (C0, DEL, C1) in a new name is refused, naming the photo, in the preview
// of a list; a no-break space or a line separator, which are no control characters, is not.
TEST(PatternNames, ControlCharactersAreRefusedInThePreview) {
  struct Case {
    const char* what;
    std::string text;
    const char* character;  // nullptr: the name is given
  };
  // The check has to work on characters, not bytes. U+0085 takes two bytes in UTF-8, and ordinary
  // letters contain bytes of the C1 range as well: the first character of "写真" is E5 86 99. A test
  // byte by byte would refuse such names.
  const Case cases[] = {
      {"line break", "roll\nnine", "U+000A"},
      {"tab", "roll\tnine", "U+0009"},
      {"C0", "roll\x01nine", "U+0001"},
      {"carriage return", "рулон\r", "U+000D"},
      {"DEL", "roll\x7Fnine", "U+007F"},
      {"C1 next line", "roll\u0085nine", "U+0085"},
      {"C1 last", "\u009F写真", "U+009F"},
      {"no-break space", "roll\u00A0nine", nullptr},
      {"line separator", "roll\u2028nine", nullptr},
  };
  // Second in the list, so that the accepted rows also show the counter moving on to 002.
  const std::string photo = "/roll/Кадр 01.jpg";
  // Gives the same metadata for any path, so neither photo has to exist.
  MetadataReader read = [](const std::string&) { return Result<PhotoMetadata>(kMetadata); };
  PreviewEnvironment env;
  env.note = [](const std::string&) {};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // COUNTER keeps the two new names apart; with the text alone both photos would get the same
    // name, which the list check is there to catch.
    PatternOptions options{{text(c.text), tag("COUNTER")}, 3, "YYYY-MM-DD", false};
    // The real clock is in use here. That is harmless because the pattern has no DATE tag, so
    // today's date does not reach the names.
    auto preview = generate_rename_preview({"/roll/a.jpg", photo}, options,
                                           DateChoice{"today", std::nullopt}, read, env);
    if (c.character) {
      // Both photos would get the character, and the message names the first of them.
      EXPECT_ERROR_TEXT(preview, "The new name for /roll/a.jpg would hold a control character (" +
                                     std::string(c.character) + "): take it out of the pattern");
    } else {
      ASSERT_OK(preview);
      EXPECT_EQ(preview->at(1).new_path, "/roll/" + c.text + "-002.jpg");
    }
  }
  // From a tag as well: a lens name with a tab in the photo's metadata.
  PhotoMetadata tabbed = kMetadata;
  // The tab now comes from the photo and not from the pattern's text, so the check has to run on
  // the finished name after the tags are filled in.
  tabbed.lens_name = "Nikkor\t50";
  PatternOptions lens{{tag("LENS_NAME")}, 3, "YYYY-MM-DD", false};
  EXPECT_ERROR_TEXT(preview_photo(photo, 1, tabbed, "", lens),
                    "The new name for " + photo +
                        " would hold a control character (U+0009): take it out of the pattern");
}

}  // namespace
}  // namespace gl::rename
