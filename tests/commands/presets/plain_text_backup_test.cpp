// The plain-text preset export and import through the dispatcher: the exact text, the line
// classification of the import, the round trip and the failures.
#include "commands/presets/plain_text_backup.h"

#include <gtest/gtest.h>

#include "store_commands_fixture.h"

namespace gl::presets {
namespace {

using namespace std::chrono_literals;

// Drives the export and import commands against a temporary home and compares whole files and
// whole answers, so a changed blank or line break fails a test. Presets are put in through the
// save commands or through a text handed to the import, then read back through the load commands
// or from the names in the presets folder. The clock stands at 2026-03-01 09:04:05 UTC until a
// test advances it, which is why stamps can be written out in full. One test calls the writer and
// the reader directly, without the store.
constexpr const char* kEmptyBackup =
    "=== GRAINLEDGER PRESET BACKUP ===\n"
    "Created: 2026-03-01 09:04:05\n"
    "Plugin Version: 0.1.0\n"
    "\n"
    "=== CAMERA PRESETS ===\n"
    "\n"
    "=== FILM PRESETS ===\n"
    "\n"
    "=== LENS PRESETS ===\n"
    "\n"
    "=== END OF BACKUP ===\n";

// Turns paths and texts into command calls and shortens the import's answer to one line, so that a
// test can compare counts and left-out items in one go.
class PlainTextBackupTest : public testing::StoreCommandsTest {
 protected:
  std::filesystem::path out() const { return home() / "backup.txt"; }
  // The path is quoted as a JSON string before it goes into the arguments; a successful export
  // answers "ok null".
  std::string export_to(const std::filesystem::path& path) {
    return run("export_all_presets", R"({"path":)" + quoted(path.string()) + "}");
  }
  // The answer as "ok {cameras}/{films}/{lenses}", then " | {kind} {place}: {reason}" for
  // each item left out; an error as it is.
  std::string import_from(const std::filesystem::path& path) {
    const std::string answer = run("import_presets", R"({"path":)" + quoted(path.string()) + "}");
    // An error has no summary to parse, so it goes back unchanged and a test can compare its text.
    if (!answer.starts_with("ok ")) return answer;
    // The three characters cut off are "ok "; what follows is the JSON summary.
    const json::Value summary = json::parse(answer.substr(3)).value();
    std::string out = "ok " + summary["cameras_imported"].dump() + "/" +
                      summary["films_imported"].dump() + "/" + summary["lenses_imported"].dump();
    // Each left-out item is appended in the order of the summary. A text with one bad camera gives
    // "ok 0/0/0 | camera 0: Missing manufacturer".
    for (const json::Value& item : summary["invalid"]) {
      out += " | " + item["kind"].get<std::string>() + " " + item["incoming_index"].dump() + ": " +
             item["reason"].get<std::string>();
    }
    return out;
  }
  // Uses the same in.txt for each call, so a later text replaces an earlier one within a test.
  std::string import_text(const std::string& text) {
    write(home() / "in.txt", text);
    return import_from(home() / "in.txt");
  }
  // Stores a camera, a film and a lens with fields the plain text does not carry, such as frame
  // sizes and icons, so that a round trip shows what gets lost. The stamps of 2001 are only there
  // to complete the records: the save puts the clock's time in their place.
  void save_one_of_each() {
    ASSERT_TRUE(
        run("save_camera_preset",
            R"({"preset":{"id":"c","name":"Nikon FM2","manufacturer":"Nikon","model":"FM2",)"
            R"("serial":"","film_format":"35mm","supported_frame_sizes":["24x36"],)"
            R"("interchangeable_backs":true,"created":"2001-01-01T00:00:00Z",)"
            R"("modified":"2001-01-01T00:00:00Z"}})")
            .starts_with("ok"));
    ASSERT_TRUE(
        run("save_film_preset",
            R"({"preset":{"id":"f","name":"Tri-X","manufacturer":"Kodak","film_name":"Tri-X",)"
            R"("film_stock_type":"BW","iso":"400","format":"120","icon":"films/120.svg",)"
            R"("created":"2001-01-01T00:00:00Z","modified":"2001-01-01T00:00:00Z"}})")
            .starts_with("ok"));
    ASSERT_TRUE(
        run("save_lens_preset",
            R"({"preset":{"id":"l","name":"Nikkor 50","lens_name":"Nikkor","manufacturer":null,)"
            R"("model":"Ai-S","focal_min":"50","focal_max":null,"focal_length_35mm":"50",)"
            R"("aperture_max":"1.4","aperture_min":"16","lens_serial":"12345","icon":null,)"
            R"("created":"2001-01-01T00:00:00Z","modified":"2001-01-01T00:00:00Z"}})")
            .starts_with("ok"));
  }
};

TEST_F(PlainTextBackupTest, AnEmptyLibraryExportsTheFramingLinesOnly) {
  // Nine hours ahead of UTC: a header written in local time would read 18:04:05 and differ from
  // the expected text.
  set_zone("Asia/Tokyo");
  EXPECT_EQ(export_to(out()), "ok null");
  EXPECT_EQ(read(out()), kEmptyBackup);
}

TEST_F(PlainTextBackupTest, OnePresetOfEachKindExportsWithUtcStamps) {
  set_zone("America/New_York");  // the preset files hold 04:04:05 local time
  save_one_of_each();
  // Sets the moment of the export apart from that of the saves: the header must say 10:04:05 while
  // the presets keep 09:04:05.
  advance(1h);
  write(out(), "an older, longer file that the export truncates\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n");
  EXPECT_EQ(export_to(out()), "ok null");
  // The lens has no Manufacturer line because its manufacturer is null, while the camera's empty
  // serial still gets its line. Stock type, icon, frame sizes and the 35mm focal length have no
  // line at all, so an import cannot bring them back.
  EXPECT_EQ(read(out()),
            "=== GRAINLEDGER PRESET BACKUP ===\n"
            "Created: 2026-03-01 10:04:05\n"
            "Plugin Version: 0.1.0\n"
            "\n"
            "=== CAMERA PRESETS ===\n"
            "\n"
            "--- Camera: Nikon FM2 ---\n"
            "Camera Manufacturer: Nikon\n"
            "Camera Model: FM2\n"
            "Camera Serial: \n"
            "Format: 35mm\n"
            "Created: 2026-03-01 09:04:05\n"
            "\n"
            "=== FILM PRESETS ===\n"
            "\n"
            "--- Film: Tri-X ---\n"
            "Manufacturer: Kodak\n"
            "Film Name: Tri-X\n"
            "ISO: 400\n"
            "Format: 120\n"
            "Created: 2026-03-01 09:04:05\n"
            "\n"
            "=== LENS PRESETS ===\n"
            "\n"
            "--- Lens: Nikkor 50 ---\n"
            "Lens Name: Nikkor\n"
            "Model: Ai-S\n"
            "Focal Length (min): 50\n"
            "Max Aperture: 1.4\n"
            "Min Aperture: 16\n"
            "Lens Serial: 12345\n"
            "Created: 2026-03-01 09:04:05\n"
            "\n"
            "=== END OF BACKUP ===\n");
}

// Calls the writer and the reader themselves, since an absent value and an empty one must be told
// apart before any save turns an empty optional text into null.
TEST(PlainTextBackupFormatTest, PresentEmptyFieldsAreWrittenAndAbsentOnesLeftOut) {
  // Manufacturer and serial are present but empty; the model, the longest focal length and the
  // smallest aperture are absent.
  models::LensPreset lens =
      models::LensPreset::create("Nikkor", std::string(), std::nullopt, "50", std::nullopt, "1.4",
                                 std::nullopt, std::string(), std::nullopt);
  lens.name = "N";
  models::CameraPreset camera = models::CameraPreset::create("Nikon", "F3", "", std::nullopt);
  const std::string text = plain_text_backup({camera}, {}, {lens}, testing::fixed_moment());
  // The two lines must be neighbours: the camera has no film format, and a Format line would stand
  // between them.
  EXPECT_NE(text.find("Camera Serial: \nCreated: "), std::string::npos);
  EXPECT_NE(text.find("--- Lens: N ---\nLens Name: Nikkor\nManufacturer: \nFocal Length (min): "
                      "50\nMax Aperture: 1.4\nLens Serial: \nCreated: "),
            std::string::npos)
      << text;
  // Read back, the present but empty manufacturer and serial are absent.
  auto read = read_plain_text_backup(text);
  ASSERT_TRUE(read.ok());
  ASSERT_EQ(read->lenses.size(), 1u);
  EXPECT_EQ(read->lenses[0].manufacturer, std::nullopt);
  EXPECT_EQ(read->lenses[0].lens_serial, std::nullopt);
  ASSERT_EQ(read->cameras.size(), 1u);
  // A camera's serial is a plain text and not an optional one, so an empty line gives an empty
  // text here and not an absent value.
  EXPECT_EQ(read->cameras[0].serial, "");
  EXPECT_EQ(read->cameras[0].name, "Nikon F3");
}

TEST_F(PlainTextBackupTest, ExportFailuresAnswerTheirText) {
  // The export does not create missing folders on the way to its target; the system's error comes
  // back instead.
  EXPECT_EQ(export_to(home() / "missing" / "backup.txt"),
            "error Failed to write backup file: No such file or directory (os error 2)");
}

// One import text with the counts it must give per kind. The items left out are listed in the form
// import_from appends, without the leading bar.
struct ClassifyCase {
  const char* label;
  std::string text;
  unsigned cameras, films, lenses;
  std::vector<std::string> invalid = {};  // " | {kind} {place}: {reason}" each
};

// The cases fix the reader's rules. Lines gather until a blank line, a Created or Plugin Version
// line or an unknown === line closes the item, which then belongs to the section current at that
// point. A known section line only switches the section. The index in a reason counts within its
// kind and includes items left out: of four films with only the third valid, the reasons name 0, 1
// and 3.
const ClassifyCase kClassifyCases[] = {
    {"one complete item per kind",
     "=== CAMERA PRESETS ===\nCamera Manufacturer: Leica\nCamera Model: M6\n\n"
     "=== FILM PRESETS ===\nManufacturer: Ilford\nFilm Name: HP5\n\n"
     "=== LENS PRESETS ===\nLens Name: Summicron\nFocal Length: 35\nMax Aperture: 2\n\n",
     1, 1, 1},
    {"items before any section are dropped",
     "Camera Manufacturer: Leica\nCamera Model: M6\n\n=== CAMERA PRESETS ===\n", 0, 0, 0},
    {"a section line does not close: the lines go to the new section",
     "=== CAMERA PRESETS ===\nManufacturer: Ilford\nFilm Name: HP5\n=== FILM PRESETS ===\n"
     "Created: x\n",
     0, 1, 0},
    {"the last block without a closing line is lost",
     "=== CAMERA PRESETS ===\nCamera Manufacturer: Leica\nCamera Model: M6", 0, 0, 0},
    {"lines pending at the end line are dropped and nothing after it is read",
     "=== CAMERA PRESETS ===\nCamera Manufacturer: Leica\nCamera Model: M6\n"
     "=== END OF BACKUP ===\n\nCamera Manufacturer: Nikon\nCamera Model: F3\n\n",
     0, 0, 0},
    {"Created, Plugin Version and === lines close items",
     "=== CAMERA PRESETS ===\nCamera Manufacturer: A\nCamera Model: 1\nCreated: now\n"
     "Camera Manufacturer: B\nCamera Model: 2\nPlugin Version: 9\n"
     "Camera Manufacturer: C\nCamera Model: 3\n=== OTHER ===\n"
     "Camera Manufacturer: D\nCamera Model: 4\n \t \n",
     4, 0, 0},
    {"header lines are ignored, not closing",
     "=== CAMERA PRESETS ===\nCamera Manufacturer: A\n--- Camera: x ---\nCamera Model: 1\n\n", 1, 0,
     0},
    {"an empty required value leaves the item out, saying so",
     "=== CAMERA PRESETS ===\nCamera Manufacturer: \nCamera Model: M6\n\n",
     0,
     0,
     0,
     {"camera 0: Missing manufacturer"}},
    {"a lens without Max Aperture is left out, saying so",
     "=== LENS PRESETS ===\nLens Name: S\nFocal Length (min): 35\n\n"
     "Lens Name: T\nFocal Length (min): 35\nMax Aperture: \n\n",
     0,
     0,
     0,
     {"lens 0: Missing max aperture", "lens 1: Missing max aperture"}},
    {"keys are case-sensitive and lines without a colon are ignored",
     "=== FILM PRESETS ===\nmanufacturer: Ilford\nFilm Name: HP5\njust words\n\n",
     0,
     0,
     0,
     {"film 0: Missing manufacturer"}},
    {"indented lines count and carriage returns are removed",
     "=== FILM PRESETS ===\r\n  Manufacturer :  Ilford \r\nFilm Name:HP5\r\n\r\n", 0, 1, 0},
    {"section lines are matched at the start, untrimmed",
     "=== CAMERA PRESETS ===\n === FILM PRESETS ===\nManufacturer: Ilford\nFilm Name: HP5\n\n",
     0,
     0,
     0,
     {"camera 0: Missing manufacturer"}},
    {"numbers that are not plain or out of range leave the item out, saying so; a name too long "
     "for a file name is kept",
     "=== FILM PRESETS ===\nManufacturer: Kodak\nFilm Name: Gold\nISO: abc\n\n"
     "Manufacturer: Kodak\nFilm Name: Gold\nISO: 0x1F\n\n"
     "Manufacturer: Kodak\nFilm Name: Gold\nISO: 200\n\n"
     "Manufacturer: Kodak\nFilm Name: Gold\nISO: 99999\n\n"
     "=== LENS PRESETS ===\nLens Name: S\nFocal Length: 4,000\nMax Aperture: 2\n\n"
     "Lens Name: T\nFocal Length: 35\nMax Aperture: -5\n\n"
     "Lens Name: U\nFocal Length: 35\nMax Aperture: 2\nMin Aperture: 1e3\n\n"
     "=== CAMERA PRESETS ===\nCamera Manufacturer: Leica\nCamera Model: " +
         std::string(300, 'M') + "\n\n",
     1,
     1,
     0,
     {"film 0: Invalid iso: abc (expected a whole number from 1 to 65535)",
      "film 1: Invalid iso: 0x1F (expected a whole number from 1 to 65535)",
      "film 3: Invalid iso: 99999 (expected a whole number from 1 to 65535)",
      "lens 0: Invalid focal_min: 4,000 (expected a decimal number of millimetres from "
      "1/4294967295 to 4294967295)",
      "lens 1: Invalid aperture_max: -5 (expected a decimal number from 1/4294967295 to "
      "4294967295)",
      "lens 2: Invalid aperture_min: 1e3 (expected a decimal number from 1/4294967295 to "
      "4294967295)"}},
};

TEST_F(PlainTextBackupTest, ImportClassifiesEachLine) {
  for (const ClassifyCase& c : kClassifyCases) {
    SCOPED_TRACE(c.label);
    // Each case starts from an empty folder, otherwise the counts loaded below would include
    // presets of the cases before it.
    std::filesystem::remove_all(presets_dir());
    std::filesystem::create_directories(presets_dir());
    std::string expected = "ok " + std::to_string(c.cameras) + "/" + std::to_string(c.films) + "/" +
                           std::to_string(c.lenses);
    for (const std::string& item : c.invalid) expected += " | " + item;
    EXPECT_EQ(import_text(c.text), expected);
    // The loads confirm that the summary's counts match what was really stored, and that a
    // left-out item left no file behind.
    EXPECT_EQ(run_ok("load_camera_presets").size(), c.cameras);
    EXPECT_EQ(run_ok("load_film_presets").size(), c.films);
    EXPECT_EQ(run_ok("load_lens_presets").size(), c.lenses);
  }
}

TEST_F(PlainTextBackupTest, ImportedFieldsFollowTheirKeys) {
  // Several keys appear twice or empty to show that the last line wins, even an empty one: ISO 50
  // followed by an empty ISO gives "", and a focal length of 90 followed by 127 gives 127.
  ASSERT_EQ(import_text("=== CAMERA PRESETS ===\n"
                        "Camera Manufacturer: Mamiya\nCamera Model: RB67\nFilm Format: 120\n"
                        "Format: medium_format\nCamera Serial: \n\n"
                        "=== FILM PRESETS ===\n"
                        "Manufacturer: Fuji\nFilm Name: Velvia\nFilm Stock Type: Slide\n"
                        "ISO: 50\nISO: \n\n"
                        "=== LENS PRESETS ===\n"
                        "Lens Name: Sekor\nFocal Length (min): 90\nFocal Length: 127\n"
                        "Max Aperture: 3.8\nManufacturer: \nLens Serial: 77\n\n"),
            "ok 1/1/1");
  const json::Value camera = run_ok("load_camera_presets")[0];
  EXPECT_EQ(camera["name"], "Mamiya RB67");
  EXPECT_EQ(camera["film_format"], "medium_format");  // the last of the two keys
  EXPECT_EQ(camera["serial"], "");
  const json::Value film = run_ok("load_film_presets")[0];
  EXPECT_EQ(film["name"], "Fuji Velvia");  // composed with a trailing blank, trimmed on load
  EXPECT_EQ(film["iso"], "");
  EXPECT_EQ(film["film_stock_type"], "Slide");
  const json::Value lens = run_ok("load_lens_presets")[0];
  EXPECT_EQ(lens["lens_name"], "Sekor");
  EXPECT_EQ(lens["focal_min"], "127");
  EXPECT_EQ(lens["manufacturer"], nullptr);
  EXPECT_EQ(lens["lens_serial"], "77");
  // The moment of the import, as the text has no Created line for this lens.
  EXPECT_EQ(lens["created"], "2026-03-01T09:04:05Z");
}

TEST_F(PlainTextBackupTest, ExportThenImportDoublesTheLibrary) {
  save_one_of_each();
  ASSERT_EQ(export_to(out()), "ok null");
  // Two days later, so that an imported copy is told from its original by its created time: March
  // 3 against March 1.
  advance(48h);
  EXPECT_EQ(import_from(out()), "ok 1/1/1");
  // Imported names are composed from the fields. The camera's comes out as "Nikon FM2" again and
  // needs the counter _2, while the film becomes "Kodak Tri-X 400" and the lens gets a longer
  // name, so both take new files.
  EXPECT_EQ(names_in(presets_dir()),
            (std::vector<std::string>{"camera_Nikon_FM2.txt", "camera_Nikon_FM2_2.txt",
                                      "film_Kodak_Tri-X_400.txt", "film_Tri-X.txt",
                                      "lens_Nikkor_50.txt", "lens_Nikkor_50mm___1_4-16.txt"}));
  const json::Value cameras = run_ok("load_camera_presets");
  ASSERT_EQ(cameras.size(), 2u);
  for (const json::Value& camera : cameras) {
    if (camera["created"] == "2026-03-01T09:04:05Z") continue;  // the original
    EXPECT_EQ(camera["name"], "Nikon FM2");
    EXPECT_EQ(camera["created"], "2026-03-03T09:04:05Z");
    // The original had a frame size and interchangeable backs; the copy falls back to the defaults
    // because the text carries neither.
    EXPECT_EQ(camera["supported_frame_sizes"], nullptr);
    EXPECT_EQ(camera["interchangeable_backs"], false);
  }
  for (const json::Value& film : run_ok("load_film_presets")) {
    // Skips the original, which keeps its stock type and icon; only the imported copy has lost
    // them.
    if (film["name"] == "Tri-X") continue;
    EXPECT_EQ(film["name"], "Kodak Tri-X 400");
    EXPECT_EQ(film["film_stock_type"], nullptr);
    EXPECT_EQ(film["icon"], nullptr);
  }
}

// A lens whose numbers have a point at either end comes back as it was saved.
TEST_F(PlainTextBackupTest, ALensOfFiftyPointAndPointNinetyFiveRoundTrips) {
  ASSERT_TRUE(run("save_lens_preset",
                  R"({"preset":{"id":"l","name":"Noct","lens_name":"Noct","manufacturer":"Nikon",)"
                  R"("model":"Z","focal_min":"50.","focal_max":null,"focal_length_35mm":null,)"
                  R"("aperture_max":".95","aperture_min":null,"lens_serial":null,"icon":null,)"
                  R"("created":"2001-01-01T00:00:00Z","modified":"2001-01-01T00:00:00Z"}})")
                  .starts_with("ok"));
  ASSERT_EQ(export_to(out()), "ok null");
  // The saved lens is removed first, so the one loaded below can only come from the backup text.
  std::filesystem::remove_all(presets_dir());
  std::filesystem::create_directories(presets_dir());
  EXPECT_EQ(import_from(out()), "ok 0/0/1");
  const json::Value lenses = run_ok("load_lens_presets");
  ASSERT_EQ(lenses.size(), 1u);
  EXPECT_EQ(lenses[0]["focal_min"], "50.");
  EXPECT_EQ(lenses[0]["aperture_max"], ".95");
  EXPECT_EQ(lenses[0]["lens_name"], "Noct");
}

// Presets of one name take the counters in order, each once.
TEST_F(PlainTextBackupTest, ManyPresetsOfOneNameGetUniqueFiles) {
  // The first preset gets the plain name and the others the counters 2 to 3000, which makes 3000
  // files.
  constexpr int kCount = 3000;
  std::string text = "=== FILM PRESETS ===\n";
  for (int i = 0; i < kCount; ++i) text += "Manufacturer: Kodak\nFilm Name: Gold\nISO: 200\n\n";
  EXPECT_EQ(import_text(text), "ok 0/3000/0");
  std::vector<std::string> expected = {"film_Kodak_Gold_200.txt"};
  for (int n = 2; n <= kCount; ++n)
    expected.push_back("film_Kodak_Gold_200_" + std::to_string(n) + ".txt");
  // The order is that of the characters and not of the numbers: _10 comes before _2. The list must
  // be sorted the same way as the folder's names.
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(names_in(presets_dir()), expected);
}

// Compares both the bytes and the write time of the stored film, since a rewrite with the same
// content would show only in the time.
TEST_F(PlainTextBackupTest, ImportingCamerasOnlyLeavesOtherKindsUntouched) {
  save_one_of_each();
  const std::string film_before = read(presets_dir() / "film_Tri-X.txt");
  const auto film_time = std::filesystem::last_write_time(presets_dir() / "film_Tri-X.txt");
  EXPECT_EQ(import_text("=== CAMERA PRESETS ===\nCamera Manufacturer: Leica\nCamera Model: M6\n\n"),
            "ok 1/0/0");
  EXPECT_EQ(read(presets_dir() / "film_Tri-X.txt"), film_before);
  EXPECT_EQ(std::filesystem::last_write_time(presets_dir() / "film_Tri-X.txt"), film_time);
  EXPECT_EQ(run_ok("load_camera_presets").size(), 2u);
}

TEST_F(PlainTextBackupTest, ImportFailuresStoreNothing) {
  EXPECT_EQ(import_from(home() / "nope.txt"),
            "error Failed to open file: No such file or directory (os error 2)");
  // A folder can be opened like a file on Linux and fails only at the first read, which leads to
  // the second error text.
  std::filesystem::create_directories(home() / "folder.txt");
  EXPECT_EQ(import_from(home() / "folder.txt"),
            "error Failed to read line: Is a directory (os error 21)");
  EXPECT_EQ(import_text("=== FILM PRESETS ===\nManufacturer: Ilford\nFilm Name: HP5\n\n"
                        "Manufacturer: \xff\n"),
            "error Failed to read line: stream did not contain valid UTF-8 (line 5)");
  // Text that holds no section would import nothing and say nothing.
  for (const std::string& text : {std::string("aGVsbG8gd29ybGQ=\n+/0x1F\n\n"), std::string(),
                                  std::string(" === FILM PRESETS ===\nManufacturer: Ilford\n\n")}) {
    EXPECT_EQ(import_text(text),
              "error Not a plain-text preset backup: no \"=== CAMERA PRESETS ===\", \"=== FILM "
              "PRESETS ===\" or \"=== LENS PRESETS ===\" line");
  }
  // Stands before the last import on purpose, as that one succeeds and stores a film.
  EXPECT_TRUE(names_in(presets_dir()).empty());
  // Bytes after the end line are never read.
  EXPECT_EQ(import_text("=== FILM PRESETS ===\nManufacturer: Ilford\nFilm Name: HP5\n\n"
                        "=== END OF BACKUP ===\n\xff\xfe"),
            "ok 0/1/0");
}

// The order matters to the user: a missing file is reported as such even when the store is
// unusable. The second text is valid, so only the lock can make it fail.
TEST_F(PlainTextBackupTest, APoisonedLockIsReportedAfterTheFileIsReadAndBeforeAnyWrite) {
  poison_store();
  EXPECT_EQ(import_from(home() / "nope.txt"),
            "error Failed to open file: No such file or directory (os error 2)");
  EXPECT_EQ(import_text("=== FILM PRESETS ===\nManufacturer: Ilford\nFilm Name: HP5\n\n"),
            "error poisoned lock: another task failed inside");
  EXPECT_TRUE(names_in(presets_dir()).empty());
}

}  // namespace
}  // namespace gl::presets
