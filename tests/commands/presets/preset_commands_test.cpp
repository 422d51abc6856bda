// The preset and configuration commands through the dispatcher: loads, saves that keep
// `created`, renaming saves, delete guards, the configuration byte for byte, the poisoned lock.
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <set>

#include "store_commands_fixture.h"

namespace gl::presets {
namespace {

using namespace std::chrono_literals;

// Sends the preset and configuration commands as JSON text and checks their exact answers together
// with the files they leave on disk. A save decides by the id whether it rewrites a stored preset,
// whose id is the path of its file, or makes a new one. Its answer must then agree with what a
// later load gives, apart from the stamps, which files keep only to the second. The clock stands
// still between calls to advance, so stamps can be compared as text. Failures are brought about
// with real folders, files and limits, so the system's own error texts come through.
constexpr const char* kPoisoned = "error poisoned lock: another task failed inside";

// The id goes through the JSON writer because it may be a path, but the name is inserted as it is
// and must hold no quote or backslash. The stamps of 2001 must not show up in an answer or a file;
// a test that sees them has found a save that trusts its caller.
std::string film_args(const std::string& id, const std::string& name) {
  return R"({"preset":{"id":)" + json::write_compact(json::Value(id)) + R"(,"name":")" + name +
         R"(","manufacturer":"Kodak","film_name":"Portra","film_stock_type":"Color Negative",)"
         R"("iso":"400","format":"35mm","icon":"films/35mm.svg",)"
         R"("created":"2001-01-01T00:00:00Z","modified":"2001-01-01T00:00:00Z"}})";
}

// The names of the entries of one folder that were opened (the folder itself as "."), from
// the kernel's own record of the opens, between start and names().
class OpenWatch {
 public:
  // The descriptor does not block, which lets names() stop once no event is waiting. Opens before
  // the watch is added are not recorded.
  explicit OpenWatch(const std::filesystem::path& folder)
      : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    if (fd_ >= 0) ::inotify_add_watch(fd_, folder.c_str(), IN_OPEN);
  }
  ~OpenWatch() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool ok() const { return fd_ >= 0; }
  /// Every open so far, with repeats.
  std::multiset<std::string> names() {
    std::multiset<std::string> out;
    // Aligned for the event struct, as the loop reads the events in place.
    alignas(inotify_event) char buffer[1 << 16];
    // One read may deliver many events, and one buffer may not hold them all; the loop ends when
    // the read reports nothing more.
    for (ssize_t got; (got = ::read(fd_, buffer, sizeof buffer)) > 0;) {
      for (char* at = buffer; at < buffer + got;) {
        const auto* event = reinterpret_cast<const inotify_event*>(at);
        // A length of zero marks an event on the folder itself. Otherwise the name is padded with
        // zero bytes, and building the string from its start stops at the first of them.
        out.insert(event->len > 0 ? std::string(event->name) : ".");
        // The length includes the padding, so this lands exactly on the next event.
        at += sizeof(inotify_event) + event->len;
      }
    }
    return out;
  }

 private:
  int fd_;
};

class PresetCommandsTest : public testing::StoreCommandsTest {
 protected:
  // Returns the saved record, whose id is the path of the preset's file. Passing that id to the
  // next call saves the same preset again; passing an invented one makes a new preset.
  json::Value save_film(const std::string& id, const std::string& name) {
    return run_ok("save_film_preset", film_args(id, name));
  }
};

TEST_F(PresetCommandsTest, LoadsAnswerEmptyListsWithoutPresetsOrWithoutTheFolder) {
  for (const char* command : {"load_film_presets", "load_lens_presets", "load_camera_presets"}) {
    EXPECT_EQ(run(command), "ok []") << command;
  }
  // A missing folder counts as an empty one for the loads and is not an error.
  std::filesystem::remove_all(presets_dir());
  for (const char* command : {"load_film_presets", "load_lens_presets", "load_camera_presets"}) {
    EXPECT_EQ(run(command), "ok []") << command;
  }
}

TEST_F(PresetCommandsTest, AFileThatIsNotUtf8IsLeftOutOfItsList) {
  save_film("film_1", "Portra");
  // The bad file has the prefix and suffix of a film, so only its content can keep it out; the
  // readable film beside it must still be listed.
  write(presets_dir() / "film_broken.txt", "Preset Name: \xff\xfe\n");
  const json::Value films = run_ok("load_film_presets");
  ASSERT_EQ(films.size(), 1u);
  EXPECT_EQ(films[0]["name"], "Portra");
}

TEST_F(PresetCommandsTest, ANewPresetGetsItsFileAsIdAndTheMomentOfTheSaveAsBothTimes) {
  // The id sent here is no path, so the save treats the preset as new and answers with the file it
  // chose. The blank in the name becomes an underscore in the file name.
  const std::string answer = run("save_film_preset", film_args("film_1712345678", "Portra 400"));
  const std::string path = (presets_dir() / "film_Portra_400.txt").string();
  // Every sent field comes back, also those the preset file does not keep.
  EXPECT_EQ(answer, R"(ok {"id":)" + quoted(path) +
                        R"(,"name":"Portra 400","manufacturer":"Kodak","film_name":"Portra",)"
                        R"("film_stock_type":"Color Negative","iso":"400","format":"35mm",)"
                        R"("icon":"films/35mm.svg","created":"2026-03-01T09:04:05.120Z",)"
                        R"("modified":"2026-03-01T09:04:05.120Z"})");
  EXPECT_TRUE(std::filesystem::exists(path));
}

TEST_F(PresetCommandsTest, SavingAStoredPresetAgainKeepsItsFileIdAndCreatedTime) {
  const json::Value first = save_film("film_1", "Portra 400");
  const std::string id = first["id"];
  const json::Value loaded = run_ok("load_film_presets");
  ASSERT_EQ(loaded.size(), 1u);
  // From 09:04:05.120 on March 1 this leads to 11:04:05.620 on March 2, the modified time expected
  // below. The created time has lost its .120 because it is read back from the file.
  advance(26h + 500ms);
  const json::Value second = save_film(id, "Portra 400");
  EXPECT_EQ(second["id"], id);
  EXPECT_EQ(second["created"], loaded[0]["created"]);  // the stored stamp, to the second
  EXPECT_EQ(second["created"], "2026-03-01T09:04:05Z");
  EXPECT_EQ(second["modified"], "2026-03-02T11:04:05.620Z");
  EXPECT_EQ(names_in(presets_dir()), std::vector<std::string>{"film_Portra_400.txt"});
}

// The id names the old file and the name gives the new one. The created time must travel along,
// and the old file must be gone, or the preset would be listed twice.
TEST_F(PresetCommandsTest, RenamingMovesThePresetToANewFileAndRemovesTheOldOne) {
  const std::string id = save_film("film_1", "Portra 400")["id"];
  const json::Value renamed = save_film(id, "Portra 160");
  EXPECT_EQ(renamed["id"], (presets_dir() / "film_Portra_160.txt").string());
  EXPECT_EQ(renamed["created"], "2026-03-01T09:04:05Z");
  EXPECT_EQ(names_in(presets_dir()), std::vector<std::string>{"film_Portra_160.txt"});
  EXPECT_EQ(run_ok("load_film_presets").size(), 1u);
}

// The first preset holds film_Portra.txt and the second gets _2. When the second is saved again,
// both names are taken, one of them by itself, so it moves to _3 and _2 is removed.
TEST_F(PresetCommandsTest, ASecondPresetOfTheSameNameTakesTheNextNumberedFile) {
  save_film("film_1", "Portra");
  const std::string second = save_film("film_2", "Portra")["id"];
  EXPECT_EQ(second, (presets_dir() / "film_Portra_2.txt").string());
  // Its file name is not the one its name gives, so an unchanged save moves it on.
  const std::string again = save_film(second, "Portra")["id"];
  EXPECT_EQ(again, (presets_dir() / "film_Portra_3.txt").string());
  EXPECT_EQ(names_in(presets_dir()),
            (std::vector<std::string>{"film_Portra.txt", "film_Portra_3.txt"}));
}

TEST_F(PresetCommandsTest, ASaveAmongManyPresetsOpensOnlyTheFileItRewrites) {
  // Written straight to the folder, as their content plays no part beyond being there to be opened
  // by mistake.
  for (int i = 0; i < 300; ++i) {
    write(presets_dir() / ("film_Other_" + std::to_string(i) + ".txt"),
          "Preset Name: Other\nCreated: 2020-01-01 00:00:00\n");
  }
  const std::string id = save_film("film_1", "Portra 400")["id"];
  std::string created;
  // This load opens the files of the folder, which is why it has to come before the watch begins.
  for (const json::Value& film : run_ok("load_film_presets")) {
    if (film["id"] == id) created = film["created"];
  }
  struct Case {
    const char* label;
    std::string id;
    std::multiset<std::string> opened;  // hidden temporary files left out; "." is a listing
  };
  // The second case sends the same name, whose plain file is taken by now. It must find a free
  // numbered name without listing the folder or reading the preset in its way.
  const Case kCases[] = {
      {"rewriting a stored preset reads its own file for its created time",
       id,
       {"film_Portra_400.txt"}},
      {"a new preset reads none", "film_2", {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    // A new watch for each case, so that opens from one save are not counted for the next.
    OpenWatch watch(presets_dir());
    ASSERT_TRUE(watch.ok());
    const json::Value saved = save_film(c.id, "Portra 400");
    std::multiset<std::string> opened;
    for (const std::string& name : watch.names()) {
      // Temporary files start with a dot and are left out, but "." alone is kept because it
      // reveals a listing of the folder.
      if (name == "." || !name.starts_with(".")) opened.insert(name);
    }
    EXPECT_EQ(opened, c.opened);
    if (c.id == id) {
      // Shows that the one file opened was really used: its stored time comes back in the answer.
      EXPECT_EQ(saved["created"], created);
    }
  }
  // The 300 other films, the rewritten one and the new one.
  EXPECT_EQ(run_ok("load_film_presets").size(), 302u);
}

// What a restore, a sync or a photo would refuse is refused at the save, and nothing is
// stored; numbers with a point at either end, and focal lengths in mm, are kept as typed.
TEST_F(PresetCommandsTest, SavesRefuseTheNumbersTheTagsCannotTake) {
  // Ends with the brace that closes the preset; the helpers below add the one that closes the
  // arguments.
  const std::string stamps =
      R"("created":"2001-01-01T00:00:00Z","modified":"2001-01-01T00:00:00Z"})";
  // The first two values are put between quotes here, but the third is inserted as raw JSON, so
  // that a case can pass null as well as a quoted text.
  auto lens = [&](const char* focal_min, const char* aperture_max, const char* focal_35) {
    return std::string(R"({"preset":{"id":"l","name":"N","lens_name":"N","manufacturer":null,)") +
           R"("model":null,"focal_min":")" + focal_min +
           R"(","focal_max":null,"focal_length_35mm":)" + focal_35 + R"(,"aperture_max":")" +
           aperture_max + R"(","aperture_min":null,"lens_serial":null,"icon":null,)" + stamps + "}";
  };
  auto film = [&](const char* iso) {
    return std::string(R"({"preset":{"id":"f","name":"F","manufacturer":"Kodak",)") +
           R"("film_name":"Gold","film_stock_type":null,"iso":")" + iso +
           R"(","format":"35mm","icon":null,)" + stamps + "}";
  };
  // A case with an error text expects nothing to be stored. The others name a field and the exact
  // text it must still have after a load.
  struct Case {
    std::string command, args;
    const char* answer;  // the error text, or null when stored
    const char* kept_field = nullptr;
    const char* kept = nullptr;
  };
  // The limits are tried just outside: 0 for the film speed, and 4294967296, one above the largest
  // 32-bit number, for the focal length. The accepted values check that the text is kept as typed
  // and not rewritten as a number.
  const Case cases[] = {
      {"save_lens_preset", lens("1e3", "2", "null"),
       "error Invalid focal_min: 1e3 (expected a decimal number of millimetres from "
       "1/4294967295 to 4294967295)"},
      {"save_lens_preset", lens("50", "abc", "null"),
       "error Invalid aperture_max: abc (expected a decimal number from 1/4294967295 to "
       "4294967295)"},
      {"save_lens_preset", lens("50", "2", R"("1.5")"),
       "error Invalid focal_length_35mm: 1.5 (expected a whole number of millimetres from 1 to "
       "65535)"},
      {"save_lens_preset", lens("4294967296", "2", "null"),
       "error Invalid focal_min: 4294967296 (expected a decimal number of millimetres from "
       "1/4294967295 to 4294967295)"},
      {"save_film_preset", film("99999"),
       "error Invalid iso: 99999 (expected a whole number from 1 to 65535)"},
      {"save_film_preset", film("0"),
       "error Invalid iso: 0 (expected a whole number from 1 to 65535)"},
      {"save_lens_preset", lens("50.", ".95", "null"), nullptr, "aperture_max", ".95"},
      {"save_lens_preset", lens("50 mm", "1.4", R"("75mm")"), nullptr, "focal_min", "50 mm"},
      {"save_film_preset", film("400"), nullptr, "iso", "400"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    // Emptied for each case, so that an empty folder proves the refusal and a single loaded preset
    // is the one just saved.
    std::filesystem::remove_all(presets_dir());
    std::filesystem::create_directories(presets_dir());
    const std::string answer = run(c.command, c.args);
    const std::string load =
        c.command == "save_film_preset" ? "load_film_presets" : "load_lens_presets";
    if (c.answer != nullptr) {
      EXPECT_EQ(answer, c.answer);
      EXPECT_TRUE(names_in(presets_dir()).empty());
      continue;
    }
    EXPECT_TRUE(answer.starts_with("ok ")) << answer;
    const json::Value loaded = run_ok(load);
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_EQ(loaded[0][c.kept_field], c.kept);
  }
}

TEST_F(PresetCommandsTest, TheSaveAnswerHoldsTheTextsAsTheFileDoes) {
  struct Case {
    const char* kind;
    std::string preset;
  };
  // A line break inside a value is stored as a blank; the answer says so too. (Numbers hold
  // none: one with a line break is no number and refused.)
  const Case kCases[] = {
      {"film",
       R"({"id":"f","name":"Kodak\nPortra","manufacturer":"Ko\r\ndak","film_name":"Por\rtra",)"
       R"("film_stock_type":"Colour\nNegative","iso":"400","format":"35\nmm",)"
       R"("icon":"films/\n35mm.svg",)"},
      {"lens", R"({"id":"l","name":"Planar\n80","lens_name":"Pla\nnar","manufacturer":"Ze\niss",)"
               R"("model":"C\nF","focal_min":"80","focal_max":"90","focal_length_35mm":null,)"
               R"("aperture_max":"2.8","aperture_min":"22","lens_serial":"1\n2","icon":"a\nb",)"},
      {"camera", R"({"id":"c","name":"Hassel\nblad","manufacturer":"Has\r\nsel","model":"500\nC",)"
                 R"("serial":"1\n2","film_format":"medium\nformat",)"
                 R"("supported_frame_sizes":["6x\n6","6x\r4.5"],"interchangeable_backs":true,)"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.kind);
    const std::string kind = c.kind;
    json::Value saved =
        run_ok("save_" + kind + "_preset", R"({"preset":)" + c.preset +
                                               R"("created":"2001-01-01T00:00:00Z",)"
                                               R"("modified":"2001-01-01T00:00:00Z"}})");
    const json::Value loaded = run_ok("load_" + kind + "_presets");
    ASSERT_EQ(loaded.size(), 1u);
    // In compact JSON a line break within a text shows as a backslash and an n, so searching for
    // these two characters covers all fields at once.
    EXPECT_EQ(json::write_compact(saved).find("\\n"), std::string::npos) << saved.dump();
    // The stored stamps are to the second; the rest is what a load gives.
    json::Value expected = loaded[0];
    // The answer has the time with milliseconds and the file without, so the stamps are copied
    // over before the records are compared as whole texts.
    expected["created"] = saved["created"];
    expected["modified"] = saved["modified"];
    EXPECT_EQ(json::write_compact(saved), json::write_compact(expected));
    std::filesystem::remove_all(presets_dir());
    std::filesystem::create_directories(presets_dir());
  }
}

// An optional text saved empty, or as white space alone, has no line in its file, and every
// load gives it as null: the save answers null too, the same for each of the nine.
TEST_F(PresetCommandsTest, AnEmptyOptionalTextIsAnsweredNullAsEveryLoadGivesIt) {
  // Complete presets with nearly every optional field filled, so that a null in the answer can
  // come only from the one field a case empties.
  const std::map<std::string, json::Value> kPresets = {
      {"lens",
       {{"id", "l"},
        {"name", "Planar 80"},
        {"lens_name", "Planar"},
        {"manufacturer", "Zeiss"},
        {"model", "CF"},
        {"focal_min", "80"},
        {"focal_max", "90"},
        {"focal_length_35mm", nullptr},
        {"aperture_max", "2.8"},
        {"aperture_min", "22"},
        {"lens_serial", "12"},
        {"icon", "lenses/lens-prime.svg"}}},
      {"film",
       {{"id", "f"},
        {"name", "Portra 400"},
        {"manufacturer", "Kodak"},
        {"film_name", "Portra"},
        {"film_stock_type", "Colour Negative (C-41)"},
        {"iso", "400"},
        {"format", "35mm"},
        {"icon", "films/35mm.svg"}}},
      {"camera",
       {{"id", "c"},
        {"name", "Hasselblad 500C/M"},
        {"manufacturer", "Hasselblad"},
        {"model", "500C/M"},
        {"serial", ""},
        {"film_format", "medium_format"},
        {"supported_frame_sizes", {"6x6"}},
        {"interchangeable_backs", true}}},
  };
  struct Case {
    const char* kind;
    const char* field;
    bool number;  // white space is no number, and refused as one
  };
  // Seven text fields take three blank forms each and the two number fields only the empty one,
  // which makes 23 saves.
  const Case kCases[] = {
      {"lens", "manufacturer", false},    {"lens", "model", false},
      {"lens", "focal_max", true},        {"lens", "aperture_min", true},
      {"lens", "lens_serial", false},     {"lens", "icon", false},
      {"film", "film_stock_type", false}, {"film", "icon", false},
      {"camera", "film_format", false},
  };
  for (const Case& c : kCases) {
    for (const char* empty : {"", " ", "\t \n"}) {
      // A blank that is not empty would be refused in a number field and give an error in place of
      // a record.
      if (c.number && *empty != '\0') continue;
      SCOPED_TRACE(std::string(c.kind) + " " + c.field + " = \"" + empty + "\"");
      const std::string kind = c.kind;
      // A fresh copy for each pass, so the field emptied before is filled again.
      json::Value preset = kPresets.at(kind);
      preset[c.field] = empty;
      preset["created"] = "2001-01-01T00:00:00Z";
      preset["modified"] = "2001-01-01T00:00:00Z";
      const json::Value saved =
          run_ok("save_" + kind + "_preset", json::write_compact(json::Value{{"preset", preset}}));
      // The default stands in for a missing key, so the check passes only when the field is
      // present and null.
      EXPECT_TRUE(saved.value(c.field, json::Value("missing")).is_null()) << saved.dump();
      const json::Value loaded = run_ok("load_" + kind + "_presets");
      ASSERT_EQ(loaded.size(), 1u);
      EXPECT_TRUE(loaded[0].value(c.field, json::Value("missing")).is_null()) << loaded.dump();
      // The other fields are answered as they are loaded too.
      json::Value expected = loaded[0];
      expected["created"] = saved["created"];
      expected["modified"] = saved["modified"];
      EXPECT_EQ(json::write_compact(saved), json::write_compact(expected));
      // The next pass expects exactly one stored preset.
      std::filesystem::remove_all(presets_dir());
      std::filesystem::create_directories(presets_dir());
    }
  }
}

// Compares the whole answers, which fixes the order of the fields and the nulls as well as the
// values. The slash in the camera's name stays in the record but becomes an underscore in the file
// name, where it would otherwise point into a folder.
TEST_F(PresetCommandsTest, LensAndCameraSavesEchoTheirRecords) {
  const std::string lens = run(
      "save_lens_preset",
      R"({"preset":{"id":"lens_1","name":"Planar 80mm","lens_name":"Planar","manufacturer":"Zeiss",)"
      R"("model":null,"focal_min":"80","focal_max":null,"focal_length_35mm":"50",)"
      R"("aperture_max":"2.8","aperture_min":"22","lens_serial":null,"icon":null,)"
      R"("created":"2001-01-01T00:00:00Z","modified":"2001-01-01T00:00:00Z"}})");
  EXPECT_EQ(lens,
            R"(ok {"id":)" + quoted((presets_dir() / "lens_Planar_80mm.txt").string()) +
                R"(,"name":"Planar 80mm","lens_name":"Planar","manufacturer":"Zeiss",)"
                R"("model":null,"focal_min":"80","focal_max":null,"focal_length_35mm":"50",)"
                R"("aperture_max":"2.8","aperture_min":"22","lens_serial":null,"icon":null,)"
                R"("created":"2026-03-01T09:04:05.120Z","modified":"2026-03-01T09:04:05.120Z"})");
  const std::string camera =
      run("save_camera_preset",
          R"({"preset":{"id":"camera_1","name":"Hasselblad 500C/M","manufacturer":"Hasselblad",)"
          R"("model":"500C/M","serial":"","film_format":"medium_format",)"
          R"("supported_frame_sizes":["6x6"],"interchangeable_backs":true,)"
          R"("created":"2001-01-01T00:00:00Z","modified":"2001-01-01T00:00:00Z"}})");
  EXPECT_EQ(camera,
            R"(ok {"id":)" + quoted((presets_dir() / "camera_Hasselblad_500C_M.txt").string()) +
                R"(,"name":"Hasselblad 500C/M","manufacturer":"Hasselblad","model":"500C/M",)"
                R"("serial":"","film_format":"medium_format","supported_frame_sizes":["6x6"],)"
                R"("interchangeable_backs":true,"created":"2026-03-01T09:04:05.120Z",)"
                R"("modified":"2026-03-01T09:04:05.120Z"})");
  EXPECT_EQ(run_ok("load_lens_presets").size(), 1u);
  EXPECT_EQ(run_ok("load_camera_presets").size(), 1u);
}

TEST_F(PresetCommandsTest, ASaveThatCannotWriteAnswersTheSystemText) {
  // With a plain file in the folder's place no preset can be created below it, and the system's
  // text comes back without a prefix.
  std::filesystem::remove_all(presets_dir());
  write(presets_dir(), "a file where the folder belongs");
  EXPECT_EQ(run("save_film_preset", film_args("film_1", "Portra")),
            "error Not a directory (os error 20)");
}

// One delete call with the id it sends, the answer it must get and whether the file goes. The
// marks in the texts stand for folders known only while the test runs.
struct DeleteCase {
  const char* label;
  const char* command;
  const char* id;      // relative to the home; "@" marks the presets folder
  const char* answer;  // "@" again for the presets folder, "~" for the home
  bool removed;
};

// Three answers are kept apart. A preset of the right kind directly in the presets folder is
// removed. An id without a file behind it answers "ok null", even outside the folder, because
// there is nothing left to delete. An existing file that fails a check stays and gives an error.
// The path that climbs out and back leads to a stored film, yet is refused for the way it is
// written.
TEST_F(PresetCommandsTest, DeleteRemovesOnlyAStoredPresetFileOfItsKind) {
  const DeleteCase kCases[] = {
      {"stored film", "delete_film_preset", "@/film_portra.txt", "ok null", true},
      {"stored lens", "delete_lens_preset", "@/lens_planar.txt", "ok null", true},
      {"another kind's file", "delete_lens_preset", "@/film_portra.txt",
       "error Not a lens preset: @/film_portra.txt", false},
      {"a film as a camera", "delete_camera_preset", "@/film_portra.txt",
       "error Not a camera preset: @/film_portra.txt", false},
      {"a camera as a film", "delete_film_preset", "@/camera_f3.txt",
       "error Not a film preset: @/camera_f3.txt", false},
      {"a .txt without a kind prefix", "delete_camera_preset", "@/notes.txt",
       "error Not a camera preset: @/notes.txt", false},
      {"provisional id", "delete_film_preset", "film_1712345678", "ok null", false},
      // A file the delete keeps is never answered as deleted, by any of the three.
      {"outside the presets folder", "delete_film_preset", "elsewhere/film_portra.txt",
       "error Not in the presets folder: ~/elsewhere/film_portra.txt", false},
      {"outside, as a lens", "delete_lens_preset", "elsewhere/film_portra.txt",
       "error Not in the presets folder: ~/elsewhere/film_portra.txt", false},
      {"outside, as a camera", "delete_camera_preset", "elsewhere/film_portra.txt",
       "error Not in the presets folder: ~/elsewhere/film_portra.txt", false},
      {"outside and missing", "delete_film_preset", "elsewhere/film_gone.txt", "ok null", false},
      {"climbing out and back", "delete_film_preset", "@/../presets/film_portra.txt",
       "error Not in the presets folder: @/../presets/film_portra.txt", false},
      {"not .txt", "delete_film_preset", "@/film_portra.json",
       "error Not a film preset: @/film_portra.json", false},
      {"upper-case suffix", "delete_film_preset", "@/film_portra.TXT",
       "error Not a film preset: @/film_portra.TXT", false},
      {"missing", "delete_film_preset", "@/film_gone.txt", "ok null", false},
  };
  // Near misses of a stored film: other kinds, other suffixes and a file without a prefix. The two
  // names that differ only in the case of the suffix need a file system that tells them apart.
  const std::vector<std::string> kFiles = {"camera_f3.txt",   "film_portra.TXT", "film_portra.json",
                                           "film_portra.txt", "lens_planar.txt", "notes.txt"};
  // Replaces the first mark of each sort, which is enough because a text here holds at most one of
  // them.
  auto in_presets = [&](std::string text) {
    if (text.find('@') != std::string::npos)
      text.replace(text.find('@'), 1, presets_dir().string());
    if (text.find('~') != std::string::npos) text.replace(text.find('~'), 1, home().string());
    return text;
  };
  for (const DeleteCase& c : kCases) {
    SCOPED_TRACE(c.label);
    std::filesystem::remove_all(presets_dir());
    std::filesystem::remove_all(home() / "elsewhere");
    for (const std::string& name : kFiles) write(presets_dir() / name, "Preset Name: Portra\n");
    write(home() / "elsewhere" / "film_portra.txt", "Preset Name: Portra\n");
    std::string id = c.id;
    // For the provisional id this gives a path where nothing exists, so the checks below also hold
    // for that case.
    const std::filesystem::path path =
        id.starts_with("@") ? std::filesystem::path(in_presets(id)) : home() / id;
    // Only ids that stand for a path are made absolute; the provisional one must reach the command
    // as the bare word it is.
    if (id.starts_with("@") || id.find('/') != std::string::npos) id = path.string();
    const bool existed = std::filesystem::exists(path);
    EXPECT_EQ(run(c.command, R"({"id":)" + quoted(id) + "}"), in_presets(c.answer));
    // A file that was there may be gone only if the case says so, and a missing one must not
    // appear.
    EXPECT_EQ(std::filesystem::exists(path), existed && !c.removed);
    // Nothing else goes.
    EXPECT_TRUE(std::filesystem::exists(home() / "elsewhere" / "film_portra.txt"));
    // The count catches a delete that removes a neighbour in addition to its target or in place of
    // it.
    EXPECT_EQ(names_in(presets_dir()).size(), kFiles.size() - (c.removed ? 1 : 0));
  }
}

TEST_F(PresetCommandsTest, ADeleteThatFailsAnswersTheSystemText) {
  // The name passes every check for a film, so the failure comes from the removal itself. A folder
  // is not removed even though it is empty.
  std::filesystem::create_directories(presets_dir() / "film_folder.txt");
  EXPECT_EQ(run("delete_film_preset",
                R"({"id":)" + quoted((presets_dir() / "film_folder.txt").string()) + "}"),
            "error Is a directory (os error 21)");
  EXPECT_TRUE(std::filesystem::exists(presets_dir() / "film_folder.txt"));
}

TEST_F(PresetCommandsTest, TheConfigurationIsKeptByteForByte) {
  // Before the first save there is no file, and that is answered as an empty text and not as an
  // error.
  EXPECT_EQ(run("load_custom_config"), R"(ok "")");
  // These would change if the text were parsed and written again: broken JSON, characters beyond
  // ASCII with a Windows line end, a repeated key with odd spacing, and an empty text. The empty
  // one comes last and must replace the longer content before it.
  const char* kTexts[] = {
      "not JSON at all {",
      "{\"filmTypes\":[\"Ilford Delta \xe2\x80\x94 \xc3\xa9\xc3\xa8\"]}\r\n",
      "  {\"a\" : 1,   \"a\": 2}\n\n",
      "",
  };
  for (const char* text : kTexts) {
    ASSERT_EQ(run("save_custom_config", R"({"config":)" + quoted(text) + "}"), "ok null");
    EXPECT_EQ(read(app_data_dir() / "custom_config.json"), text);
    EXPECT_EQ(run("load_custom_config"), "ok " + quoted(text));
  }
  // Written through a temporary file that does not stay behind.
  EXPECT_EQ(names_in(app_data_dir()),
            (std::vector<std::string>{"custom_config.json", "custom_config.json.lock", "logs",
                                      "presets"}));
}

TEST_F(PresetCommandsTest, SavingTheConfigurationRecreatesAMissingAppDataDirectory) {
  std::filesystem::remove_all(app_data_dir());
  EXPECT_EQ(run("save_custom_config", R"({"config":"{}"})"), "ok null");
  EXPECT_EQ(read(app_data_dir() / "custom_config.json"), "{}");
}

TEST_F(PresetCommandsTest, ConfigurationFailuresAnswerTheirTexts) {
  // These bytes are not valid UTF-8, so the text could not be passed on in a JSON answer
  // unchanged.
  write(app_data_dir() / "custom_config.json", "\xff\xfe{}");
  EXPECT_EQ(run("load_custom_config"),
            "error Failed to read config file: stream did not contain valid UTF-8");

  std::filesystem::remove(app_data_dir() / "custom_config.json");
  // A folder under the file's name makes both the load and the save fail, each with its own prefix
  // before the system's text.
  std::filesystem::create_directories(app_data_dir() / "custom_config.json");
  EXPECT_EQ(run("load_custom_config"),
            "error Failed to read config file: Is a directory (os error 21)");
  EXPECT_EQ(run("save_custom_config", R"({"config":"{}"})"),
            "error Failed to write config file: Is a directory (os error 21)");
  // The failed save has left its lock file but no temporary file.
  EXPECT_EQ(names_in(app_data_dir()),
            (std::vector<std::string>{"custom_config.json", "custom_config.json.lock", "logs",
                                      "presets"}));

  // Puts a file where a parent folder must be, so the save already fails at creating the directory
  // and does not get as far as writing.
  std::filesystem::remove_all(backend_.home.data());
  write(backend_.home.data(), "a file where the data folder belongs");
  EXPECT_EQ(run("save_custom_config", R"({"config":"{}"})"),
            "error Failed to create config directory: File exists (os error 17)");
}

TEST_F(PresetCommandsTest, AFailedConfigurationWriteLeavesTheOldFileWhole) {
  ASSERT_EQ(run("save_custom_config", R"({"config":"{\"old\":true}"})"), "ok null");
  // Four times the limit set below, so the write is cut off partway.
  const std::string big(4096, 'x');
  std::string answer;
  {
    testing::FileSizeLimit limit(1024);  // a full disk, as far as this process can tell
    answer = run("save_custom_config", R"({"config":")" + big + R"("})");
  }
  EXPECT_EQ(answer, "error Failed to write config file: File too large (os error 27)");
  // Had the save written into the file directly, the old text would be gone or cut short by now.
  EXPECT_EQ(read(app_data_dir() / "custom_config.json"), "{\"old\":true}");
  EXPECT_EQ(names_in(app_data_dir()),
            (std::vector<std::string>{"custom_config.json", "custom_config.json.lock", "logs",
                                      "presets"}));
}

TEST_F(PresetCommandsTest, EveryCommandAnswersThePoisonedLock) {
  poison_store();
  // The arguments are complete and their numbers valid, so the lock is what is left to fail. A
  // delete of "x" would otherwise answer "ok null", as an id without a file does.
  const std::pair<const char*, std::string> kCalls[] = {
      {"load_film_presets", "{}"},
      {"load_lens_presets", "{}"},
      {"load_camera_presets", "{}"},
      {"save_film_preset", film_args("film_1", "Portra")},
      {"save_lens_preset",
       R"({"preset":{"id":"l","name":"n","lens_name":"n","focal_min":"50","aperture_max":"2",)"
       R"("created":"2001-01-01T00:00:00Z","modified":"2001-01-01T00:00:00Z"}})"},
      {"save_camera_preset",
       R"({"preset":{"id":"c","name":"n","manufacturer":"m","model":"x","serial":"",)"
       R"("created":"2001-01-01T00:00:00Z","modified":"2001-01-01T00:00:00Z"}})"},
      {"delete_film_preset", R"({"id":"x"})"},
      {"delete_lens_preset", R"({"id":"x"})"},
      {"delete_camera_preset", R"({"id":"x"})"},
      {"load_custom_config", "{}"},
      {"save_custom_config", R"({"config":"{}"})"},
      {"export_all_presets", R"({"path":)" + quoted((home() / "out.txt").string()) + "}"},
      {"get_usage_store", "{}"},
      {"set_preset_pinned", R"({"kind":"film","key":"k","pinned":true})"},
      {"record_preset_usage", R"({"record":{"camera_key":"c"}})"},
      {"clear_preset_usage", "{}"},
  };
  for (const auto& [name, args] : kCalls) EXPECT_EQ(run(name, args), kPoisoned) << name;
  // No configuration, usage or lock file has appeared, so the writing commands met the poisoned
  // lock before they touched the disk.
  EXPECT_EQ(names_in(app_data_dir()), (std::vector<std::string>{"logs", "presets"}));
  EXPECT_FALSE(std::filesystem::exists(home() / "out.txt"));
}

}  // namespace
}  // namespace gl::presets
