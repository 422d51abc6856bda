// Saving and loading preset files: which file a save writes, what it removes, and what a
// folder of files loads as.
#include <gtest/gtest.h>

#include <algorithm>

#include "models/uuid.h"
#include "storage/storage.h"
#include "storage/store_sandbox.h"
#include "support/expect.h"

namespace gl::storage {
namespace {

using namespace std::chrono;
using namespace std::chrono_literals;
using models::CameraPreset;
using models::FilmPreset;
using models::LensPreset;
namespace stdfs = std::filesystem;

// The point in time is in UTC, while preset files hold local time. The texts expected below show
// the same 14:03:27, so they hold only in a zone without an offset; the daylight saving test sets
// its own zone.
const time::Timestamp kCreated = time::Timestamp(sys_days(2024y / 5 / 1) + 14h + 3min + 27s);

// Saved presets are identified by the path of their file. save() returns that path, and a test
// passes it back as the id to save the same preset again; any other id makes a new preset.
class PresetFiles : public testing::StoreSandbox {
 protected:
  // Made here because many tests write files into the folder before any save.
  void SetUp() override {
    StoreSandbox::SetUp();
    stdfs::create_directories(app_dir() / "presets");
  }
  stdfs::path app_dir() const { return data_home() / "GrainLedger"; }
  Storage store() const { return Storage(app_dir()); }
  stdfs::path presets() const { return app_dir() / "presets"; }
  std::string in_presets(const std::string& name) const { return (presets() / name).string(); }
  std::vector<std::string> preset_names() const { return names_in(presets()); }

  // The default id is a new UUID, which names no file, so the film is saved as a new preset. With
  // the path from an earlier save it stands for that stored one.
  static FilmPreset film(const std::string& name,
                         const std::string& id = models::random_uuid_v4()) {
    FilmPreset film;
    film.id = id;
    film.name = name;
    film.manufacturer = "Kodak";
    film.film_name = "Portra";
    film.iso = "400";
    film.format = "35mm";
    film.created = kCreated;
    // The quarter second is there to be lost: files keep whole seconds.
    film.modified = kCreated + 1h + 250ms;
    return film;
  }
};

TEST_F(PresetFiles, NewPresetsTakeTheSlugAndThenNumbers) {
  Storage s = store();
  EXPECT_EQ(*s.save(film("Kodak Portra 400")), in_presets("film_Kodak_Portra_400.txt"));
  EXPECT_EQ(*s.save(film("Kodak Portra 400")), in_presets("film_Kodak_Portra_400_2.txt"));
  // The slash becomes an underscore just as the space does. Two different names thus share a slug,
  // and the second one has to take the next number.
  EXPECT_EQ(*s.save(film("Kodak/Portra 400")), in_presets("film_Kodak_Portra_400_3.txt"));
  EXPECT_EQ(*s.save(film("")), in_presets("film_unnamed.txt"));
  // The numbered file still holds the name as it was typed; the number is only in the file name.
  // Fields that were not set have no line.
  EXPECT_EQ(read(presets() / "film_Kodak_Portra_400_2.txt"),
            "Preset Name: Kodak Portra 400\nManufacturer: Kodak\nFilm Name: Portra\n"
            "Format: 35mm\nISO: 400\nCreated: 2024-05-01 14:03:27\n"
            "Modified: 2024-05-01 15:03:27\n");
  // Only the preset files themselves: no temporary file is left behind.
  EXPECT_EQ(preset_names(),
            (std::vector<std::string>{"film_Kodak_Portra_400.txt", "film_Kodak_Portra_400_2.txt",
                                      "film_Kodak_Portra_400_3.txt", "film_unnamed.txt"}));
}

TEST_F(PresetFiles, StoredPresetsRewriteInPlaceOrMove) {
  Storage s = store();
  const std::string path = *s.save(film("Portra"));
  // Same name and the returned path as id: film_Portra.txt is already the file for this slug, so
  // it is rewritten, not numbered.
  FilmPreset stored = film("Portra", path);
  stored.iso = "800";
  EXPECT_EQ(*s.save(stored), path);
  EXPECT_NE(read(path).find("ISO: 800\n"), std::string::npos);
  stored.name = "Portra 800";
  // The new name gives another slug. The preset is written there and its old file is removed, so
  // one file remains.
  const std::string moved = *s.save(stored);
  EXPECT_EQ(moved, in_presets("film_Portra_800.txt"));
  EXPECT_EQ(preset_names(), std::vector<std::string>{"film_Portra_800.txt"});
}

TEST_F(PresetFiles, NumberedFilesMoveToTheFirstFreeName) {
  Storage s = store();
  ASSERT_TRUE(s.save(film("X")).ok());
  std::string path = *s.save(film("X"));
  ASSERT_EQ(path, in_presets("film_X_2.txt"));
  // While film_X.txt belongs to another preset, each save moves on to the next free name.
  path = *s.save(film("X", path));
  EXPECT_EQ(path, in_presets("film_X_3.txt"));
  path = *s.save(film("X", path));
  EXPECT_EQ(path, in_presets("film_X_2.txt"));
  EXPECT_EQ(preset_names(), (std::vector<std::string>{"film_X.txt", "film_X_2.txt"}));
  stdfs::remove(presets() / "film_X.txt");
  // With the plain name free, the search ends at once and the number is dropped.
  path = *s.save(film("X", path));
  EXPECT_EQ(path, in_presets("film_X.txt"));
  EXPECT_EQ(preset_names(), std::vector<std::string>{"film_X.txt"});
}

TEST_F(PresetFiles, IdsThatNameNoStoredFileOfTheKindAreNewPresets) {
  const stdfs::path elsewhere = root() / "elsewhere" / "film_A.txt";
  // These files are bait. Were one of them taken for the stored preset, the save would remove or
  // overwrite it, which the reads at the end would show.
  write(elsewhere, "outside");
  write(presets() / "lens_A.txt", "Preset Name: A\n");
  write(presets() / "film_A.dat", "not a preset");
  stdfs::create_directories(presets() / "sub");
  write(presets() / "sub" / "film_A.txt", "nested");
  write(app_dir() / "presets_old" / "film_A.txt", "look-alike folder");
  struct Case {
    std::string id;
  };
  // In order: a folder elsewhere, a file that does not exist, another kind, another extension, a
  // subfolder, a way round through "..", a folder whose name merely starts with "presets", a bare
  // file name and an empty id.
  const Case cases[] = {
      {elsewhere.string()},
      {in_presets("film_Deleted.txt")},
      {in_presets("lens_A.txt")},
      {in_presets("film_A.dat")},
      {(presets() / "sub" / "film_A.txt").string()},
      {(presets() / ".." / "presets" / "lens_A.txt").string()},
      {(app_dir() / "presets_old" / "film_A.txt").string()},
      {"film_A.txt"},
      {""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    Storage s = store();
    auto saved = s.save(film("A", c.id));
    ASSERT_TRUE(saved.ok()) << saved.error();
    EXPECT_EQ(*saved, in_presets("film_A.txt"));
    // Frees film_A.txt for the next row, which would otherwise be given film_A_2.txt.
    stdfs::remove(*saved);
  }
  EXPECT_EQ(read(elsewhere), "outside");
  EXPECT_EQ(read(presets() / "sub" / "film_A.txt"), "nested");
  EXPECT_EQ(read(presets() / "lens_A.txt"), "Preset Name: A\n");
  EXPECT_EQ(read(presets() / "film_A.dat"), "not a preset");
  EXPECT_EQ(read(app_dir() / "presets_old" / "film_A.txt"), "look-alike folder");
}

TEST_F(PresetFiles, StoredFileTestComparesComponents) {
  Storage s = store();
  write(presets() / "film_A.txt", "");
  struct Case {
    std::string id;
    bool stored;
  };
  // A doubled slash or a "." makes no difference. A ".." is not resolved, so that path is refused
  // although it leads to the same file. The extension must match in case, and the file must exist.
  const Case cases[] = {
      {in_presets("film_A.txt"), true},
      {presets().string() + "//film_A.txt", true},
      {presets().string() + "/./film_A.txt", true},
      {presets().string() + "/../presets/film_A.txt", false},
      {presets().string() + "/film_A.TXT", false},
      {in_presets("film_B.txt"), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(s.stored_preset_file(PresetKind::kFilm, c.id).has_value(), c.stored) << c.id;
  }
  // The path is right, but a film file is never a stored lens.
  EXPECT_FALSE(s.stored_preset_file(PresetKind::kLens, in_presets("film_A.txt")).has_value());
}

TEST_F(PresetFiles, AFailedWriteRemovesNothing) {
  Storage s = store();
  const std::string old_path = *s.save(film("Old"));
  // A folder where the file must go: the save cannot replace it.
  stdfs::create_directories(presets() / "film_Busy.txt");
  // The id names the folder itself, so the save aims at exactly that name and does not step aside
  // to film_Busy_2.txt.
  auto stuck = s.save(film("Busy", in_presets("film_Busy.txt")));
  ASSERT_FALSE(stuck.ok());
  EXPECT_EQ(stuck.error(), "Is a directory (os error 21)");
  // The whole listing is compared, so a temporary file left by the failed save would show up here.
  EXPECT_EQ(preset_names(), (std::vector<std::string>{"film_Busy.txt", "film_Old.txt"}));
  EXPECT_TRUE(stdfs::exists(old_path));

  // The list stops at the film that fails. One, before it, stays saved; Three, after it, is not
  // written.
  auto listed = s.save_all<models::FilmPreset>(
      {film("One"), film("Busy", in_presets("film_Busy.txt")), film("Three")});
  ASSERT_FALSE(listed.ok());
  EXPECT_EQ(listed.error(), "Is a directory (os error 21)");
  EXPECT_EQ(preset_names(),
            (std::vector<std::string>{"film_Busy.txt", "film_Old.txt", "film_One.txt"}));
}

TEST_F(PresetFiles, ListSavesKeepOtherFiles) {
  Storage s = store();
  write(presets() / "film_Other.txt", "Preset Name: Other\n");
  // Saving a list adds to the folder. It does not make the list the full set of films, so
  // film_Other.txt survives.
  ASSERT_TRUE(s.save_all<models::FilmPreset>({film("A"), film("B")}).ok());
  LensPreset lens;
  lens.id = "x";
  lens.name = "L";
  ASSERT_TRUE(s.save_all<models::LensPreset>({lens}).ok());
  CameraPreset camera;
  camera.id = "y";
  camera.name = "C";
  // The id "y" names no file, so the same camera twice is two new presets and the second gets a
  // number.
  ASSERT_TRUE(s.save_all<models::CameraPreset>({camera, camera}).ok());
  EXPECT_EQ(preset_names(),
            (std::vector<std::string>{"camera_C.txt", "camera_C_2.txt", "film_A.txt", "film_B.txt",
                                      "film_Other.txt", "lens_L.txt"}));
}

// A list is flushed to the disk once, but each preset still picks the file it would have
// picked had those before it been saved one by one.
TEST_F(PresetFiles, ListSavesChooseFilesAsSavesInOrder) {
  Storage s = store();
  // film("X") has ISO 400. The new X below gets 3200, so the text of film_X.txt tells which of the
  // two it holds.
  const std::string x_path = *s.save(film("X"));
  ASSERT_TRUE(s.save(film("Y")).ok());
  FilmPreset renamed = film("Z", x_path);  // moves film_X.txt to film_Z.txt, freeing its name
  FilmPreset new_x = film("X");
  new_x.iso = "3200";
  // The move to film_Z.txt comes first and frees film_X.txt for the second film. film_Y.txt is
  // taken, so the last two become film_Y_2.txt and film_Y_3.txt.
  ASSERT_TRUE(s.save_all<models::FilmPreset>({renamed, new_x, film("Y"), film("Y")}).ok());
  EXPECT_EQ(preset_names(), (std::vector<std::string>{"film_X.txt", "film_Y.txt", "film_Y_2.txt",
                                                      "film_Y_3.txt", "film_Z.txt"}));
  EXPECT_NE(read(presets() / "film_X.txt").find("ISO: 3200\n"), std::string::npos);

  // The same preset twice in one list: the later one is what stays, in place.
  FilmPreset first = film("Y", in_presets("film_Y.txt"));
  // A copy keeps the id, so both entries stand for film_Y.txt, unlike two new films with the same
  // name.
  FilmPreset second = first;
  first.iso = "100";
  second.iso = "200";
  ASSERT_TRUE(s.save_all<models::FilmPreset>({first, second}).ok());
  EXPECT_NE(read(presets() / "film_Y.txt").find("ISO: 200\n"), std::string::npos);
  // Still the five files from before: neither entry was given a number.
  EXPECT_EQ(preset_names().size(), 5u);
}

// A file given up by a move in the middle of a list frees its counter for the presets after it.
TEST_F(PresetFiles, ListSavesReuseANumberFreedOnTheWay) {
  Storage s = store();
  // Fills film_Y.txt, film_Y_2.txt and film_Y_3.txt.
  ASSERT_TRUE(s.save_all<models::FilmPreset>({film("Y"), film("Y"), film("Y")}).ok());
  FilmPreset moved = film("W", in_presets("film_Y_2.txt"));
  // The first Y takes number 4. The move to film_W.txt then gives up 2, which the next Y takes,
  // and the last finds 2 to 4 in use and takes 5. A search that only counted upwards through the
  // list would leave the gap at 2.
  ASSERT_TRUE(s.save_all<models::FilmPreset>({film("Y"), moved, film("Y"), film("Y")}).ok());
  EXPECT_EQ(preset_names(),
            (std::vector<std::string>{"film_W.txt", "film_Y.txt", "film_Y_2.txt", "film_Y_3.txt",
                                      "film_Y_4.txt", "film_Y_5.txt"}));
}

TEST_F(PresetFiles, LoadsReadBackWhatWasSaved) {
  Storage s = store();
  FilmPreset f = film("Kodak Portra 400");
  f.film_stock_type = "C-41";
  f.icon = "films/35mm.svg";
  // A loaded preset has its file's path as id, so the expected film must take it over before the
  // comparison.
  f.id = *s.save(f);
  LensPreset lens = LensPreset::create("Helios", "KMZ", "44-2", "58", std::nullopt, "2",
                                       std::nullopt, "123", "lenses/lens-prime.svg");
  // Stamps in whole seconds replace those from create(), since a fraction would not survive the
  // file.
  lens.created = kCreated;
  lens.modified = kCreated;
  lens.id = *s.save(lens);
  CameraPreset camera = CameraPreset::create("Nikon", "F3", "", "35mm");
  camera.supported_frame_sizes = std::vector<std::string>{"24x36"};
  camera.created = kCreated;
  camera.modified = kCreated + 2s;
  camera.id = *s.save(camera);

  // Only the film has a fraction, the 250 ms from film(); it is cut off here as it is in the file.
  f.modified = std::chrono::floor<seconds>(f.modified);
  EXPECT_EQ(s.load<models::FilmPreset>(), std::vector<FilmPreset>{f});
  EXPECT_EQ(s.load<models::LensPreset>(), std::vector<LensPreset>{lens});
  EXPECT_EQ(s.load<models::CameraPreset>(), std::vector<CameraPreset>{camera});
}

TEST_F(PresetFiles, LoadsTakeOnlyReadableFilesOfTheKind) {
  // Without a Preset Name line the name comes from the file name: the prefix and extension go and
  // underscores become spaces, so this one is empty.
  write(presets() / "film_.txt", "ISO: 100\n");
  write(presets() / "film_Kodak_Gold.txt", "Created: 2024-05-01 14:03:27\n");
  write(presets() / "Film_Upper.txt", "");
  write(presets() / "film_x.txt.bak", "");
  write(presets() / ".film_x.txt.123.tmp", "");
  // Bytes that are not UTF-8 inside a file make it unreadable and it is skipped. In a file name,
  // as in the film below, they are only replaced and the film still loads.
  write(presets() / "lens_bad.txt", "Preset Name: \xff\xfe\n");
  write(presets() / "lens_good.txt", "Preset Name: Good\n");
  write(presets() / "film_\xff.txt", "");
  write(presets() / "cameras.json", "[]");
  // Has the right name, but a folder is no preset.
  stdfs::create_directories(presets() / "film_folder.txt");
  Storage s = store();

  std::vector<std::string> names;
  for (const FilmPreset& f : s.load<models::FilmPreset>()) names.push_back(f.name + "|" + f.id);
  // The order of a folder listing is not fixed. Strings compare by unsigned bytes, so "|" sorts
  // after "K" and before the replacement character, EF BF BD in UTF-8.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{
                       "Kodak Gold|" + in_presets("film_Kodak_Gold.txt"),
                       "|" + in_presets("film_.txt"),
                       "\xEF\xBF\xBD|" + in_presets("film_\xEF\xBF\xBD.txt"),
                   }));
  auto films = s.load<models::FilmPreset>();
  for (const FilmPreset& f : films) {
    if (f.name == "Kodak Gold") {
      EXPECT_EQ(f.created, kCreated);
      // The file has no Modified line, so the creation stamp serves for both.
      EXPECT_EQ(f.modified, kCreated);
    }
  }
  auto lenses = s.load<models::LensPreset>();
  ASSERT_EQ(lenses.size(), 1u);
  EXPECT_EQ(lenses[0].name, "Good");
  EXPECT_TRUE(s.load<models::CameraPreset>().empty());
}

// A missing folder is an ordinary state, such as before the first save, and not an error.
TEST_F(PresetFiles, AMissingFolderLoadsEmpty) {
  stdfs::remove_all(presets());
  Storage s = store();
  EXPECT_TRUE(s.load<models::FilmPreset>().empty());
  EXPECT_TRUE(s.load<models::LensPreset>().empty());
  EXPECT_TRUE(s.load<models::CameraPreset>().empty());
}

TEST_F(PresetFiles, StampsAcrossDaylightSavingChanges) {
  set_zone("Europe/Berlin");
  Storage s = store();
  // 02:45 local time twice on 27 October 2024: first in summer time, then in winter time.
  const time::Timestamp first = time::Timestamp(sys_days(2024y / 10 / 27) + 45min);
  FilmPreset autumn = film("Autumn");
  autumn.created = first;
  // 00:45 UTC is 02:45 at two hours ahead, and 01:45 UTC is 02:45 again at one hour ahead. The
  // file therefore holds the same text for both stamps.
  autumn.modified = first + 1h;
  ASSERT_TRUE(s.save(autumn).ok());
  EXPECT_NE(read(presets() / "film_Autumn.txt")
                .find("Created: 2024-10-27 02:45:00\n"
                      "Modified: 2024-10-27 02:45:00\n"),
            std::string::npos);
  // 02:30 on 31 March 2024 never happened there: the file's creation time stands in.
  write(presets() / "film_Spring.txt",
        "Preset Name: Spring\nCreated: 2024-03-31 02:30:00\nModified: 2024-03-31 03:30:00\n");
  // Leaves five seconds of room, as a file's time and time::now() need not agree exactly.
  const auto before = time::now() - 5s;
  for (const FilmPreset& f : s.load<models::FilmPreset>()) {
    if (f.name == "Autumn") {
      EXPECT_EQ(f.created, first);
      // Local time alone cannot tell the two apart, and the earlier one is chosen. The
      // modification time thus comes back one hour before the one that was saved.
      EXPECT_EQ(f.modified, first);
    } else {
      EXPECT_GT(f.created, before);
      // 03:30 is past the change, two hours ahead of UTC, hence 01:30 UTC. The stamp that cannot
      // be read does not affect the other.
      EXPECT_EQ(f.modified, time::Timestamp(sys_days(2024y / 3 / 31) + 1h + 30min));
    }
  }
  EXPECT_EQ(s.load<models::FilmPreset>().size(), 2u);
}

TEST_F(PresetFiles, CreationTimeStandsInForMissingStamps) {
  write(presets() / "lens_Plain.txt", "Lens Name: Plain\n");
  // Taken after the write, so the five seconds must also cover the time since the file was made.
  const auto before = time::now() - 5s;
  auto lenses = store().load<models::LensPreset>();
  ASSERT_EQ(lenses.size(), 1u);
  EXPECT_GT(lenses[0].created, before);
  EXPECT_LE(lenses[0].created, time::now());
  // Compared with created and not with the clock: both stamps must come from one value, not from
  // two separate readings.
  EXPECT_EQ(lenses[0].modified, lenses[0].created);
  EXPECT_EQ(lenses[0].name, "Plain");
}

TEST_F(PresetFiles, EveryNameSavesAndALongOneGetsAFileNameCutToFitItsCounter) {
  // "film_" + slug + "_4294967295" + ".txt" with a slug of 235 bytes is 255 bytes: a longer
  // slug is cut there, in a single save and in a list alike, and the name stays whole.
  Storage s = store();
  struct Case {
    std::string name;
    std::string file;
  };
  // With 246 bytes the plain file name is exactly 255 bytes long, 5 + 246 + 4, and is still cut to
  // 235. The last row shows where: all 123 d stay and 112 of the e, 235 together.
  const Case cases[] = {
      {std::string(230, 'a'), "film_" + std::string(230, 'a') + ".txt"},
      {std::string(235, 'b'), "film_" + std::string(235, 'b') + ".txt"},
      // Short enough for a file of its own, not for a numbered one: cut as well.
      {std::string(246, 'c'), "film_" + std::string(235, 'c') + ".txt"},
      {std::string(123, 'd') + std::string(123, 'e'),
       "film_" + std::string(123, 'd') + std::string(112, 'e') + ".txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name.size());
    auto saved = s.save(film(c.name));
    ASSERT_TRUE(saved.ok()) << saved.error();
    EXPECT_EQ(*saved, in_presets(c.file));
    auto loaded = s.load_one<models::FilmPreset>(*saved);
    ASSERT_TRUE(loaded);
    // The full name comes from the line inside the file, which is not cut.
    EXPECT_EQ(loaded->name, c.name);
  }
  EXPECT_EQ(preset_names().size(), 4u);

  // preset_names() returns its own list, so removing files during the loop does not disturb it.
  for (const auto& name : preset_names()) stdfs::remove(presets() / name);
  const std::string g = std::string(300, 'g');
  // Both long names are cut to the same 235 bytes, so the second needs a number. It fits, because
  // the cut left room for the longest one, and the short names around them are saved as usual.
  ASSERT_TRUE(s.save_all<models::FilmPreset>({film("First"), film(g), film("Last"), film(g)}).ok());
  EXPECT_EQ(preset_names(), (std::vector<std::string>{"film_First.txt", "film_Last.txt",
                                                      "film_" + std::string(235, 'g') + ".txt",
                                                      "film_" + std::string(235, 'g') + "_2.txt"}));
}

}  // namespace
}  // namespace gl::storage
