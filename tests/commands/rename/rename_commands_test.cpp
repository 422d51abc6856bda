// The rename commands through the dispatcher, reading metadata with a recording fake ExifTool
// on PATH and with the real one on generated JPEGs.
#include "commands/rename/rename_commands.h"

#include <gtest/gtest.h>
#include <vips/vips.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "commands/rename/rename.h"
#include "core/files/fs.h"
#include "core/process/process.h"
#include "support/dispatch_harness.h"
#include "support/expect.h"
#include "support/recording_fake.h"

namespace gl::rename {
namespace {

namespace stdfs = std::filesystem;

// Answers `answer.json` beside it for every photo that exists and fails for one that does not.
std::string answers_from_file(const stdfs::path& dir) {
  // The script acts on `$last`, which has to hold the photo path, the final argument in
  // metadata_arguments. The photo itself is never opened, only tested for existence. Single quotes
  // keep the answer's path in one piece, since the folder "fake tool" has a space in its name.
  return "[ -e \"$last\" ] || { echo \"Error: File not found - $last\" >&2; exit 1; }\ncat '" +
         (dir / "answer.json").string() + "'";
}

// Each test gets a fresh fixture, so the command table, the home folder and the recorded runs are
// not shared between tests.
class RenameCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    register_rename_commands(table);
    // The release URL points at the local machine, so the tests do not depend on an outside
    // server.
    backend.home.set("GRAINLEDGER_EXIFTOOL_RELEASE_URL", "http://127.0.0.1:9/v1/release/x");
    // The folder must exist before photo() writes into it. The space in "roll 1" makes the tests
    // that use it cover paths that need careful quoting.
    stdfs::create_directories(roll);
  }

  // May be called again within one test: emplace drops the previous fake and its place is taken by
  // a new one with a new answer. The assertion inside ends only this helper, not the calling test.
  void use_fake(const std::string& answer) {
    fake.emplace(tool, answers_from_file(tool));
    ASSERT_OK(fs::write_file(tool / "answer.json", answer));
    // The fake's folder comes first so that it wins over an installed ExifTool. The system folders
    // stay on the path because the script calls cat.
    backend.home.set("PATH", tool.string() + ":/usr/bin:/bin");
  }

  // The content is plain text and no real image, which is enough for the fake. Tests that need
  // readable tags use write_jpeg instead.
  std::string photo(const std::string& name) {
    EXPECT_OK(fs::write_file(roll / name, "jpeg"));
    return (roll / name).string();
  }

  // Gives back one string, "ok " followed by the JSON result or "error " followed by the message,
  // so a test can compare the whole outcome at once.
  std::string call(const std::string& name, const json::Value& args) {
    return testing::call(table, backend.app, name, json::write_compact(args));
  }

  // Has to be declared before roll and tool, because their initialisers read the home folder from
  // it and members are initialised in declaration order.
  testing::Backend backend;
  CommandTable table;
  stdfs::path roll = backend.home.home() / "roll 1";
  stdfs::path tool = backend.home.home() / "fake tool";
  // Empty until use_fake is called, so runs() may be read only after that. The tests for a missing
  // or a real ExifTool leave it empty.
  std::optional<testing::FakeExifTool> fake;
};

// Model and MaxApertureValue are bare numbers here, so the expected "Hasselblad 500" and "f2.8"
// also cover turning numbers into text. The fake gives this same answer for every existing photo.
const char* const kAnswer =
    R"([{"SourceFile":"x","DateTimeOriginal":"2024:05:01 10:20:30","Make":"Hasselblad",)"
    R"("Model":500,"LensModel":"Planar 80mm f/2.8","ISO":400,"Source":"Kodak Portra 400",)"
    R"("FocalLength":"80.0 mm","MaxApertureValue":2.8}])";

// A photo that cannot be read does not fail the command. It gets an entry with seven empty texts,
// so the results still match photoPaths position by position.
TEST_F(RenameCommands, ExtractReadsEachPhotoAndBlanksAFailedOne) {
  use_fake(kAnswer);
  std::string a = photo("a.jpg");
  std::string missing = (roll / "missing.jpg").string();
  EXPECT_EQ(call("extract_photo_metadata", {{"photoPaths", {a, missing}}}),
            R"(ok [{"date":"2024:05:01 10:20:30","camera_model":"Hasselblad 500",)"
            R"("lens_name":"Planar 80mm f/2.8","film_name":"Kodak Portra 400",)"
            R"("film_speed":"ISO 400","focal_length":"80.0 mm","max_aperture":"f2.8"},)"
            R"({"date":"","camera_model":"","lens_name":"","film_name":"","film_speed":"",)"
            R"("focal_length":"","max_aperture":""}])");
  auto runs = fake->runs();
  ASSERT_EQ(runs.size(), 2u);
  // ExifTool runs in its own folder and not in the caller's, so a relative photo path handed over
  // unchanged would be looked up in the wrong place.
  EXPECT_EQ(runs[0].cwd, tool.string());
  EXPECT_EQ(runs[0].args, metadata_arguments(a));
  EXPECT_EQ(runs[1].args.back(), missing);
}

// The link is followed before ExifTool is started: the recorded last argument is the target a.jpg,
// not link.jpg.
TEST_F(RenameCommands, ExtractResolvesLinksAndRelativePaths) {
  use_fake(kAnswer);
  std::string a = photo("a.jpg");
  stdfs::create_symlink(a, roll / "link.jpg");
  EXPECT_EQ(
      call("extract_photo_metadata", {{"photoPaths", {(roll / "link.jpg").string()}}}).substr(0, 3),
      "ok ");
  EXPECT_EQ(fake->runs().at(0).args.back(), a);
}

// Calls extract_metadata directly, because the extract command turns a failed read into a blank
// entry and the error text would be lost.
TEST_F(RenameCommands, ReadErrorTexts) {
  std::string a = photo("a.jpg");
  struct Case {
    const char* answer;
    std::string expected;
  };
  // The columns show how far the parser got. "not json" begins like the word null and breaks at
  // its second character, hence column 2, while the empty answer ends before anything is read,
  // hence column 0.
  const Case cases[] = {
      {"[]", "No metadata found"},
      {"not json", "Failed to parse exiftool output: expected ident at line 1 column 2"},
      {"", "Failed to parse exiftool output: EOF while parsing a value at line 1 column 0"},
  };
  for (const Case& c : cases) {
    use_fake(c.answer);
    EXPECT_ERROR_TEXT(extract_metadata(a, backend.app), c.expected) << c.answer;
  }
  // The fake from the last loop pass is still in place. It exits with 1 for the absent file, and
  // the expected text is the fixed message, without what the script wrote to stderr.
  EXPECT_ERROR_TEXT(extract_metadata((roll / "gone.jpg").string(), backend.app),
                    "Exiftool failed to extract metadata");
}

TEST_F(RenameCommands, ExifToolNotFound) {
  backend.home.set("PATH", (backend.home.home() / "empty").string());
  auto read = extract_metadata(photo("a.jpg"), backend.app);
  ASSERT_FALSE(read.ok());
  // Only the start of the message is compared. Searching backwards from position 0 can match
  // nowhere else, so this is a "starts with" test.
  EXPECT_EQ(read.error().rfind("ExifTool not found: ", 0), 0u) << read.error();
}

// The custom date wins over the date in the tags: 2023-07-14 as YYMMDD gives 230714, not 240501.
// With replaceDashes on, "Planar 80mm f/2.8" becomes "Planar-80mm-f-2.8", the slash included. The
// counter follows the list order and is padded to two digits, 01 and 02, and the extension keeps
// its case, as .JPG shows.
TEST_F(RenameCommands, PreviewNamesEveryPhotoInOrder) {
  use_fake(kAnswer);
  std::string a = photo("a.JPG"), b = photo("b.tif");
  // The pattern mixes item forms on purpose of coverage: one object has an extra id, and the lens
  // item is a plain pair instead of an object with type and value. All four still yield their part
  // of the name.
  json::Value args = {{"photoPaths", {a, b}},
                      {"pattern",
                       {{{"type", "tag"}, {"value", "DATE"}, {"id", "x"}},
                        {{"type", "tag"}, {"value", "CAMERA_MODEL"}},
                        {"tag", "LENS_NAME"},
                        {{"type", "tag"}, {"value", "COUNTER"}}}},
                      {"counterPadding", 2},
                      {"dateFormat", "YYMMDD"},
                      {"replaceDashes", true},
                      {"dateValue", "custom_date"},
                      {"customDateValue", "2023-07-14"}};
  const std::string r = roll.string();
  EXPECT_EQ(call("generate_rename_preview", args),
            "ok [{\"old\":\"" + a + "\",\"new\":\"" + r +
                "/230714-Hasselblad-500-Planar-80mm-f-2.8-01.JPG\"},{\"old\":\"" + b +
                "\",\"new\":\"" + r + "/230714-Hasselblad-500-Planar-80mm-f-2.8-02.tif\"}]");
  EXPECT_EQ(fake->runs().size(), 2u);
}

// The run counts add up over the calls, since one fake serves the whole test. That makes the order
// of the calls part of the checks.
TEST_F(RenameCommands, PreviewFailures) {
  use_fake(kAnswer);
  std::string a = photo("a.jpg");
  auto args = [](json::Value paths, int padding = 3) {
    return json::Value{{"photoPaths", std::move(paths)},
                       {"pattern", json::Value::array({{{"type", "tag"}, {"value", "COUNTER"}}})},
                       {"counterPadding", padding},
                       {"dateFormat", "YYYY"},
                       {"replaceDashes", false},
                       {"dateValue", "today"}};
  };
  EXPECT_EQ(call("generate_rename_preview", args(json::Value::array())), "ok []");
  EXPECT_TRUE(fake->runs().empty());
  // The first photo is read and the empty path is then refused without starting ExifTool, which is
  // why the count goes from zero to just one.
  EXPECT_EQ(call("generate_rename_preview", args({a, ""})), "error Invalid path");
  EXPECT_EQ(fake->runs().size(), 1u);
  // Unlike the extract command, a preview fails as a whole when one photo cannot be read, even
  // though the second photo here is fine.
  EXPECT_EQ(call("generate_rename_preview", args({(roll / "gone.jpg").string(), a})),
            "error Exiftool failed to extract metadata");
  // The widest counter the command takes makes a name no file system holds.
  EXPECT_EQ(call("generate_rename_preview", args({a}, 65535)),
            "error The new name for " + a +
                " would be 65539 bytes, more than the 255 a file name can hold: use fewer or "
                "shorter parts in the pattern");
  // One above the limit is refused for the padding itself. At 65535 the value is accepted and the
  // name length is what fails: 65535 digits plus the four bytes of ".jpg" make 65539.
  EXPECT_EQ(call("generate_rename_preview", args({a}, 65536)),
            "error counterPadding must be at most 65535");
}

// Names that would hide a photo, clash or not fit are refused for the whole list: the answer
// has no place for one photo's problem, and no photo may be renamed while another cannot be.
TEST_F(RenameCommands, PreviewRefusesNamesThatCannotBeGiven) {
  std::string a = photo("a.jpg"), b = photo("b.jpg");
  // Gives the roll a second spelling, so b.jpg can be reached by two different paths that lead to
  // the same folder.
  stdfs::create_directory_symlink(roll, backend.home.home() / "link");
  const std::string b_through_link = (backend.home.home() / "link" / "b.jpg").string();
  const std::string r = roll.string();
  // Too long by itself already. With "-001" and ".jpg" added the name comes to 260 + 4 + 4 = 268
  // bytes.
  const std::string long_lens = std::string(260, 'L');
  auto text_item = [](const std::string& value) {
    return json::Value{{"type", "text"}, {"value", value}};
  };
  auto tag_item = [](const std::string& value) {
    return json::Value{{"type", "tag"}, {"value", value}};
  };
  struct Case {
    const char* what;
    json::Value pattern;
    std::vector<std::string> photos;
    std::string lens;
    std::string expected;
  };
  // Clashes are judged by the real folder and the full file name. Two spellings of one folder
  // still clash, and the message then shows the spelling of the second photo, while same.jpg and
  // same.png can live side by side because the extension counts.
  const Case cases[] = {
      {"a dot",
       {text_item(".")},
       {a, b},
       "Planar",
       "error The new name \"..jpg\" for " + a +
           " is only dots or blanks: add a tag or a text with a letter or digit to the pattern"},
      {"the same text for two photos",
       {text_item("same")},
       {a, b},
       "Planar",
       "error Two photos would get the same new name " + r + "/same.jpg: " + a + " and " + b},
      {"one name in one folder by two spellings",
       {text_item("same")},
       {a, b_through_link},
       "Planar",
       "error Two photos would get the same new name " + backend.home.home().string() +
           "/link/same.jpg: " + a + " and " + b_through_link},
      {"the same name with another extension is another file",
       {text_item("same")},
       {a, photo("c.png")},
       "Planar",
       "ok [{\"old\":\"" + a + "\",\"new\":\"" + r + "/same.jpg\"},{\"old\":\"" + r +
           "/c.png\",\"new\":\"" + r + "/same.png\"}]"},
      {"a lens name too long from the photo's tags",
       {tag_item("LENS_NAME"), tag_item("COUNTER")},
       {a},
       long_lens,
       "error The new name for " + a +
           " would be 268 bytes, more than the 255 a file name can hold: use fewer or shorter "
           "parts in the pattern"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The lens text is pasted into the JSON unescaped, so a new case must not use quotes or
    // backslashes in it.
    use_fake(R"([{"SourceFile":"x","LensModel":")" + c.lens + R"("}])");
    json::Value paths = json::Value::array();
    for (const std::string& p : c.photos) paths.push_back(p);
    json::Value args = {{"photoPaths", paths},  {"pattern", c.pattern},   {"counterPadding", 3},
                        {"dateFormat", "YYYY"}, {"replaceDashes", false}, {"dateValue", "today"}};
    EXPECT_EQ(call("generate_rename_preview", args), c.expected);
  }
}

TEST_F(RenameCommands, PreviewRefusesACustomDateThatIsNoDay) {
  // Installed once, outside the loop, so that the run count at the end covers all four cases
  // together.
  use_fake(kAnswer);
  std::string a = photo("a.jpg");
  auto args = [&](json::Value custom) {
    return json::Value{{"photoPaths", {a}},
                       {"pattern", json::Value::array({{{"type", "tag"}, {"value", "DATE"}},
                                                       {{"type", "tag"}, {"value", "COUNTER"}}})},
                       {"counterPadding", 3},
                       {"dateFormat", "YYYY-MM-DD"},
                       {"replaceDashes", false},
                       {"dateValue", "custom_date"},
                       {"customDateValue", std::move(custom)}};
  };
  struct Case {
    json::Value custom;
    std::string expected;
  };
  // 2025-02-30 has the right shape but is no real day, and 2025-1-7 is a real day without its
  // leading zeros; both are refused. 2024-02-29 passes because 2024 is a leap year.
  const Case cases[] = {
      {"", "error Custom date \"\" is not a day (YYYY-MM-DD)"},
      {"2025-02-30", "error Custom date \"2025-02-30\" is not a day (YYYY-MM-DD)"},
      {"2025-1-7", "error Custom date \"2025-1-7\" is not a day (YYYY-MM-DD)"},
      {"2024-02-29",
       "ok [{\"old\":\"" + a + "\",\"new\":\"" + roll.string() + "/2024-02-29-001.jpg\"}]"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(call("generate_rename_preview", args(c.custom)), c.expected);
  }
  // A refused date is found before any photo is read.
  EXPECT_EQ(fake->runs().size(), 1u);
}

// No fake is set up, as the pairs already hold both names and no metadata is needed. An empty list
// counts as success too.
TEST_F(RenameCommands, ApplyThroughTheDispatcher) {
  std::string a = photo("a.jpg");
  const std::string to = (roll / "001.jpg").string();
  EXPECT_EQ(call("apply_file_rename", {{"renamePairs", {{{"old", a}, {"new", to}}}}}), "ok null");
  EXPECT_TRUE(stdfs::exists(to));
  EXPECT_EQ(call("apply_file_rename", {{"renamePairs", json::Value::array()}}), "ok null");
}

// ---- the real ExifTool ---------------------------------------------------------------------

const char* const kRealExifTool = "/usr/bin/exiftool";

// Writes a small black RGB image and then has ExifTool add the tags. Its assertions return from
// this helper only, so the calling test goes on after a failure here.
void write_jpeg(const stdfs::path& path, const std::vector<std::string>& tags) {
  // A static local, so libvips is started once per process and later calls reuse the stored
  // result.
  static const bool started = VIPS_INIT("grainledger-tests") == 0;
  ASSERT_TRUE(started);
  VipsImage* image = nullptr;
  ASSERT_EQ(vips_black(&image, 8, 6, "bands", 3, nullptr), 0);
  ASSERT_EQ(vips_jpegsave(image, path.c_str(), nullptr), 0);
  g_object_unref(image);
  if (tags.empty()) return;
  process::Command command;
  command.program = kRealExifTool;
  command.args = tags;
  // Without this option ExifTool would leave a copy of the untagged file, with "_original" added
  // to its name, in the roll folder.
  command.args.insert(command.args.begin(), "-overwrite_original");
  command.args.push_back(path.string());
  auto written = process::run(command);
  ASSERT_TRUE(written && written->success()) << (written ? written->stderr_text : "");
}

TEST_F(RenameCommands, RealExifToolLongLensNameIsRefusedBeforeAnyRename) {
  if (!stdfs::exists(kRealExifTool)) GTEST_SKIP() << "ExifTool is not installed";
  backend.home.set("PATH", "/usr/bin:/bin");
  const stdfs::path short_lens = roll / "01.jpg", long_lens = roll / "02.jpg";
  write_jpeg(short_lens, {"-LensModel=Helios 44-2"});
  // The lens name has 16 + 240 = 256 bytes. The second photo's "-002" and ".jpg" bring it to the
  // 264 in the expected message.
  write_jpeg(long_lens, {"-LensModel=Carl Zeiss Jena " + std::string(240, 'Z')});
  json::Value args = {
      {"photoPaths", {short_lens.string(), long_lens.string()}},
      {"pattern",
       {{{"type", "tag"}, {"value", "LENS_NAME"}}, {{"type", "tag"}, {"value", "COUNTER"}}}},
      {"counterPadding", 3},
      {"dateFormat", "YYYY"},
      {"replaceDashes", true},
      {"dateValue", "today"}};
  EXPECT_EQ(call("generate_rename_preview", args),
            "error The new name for " + long_lens.string() +
                " would be 264 bytes, more than the 255 a file name can hold: use fewer or "
                "shorter parts in the pattern");
  EXPECT_TRUE(stdfs::exists(short_lens));
}

TEST_F(RenameCommands, RealExifToolFillsTheFields) {
  if (!stdfs::exists(kRealExifTool)) GTEST_SKIP() << "ExifTool is not installed";
  backend.home.set("PATH", "/usr/bin:/bin");
  struct Case {
    const char* what;
    std::vector<std::string> tags;
    PhotoMetadata expected;
  };
  // The full case sets both aperture tags, and MaxApertureValue beats FNumber. With FNumber alone,
  // 5.6 is used. A make without a model leaves the camera empty. ExifTool writes number-like
  // values such as 500 and 80 without quotes in its JSON, so the last case checks that they still
  // arrive as text.
  const Case cases[] = {
      {"untagged", {}, PhotoMetadata{}},
      {"full",
       {"-DateTimeOriginal=2024:05:01 10:20:30", "-Make=Nikon", "-Model=FM2",
        "-LensModel=Nikkor 50mm f/1.8", "-ISO=400", "-XMP:Source=Kodak Portra 400",
        "-FocalLength=50", "-MaxApertureValue=1.8", "-FNumber=8"},
       PhotoMetadata{"2024:05:01 10:20:30", "Nikon FM2", "Nikkor 50mm f/1.8", "Kodak Portra 400",
                     "ISO 400", "50.0 mm", "f1.8"}},
      {"make only",
       {"-Make=Nikon", "-CreateDate=2023:02:03 04:05:06"},
       PhotoMetadata{"2023:02:03 04:05:06", "", "", "", "", "", ""}},
      {"model only and f-number",
       {"-Model=FM2", "-FNumber=5.6"},
       PhotoMetadata{"", "FM2", "", "", "", "", "f5.6"}},
      {"numeric model and lens",
       {"-Make=Hasselblad", "-Model=500", "-LensModel=80"},
       PhotoMetadata{"", "Hasselblad 500", "80", "", "", "", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The space and the accented letter check that such a path reaches the real program unharmed.
    stdfs::path path = roll / (std::string(c.what) + " é.jpg");
    write_jpeg(path, c.tags);
    auto read = extract_metadata(path.string(), backend.app);
    ASSERT_OK(read);
    EXPECT_EQ(*read, c.expected);
  }
}

}  // namespace
}  // namespace gl::rename
