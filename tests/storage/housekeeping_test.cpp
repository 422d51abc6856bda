// The start-up tidying pass: each kind of change with its exact note, and a quiet second run.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "commands/presets/plain_text_backup.h"
#include "core/text/time.h"
#include "models/film.h"
#include "storage/storage.h"
#include "storage/store_sandbox.h"

namespace gl::storage {
namespace {

namespace stdfs = std::filesystem;
using Notes = std::vector<std::string>;

// Tests lay out files by hand, call run() and compare both the notes and the bytes left on disk.
// store() makes a new Storage for each call, so a second run() starts from the folder alone, as a
// second start of the program would.
class Housekeeping : public testing::StoreSandbox {
 protected:
  // The sandbox comes first, since presets() is built from its data_home(). The folder is made
  // here because the tests write into it directly.
  void SetUp() override {
    StoreSandbox::SetUp();
    stdfs::create_directories(presets());
  }
  stdfs::path app_dir() const { return data_home() / "GrainLedger"; }
  stdfs::path presets() const { return app_dir() / "presets"; }
  Storage store() const { return Storage(app_dir()); }

  // A failed pass is recorded by EXPECT_TRUE and then gives an empty list. ASSERT_TRUE cannot be
  // used in a function that returns a value, and reading the notes of a failed result has to be
  // avoided.
  Notes run() {
    auto notes = store().migrate_presets();
    EXPECT_TRUE(notes.ok()) << notes.error();
    return notes.ok() ? *notes : Notes{};
  }
};

// Begins with the Created line on purpose: a derived icon goes in just before it, so the expected
// text is the head, the icon and then this tail.
const char* const kTail = "Created: 2024-05-01 14:03:27\nModified: 2024-05-01 14:03:27\n";

TEST_F(Housekeeping, LensIconsFromTheFocalLength) {
  struct Case {
    const char* focal_line;
    const char* icon;
  };
  // The upper limits are inclusive: 20 is still ultrawide while 20.5 is wide, and 300 is large
  // while 301 is a super telephoto. Text that is no number falls back to the prime icon; 0x20 does
  // too, though as hexadecimal 32 it would be wide. 1e999 is too large for a double and ranks as
  // infinity. With both lines present the Min line wins even when it comes second: 28 gives wide
  // where 200 would give large.
  const Case cases[] = {
      {"Focal Length Min: 50", "lenses/lens-prime.svg"},
      {"Focal Length Min: 20", "lenses/lens-ultrawide.svg"},
      {"Focal Length Min: 20.5", "lenses/lens-wide.svg"},
      {"Focal Length Min: 35", "lenses/lens-wide.svg"},
      {"Focal Length Min: 70", "lenses/lens-prime.svg"},
      {"Focal Length Min: 135", "lenses/lens-small.svg"},
      {"Focal Length Min: 300", "lenses/lens-large.svg"},
      {"Focal Length Min: 301", "lenses/super-telephoto.svg"},
      {"Focal Length Min: 50mm", "lenses/lens-prime.svg"},
      {"Focal Length Min: 50 mm", "lenses/lens-prime.svg"},
      {"Focal Length Min: wide", "lenses/lens-prime.svg"},
      {"Focal Length Min: -5", "lenses/lens-ultrawide.svg"},
      {"Focal Length Min: +1e2", "lenses/lens-small.svg"},
      {"Focal Length Min: .5", "lenses/lens-ultrawide.svg"},
      {"Focal Length Min: 1e999", "lenses/super-telephoto.svg"},
      {"Focal Length Min: INF", "lenses/super-telephoto.svg"},
      {"Focal Length Min: -Infinity", "lenses/lens-ultrawide.svg"},
      {"Focal Length Min: NaN", "lenses/super-telephoto.svg"},
      {"Focal Length Min: 0x20", "lenses/lens-prime.svg"},
      {"Focal Length: 200", "lenses/lens-large.svg"},
      {"Focal Length: 200\nFocal Length Min: 28", "lenses/lens-wide.svg"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.focal_line);
    const std::string head = std::string("Preset Name: L\n") + c.focal_line + "\n";
    // The same file is written anew for each row, without an Icon line, so the icon of the row
    // before cannot carry over.
    write(presets() / "lens_L.txt", head + kTail);
    EXPECT_EQ(run(), Notes{"rewrote icon in lens_L.txt"});
    EXPECT_EQ(read(presets() / "lens_L.txt"), head + "Icon: " + c.icon + "\n" + kTail);
    // The icon written by the first run is a current path, so nothing is left to change.
    EXPECT_EQ(run(), Notes{});
  }
}

TEST_F(Housekeeping, IconLinesTakeTheCurrentPaths) {
  struct Case {
    const char* file;
    const char* value;
    const char* rewritten;  // null: left as it is
  };
  // The file's prefix picks the folder, films/ or lenses/, and only the last part of the old path
  // is kept. A suffix such as -hSa_JEh4 or -ABC_123 is dropped under /assets/, but stays under
  // icons/. The five characters of -ABC12 stay too, as does DScHDyv-, which ends in a hyphen
  // itself. A path already under films/ or lenses/ is left alone, even when it is the other kind's
  // folder.
  const Case cases[] = {
      {"film_F.txt", "/assets/film-hSa_JEh4.svg", "films/film.svg"},
      {"lens_L.txt", "icons/lens-wide-hSa_JEh4.svg", "lenses/lens-wide-hSa_JEh4.svg"},
      {"lens_L.txt", "/assets/lens-wide-ABC12.svg", "lenses/lens-wide-ABC12.svg"},
      {"lens_L.txt", "/assets/super-telephoto-DScHDyv-.svg", "lenses/super-telephoto-DScHDyv-.svg"},
      {"lens_L.txt", "/assets/lens-wide-ABC_123.svg", "lenses/lens-wide.svg"},
      {"lens_L.txt", "/assets/lens-wide-ABC-12.x.svg", "lenses/lens-wide-ABC-12.x.svg"},
      {"film_F.txt", "35mm.svg", "films/35mm.svg"},
      {"film_F.txt", "/assets/x/y/film.png", "films/film.png"},
      {"lens_L.txt", "lenses/lens-wide.svg", nullptr},
      {"film_F.txt", "films/35mm.svg", nullptr},
      {"film_F.txt", "lenses/odd.svg", nullptr},
      {"lens_L.txt", "icons.d/lens", nullptr},
      {"lens_L.txt", "", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " " + c.value);
    // The focal length is there in every row, so the row with the empty value shows that a bare
    // Icon line still counts as present: no icon is derived from the 50.
    const std::string before =
        std::string("Preset Name: X\nFocal Length Min: 50\nIcon: ") + c.value + "\n" + kTail;
    write(presets() / c.file, before);
    if (c.rewritten) {
      EXPECT_EQ(run(), Notes{std::string("rewrote icon in ") + c.file});
      EXPECT_EQ(
          read(presets() / c.file),
          std::string("Preset Name: X\nFocal Length Min: 50\nIcon: ") + c.rewritten + "\n" + kTail);
    } else {
      EXPECT_EQ(run(), Notes{});
      EXPECT_EQ(read(presets() / c.file), before);
    }
    // Rewritten paths must themselves be ones the pass leaves alone, or the files would change at
    // each start.
    EXPECT_EQ(run(), Notes{});
    // The rows switch between a film and a lens file; removing it keeps the next row's notes about
    // one file only.
    stdfs::remove(presets() / c.file);
  }
}

TEST_F(Housekeeping, FilesThatStayAsTheyAre) {
  // Each file misses one condition: no focal length, a film rather than a lens, a byte that is not
  // valid UTF-8, a camera, another extension, a capital in the prefix. The first one also keeps
  // its carriage returns, since line ends change only when a file is rewritten for another reason.
  const std::string cases[][2] = {
      {"lens_NoFocal.txt", "Preset Name: L\r\nLens Name: x\r\n"},
      {"film_NoIcon.txt", "Preset Name: F\nFocal Length Min: 50\n"},
      {"lens_BadText.txt", "Focal Length Min: 50\nName: \xff\n"},
      {"camera_C.txt", "Icon: /assets/cam-hSa_JEh4.svg\n"},
      {"lens_notes.md", "Focal Length Min: 50\n"},
      {"Lens_Upper.txt", "Focal Length Min: 50\n"},
  };
  for (const auto& c : cases) write(presets() / c[0], c[1]);
  EXPECT_EQ(run(), Notes{});
  for (const auto& c : cases) EXPECT_EQ(read(presets() / c[0]), c[1]) << c[0];
}

TEST_F(Housekeeping, RewrittenFilesUseLineFeedsAndInsertAtTheEndWithoutCreated) {
  // The last line has no line end. It gets one before the icon is added, or the icon would run on
  // from the note.
  write(presets() / "lens_A.txt", "Preset Name: A\r\nFocal Length Min: 85\r\nNote: x");
  // The space before Created is deliberate: the line does not begin with the word, so the icon
  // goes to the end of the file.
  write(presets() / "lens_B.txt", "Preset Name: B\r\nFocal Length: 24\r\n Created: 2024-05-01\r\n");
  EXPECT_EQ(run().size(), 2u);
  EXPECT_EQ(read(presets() / "lens_A.txt"),
            "Preset Name: A\nFocal Length Min: 85\nNote: x\nIcon: lenses/lens-small.svg\n");
  // Only a line that begins with "Created:" takes the icon before it.
  EXPECT_EQ(read(presets() / "lens_B.txt"),
            "Preset Name: B\nFocal Length: 24\n Created: 2024-05-01\nIcon: lenses/lens-wide.svg\n");
  EXPECT_EQ(run(), Notes{});
}

TEST_F(Housekeeping, OldNamesAndLegacyFiles) {
  write(presets() / "cameras.json", "[]");
  // The legacy configuration lies in a GrainLedger folder directly under home(), while app_dir()
  // is under data_home().
  write(home() / "GrainLedger" / "custom_config.json", "{\"legacy\":true}");
  write(presets() / "camera_Nikon F3.txt", "Preset Name: Nikon F3\n");
  write(presets() / "lens_Old Lens.txt", "Icon: /assets/lens-prime-AbCdEf12.svg\n");
  const Notes notes = run();
  // One removal, one configuration, two renames and one rewritten icon make five.
  ASSERT_EQ(notes.size(), 5u);
  EXPECT_EQ(notes[0], "removed presets/cameras.json");
  EXPECT_EQ(notes[1], "moved custom_config.json next to the presets");
  // The two preset files come in listing order; each file's own notes keep theirs.
  const Notes rest(notes.begin() + 2, notes.end());
  // Gives the position of a note in rest, or 3, its size, when the note is missing. Comparing with
  // 3 therefore tests that the note is there.
  const auto at = [&](const std::string& note) {
    return std::find(rest.begin(), rest.end(), note) - rest.begin();
  };
  EXPECT_LT(at("renamed camera_Nikon F3.txt -> camera_Nikon_F3.txt"), 3);
  // A missing rename would give 3 and fail here, but a missing rewrite would give 3 and pass,
  // which is why the next check is needed. The rewrite comes second and so names the file by its
  // new name.
  EXPECT_LT(at("renamed lens_Old Lens.txt -> lens_Old_Lens.txt"),
            at("rewrote icon in lens_Old_Lens.txt"));
  EXPECT_LT(at("rewrote icon in lens_Old_Lens.txt"), 3);
  EXPECT_EQ(names_in(presets()),
            (std::vector<std::string>{"camera_Nikon_F3.txt", "lens_Old_Lens.txt"}));
  EXPECT_EQ(read(presets() / "lens_Old_Lens.txt"), "Icon: lenses/lens-prime.svg\n");
  EXPECT_EQ(read(app_dir() / "custom_config.json"), "{\"legacy\":true}");
  // The legacy file is copied and stays where it was. The run after this is quiet because
  // app_dir() now has a configuration of its own.
  EXPECT_EQ(read(home() / "GrainLedger" / "custom_config.json"), "{\"legacy\":true}");
  EXPECT_EQ(run(), Notes{});
}

TEST_F(Housekeeping, TakenNamesAndPresentConfigurationsAreLeftAlone) {
  write(home() / "GrainLedger" / "custom_config.json", "legacy");
  write(app_dir() / "custom_config.json", "current");
  // Its underscored name is already taken by the file below. Renaming would replace that file's
  // contents, so both stay and no note is written.
  write(presets() / "camera_Nikon F3.txt", "old");
  write(presets() / "camera_Nikon_F3.txt", "new");
  EXPECT_EQ(run(), Notes{});
  EXPECT_EQ(read(app_dir() / "custom_config.json"), "current");
  EXPECT_EQ(read(home() / "GrainLedger" / "custom_config.json"), "legacy");
  EXPECT_EQ(names_in(presets()),
            (std::vector<std::string>{"camera_Nikon F3.txt", "camera_Nikon_F3.txt"}));
}

TEST_F(Housekeeping, ANameKeptForATakenNameIsStillRewritten) {
  write(presets() / "film_Old One.txt", "Icon: /assets/film-hSa_JEh4.svg\n");
  write(presets() / "film_Old_One.txt", "Icon: films/film.svg\n");
  // Skipping the rename does not skip the icon step, and the note gives the name the file still
  // has.
  EXPECT_EQ(run(), Notes{"rewrote icon in film_Old One.txt"});
  EXPECT_EQ(read(presets() / "film_Old One.txt"), "Icon: films/film.svg\n");
}

TEST_F(Housekeeping, AFailedChangeEndsThePass) {
  // A folder that is not empty, under the name the pass removes as a file, makes that first step
  // fail.
  stdfs::create_directories(presets() / "cameras.json" / "inside");
  write(presets() / "lens_L.txt", "Focal Length Min: 50\n");
  // Called directly, since run() would count the expected error as a test failure.
  auto notes = store().migrate_presets();
  ASSERT_FALSE(notes.ok());
  EXPECT_EQ(notes.error(), "Is a directory (os error 21)");
  // This lens would have been given an icon. Unchanged, it shows that the pass stopped at the
  // removal and did not go on to the preset files.
  EXPECT_EQ(read(presets() / "lens_L.txt"), "Focal Length Min: 50\n");
}

TEST_F(Housekeeping, WithoutAPresetsFolderOnlyTheLegacySteps) {
  // Only the presets folder goes, and app_dir() itself remains for the configuration to be copied
  // into.
  stdfs::remove_all(presets());
  write(home() / "GrainLedger" / "custom_config.json", "x");
  EXPECT_EQ(run(), Notes{"moved custom_config.json next to the presets"});
}

TEST_F(Housekeeping, TemporariesOfWritesThatWereCutShortAreRemoved) {
  // A process id that is surely not running: past the kernel's largest.
  const std::string gone = "9999999";
  // The parent is a process other than this one that is running during the test, so its id stands
  // for another program in the middle of a write.
  const std::string alive = std::to_string(::getppid());
  struct Case {
    std::string name;
    bool in_presets;
    bool stays;
  };
  // A temporary has a leading dot, the target's name, a process id with up to two further numbers,
  // and .tmp at the end. Without the dot or the process id a file is kept, as is one ending in
  // .part. Both the presets folder and the one above it are tidied.
  const Case cases[] = {
      {".film_Portra.txt." + gone + ".tmp", true, false},
      {".film_Portra.txt." + gone + "-12.tmp", true, false},
      {".lens_x.txt." + gone + "-17-3.tmp", true, false},
      {".custom_config.json." + gone + "-17-3.tmp", false, false},
      {".film_Portra.txt." + alive + "-1-2.tmp", true, true},  // a running program's write
      {"film_Portra.txt", true, true},
      {".film_Portra.txt.tmp", true, true},
      {"notes." + gone + ".tmp", true, true},
      {".archive.glbackup." + gone + ".part", false, true},
  };
  for (const Case& c : cases) {
    testing::write_file((c.in_presets ? presets() : app_dir()) / c.name, "x");
  }
  // Only files: a folder of the same form stays.
  stdfs::create_directories(presets() / (".folder." + gone + ".tmp"));
  // Removing temporaries changes nothing the user stored and leaves no note, although four files
  // go here.
  EXPECT_EQ(run(), Notes{});
  for (const Case& c : cases) {
    EXPECT_EQ(stdfs::exists((c.in_presets ? presets() : app_dir()) / c.name), c.stays) << c.name;
  }
  EXPECT_TRUE(stdfs::is_directory(presets() / (".folder." + gone + ".tmp")));
}

TEST_F(Housekeeping, AnImportKilledMidWayLeavesNoTemporaryAfterTheNextStart) {
  // An import large enough to be caught writing: the killed process leaves its temporaries.
  std::vector<models::FilmPreset> films;
  for (int i = 0; i < 20000; ++i) {
    films.push_back(models::FilmPreset::create("Kodak", "Portra " + std::to_string(i), std::nullopt,
                                               "400", "135"));
  }
  const stdfs::path list = root() / "presets.txt";
  testing::write_file(list, presets::plain_text_backup({}, films, {}, time::now()));
  // The path goes into the JSON without escaping, so the sandbox path must hold no quote or
  // backslash.
  const std::string args = R"({"path":")" + list.string() + R"("})";
  const std::string cli = std::string(GL_BINARY_DIR) + "/grainledger-cli";
  // The child inherits this process's environment and working directory. Only the list's path is
  // passed to it, yet it has to write into the presets() folder watched below.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // execl returns only when it fails. The child then leaves by _exit, so it does not run on into
  // the rest of the test as a second copy; the parent sees a normal exit and fails the WIFSIGNALED
  // check.
  if (child == 0) {
    ::execl(cli.c_str(), cli.c_str(), "invoke", "import_presets", args.c_str(), nullptr);
    ::_exit(127);
  }
  auto temporaries = [&] {
    std::size_t count = 0;
    // Files may be renamed or vanish while this runs. Only the names from the listing are read, so
    // an entry that is already gone does no harm.
    for (const auto& entry : stdfs::directory_iterator(presets())) {
      if (entry.path().filename().string().ends_with(".tmp")) ++count;
    }
    return count;
  };
  // Killed as soon as it has temporaries on disk (or once it has ended, which fails below).
  int status = 0;
  // Polls about once a millisecond, for some 20 seconds at most.
  for (int waited = 0; waited < 20000 && temporaries() == 0; ++waited) {
    // An import that has ended is collected here. The later waitpid then finds no child, and
    // status keeps the normal exit stored by this call.
    if (::waitpid(child, &status, WNOHANG) == child) break;
    ::usleep(1000);
  }
  ::kill(child, SIGKILL);
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status)) << "the import ended before it could be killed";
  // Counted again after the kill: the temporary seen by the loop may have been renamed into place
  // in the meantime, and then there would be nothing to tidy.
  ASSERT_GT(temporaries(), 0u);

  // The child has been waited for by now, so its process id is free and its temporaries count as
  // abandoned. An ended child that nobody had waited for would still hold its id.
  run();
  EXPECT_EQ(temporaries(), 0u);
  // Whatever the import had renamed into place is whole.
  for (const models::FilmPreset& film : store().load<models::FilmPreset>()) {
    // A file cut short would lack this line. The loop may also see no film, when the kill came
    // before the first rename.
    EXPECT_EQ(film.manufacturer, "Kodak") << film.id;
  }
}

}  // namespace
}  // namespace gl::storage
