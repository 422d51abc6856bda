// The lines of preset files: exact text per kind, and the lenient reader of hand-edited files.
#include "storage/preset_text.h"

#include <gtest/gtest.h>

#include "storage/stamps.h"
#include "storage/store_sandbox.h"

namespace gl::storage {
namespace {

using namespace std::chrono;
using namespace std::chrono_literals;
using models::CameraPreset;
using models::FilmPreset;
using models::LensPreset;

// Pins both directions of the preset text. preset_file_text turns a film, lens or camera into
// "Label: value" lines, and read_preset_file rebuilds a preset from a path, a file name and such
// text. The writer's output is compared with whole literals, and the lens and camera presets are
// also fed back through the reader; the later tests mostly give the reader hand-made text. The
// sandbox sets the zone to UTC before each test, so these UTC instants show the same hours in the
// local stamps. Under another zone the expected texts would shift.
const time::Timestamp kCreated = time::Timestamp(sys_days(2024y / 5 / 1) + 14h + 3min + 27s);
// The extra 250 ms show that a stamp keeps whole seconds: the text still ends in 14:03:27. An
// instant with milliseconds would not survive a round trip, so the tests that compare whole
// presets use kCreated for both stamps.
const time::Timestamp kModified = kCreated + 24h + 250ms;

class PresetText : public testing::StoreSandbox {
 protected:
  // Only joins the name to the temporary home and creates nothing. Most tests hand the text to the
  // reader directly, so the file must exist only where its own creation time matters.
  std::filesystem::path file(const std::string& name) { return root() / name; }
};

TEST_F(PresetText, FilmLines) {
  FilmPreset film;
  film.name = "Kodak Portra 400";
  film.manufacturer = "Kodak";
  film.film_name = "Portra";
  film.iso = "400";
  film.format = "35mm";
  // Set but empty counts as absent for the writer: neither this field nor the icon gets a line
  // below.
  film.film_stock_type = "";
  film.icon = "";
  film.created = kCreated;
  film.modified = kModified;
  EXPECT_EQ(preset_file_text(film),
            "Preset Name: Kodak Portra 400\n"
            "Manufacturer: Kodak\n"
            "Film Name: Portra\n"
            "Format: 35mm\n"
            "ISO: 400\n"
            "Created: 2024-05-01 14:03:27\n"
            "Modified: 2024-05-02 14:03:27\n");
  film.film_stock_type = "C-41";
  film.icon = "films/35mm.svg";
  // Each line-break character becomes one space and nothing is trimmed. The "\n" gives one space
  // between the words and the "\r\n" gives two at the end, so the value stays on a single line.
  film.name = "  two\nlines\r\n";
  EXPECT_EQ(preset_file_text(film),
            "Preset Name:   two lines  \n"
            "Manufacturer: Kodak\n"
            "Film Name: Portra\n"
            "Film Stock Type: C-41\n"
            "Format: 35mm\n"
            "ISO: 400\n"
            "Icon: films/35mm.svg\n"
            "Created: 2024-05-01 14:03:27\n"
            "Modified: 2024-05-02 14:03:27\n");
}

TEST_F(PresetText, LensLines) {
  LensPreset lens;
  lens.name = "Helios 44-2 58mm";
  lens.lens_name = "Helios 44-2";
  lens.focal_min = "58";
  lens.aperture_max = "2";
  // An empty manufacturer is left out just like the model, which is not set at all.
  lens.manufacturer = "";
  lens.focal_length_35mm = "58";
  lens.created = kCreated;
  lens.modified = kCreated;
  EXPECT_EQ(preset_file_text(lens),
            "Preset Name: Helios 44-2 58mm\n"
            "Lens Name: Helios 44-2\n"
            "Focal Length Min: 58\n"
            "Aperture Max: 2\n"
            "Created: 2024-05-01 14:03:27\n"
            "Modified: 2024-05-01 14:03:27\n");
  lens.manufacturer = "KMZ";
  lens.model = "44-2";
  lens.focal_max = "70";
  lens.aperture_min = "16";
  lens.lens_serial = "8012345";
  lens.icon = "lenses/lens-prime.svg";
  EXPECT_EQ(preset_file_text(lens),
            "Preset Name: Helios 44-2 58mm\n"
            "Lens Name: Helios 44-2\n"
            "Manufacturer: KMZ\n"
            "Model: 44-2\n"
            "Focal Length Min: 58\n"
            "Focal Length Max: 70\n"
            "Aperture Max: 2\n"
            "Aperture Min: 16\n"
            "Lens Serial: 8012345\n"
            "Icon: lenses/lens-prime.svg\n"
            "Created: 2024-05-01 14:03:27\n"
            "Modified: 2024-05-01 14:03:27\n");
  // The 35 mm focal length has no line: it does not survive the file.
  const std::filesystem::path path = file("lens_Helios.txt");
  // The path, the bare file name and the content are separate arguments: the path becomes the id,
  // the file name can supply a missing name, and the text supplies the fields.
  LensPreset back =
      read_preset_file<models::LensPreset>(path, "lens_Helios.txt", preset_file_text(lens));
  lens.focal_length_35mm.reset();
  // The id has no line in the text; the reader takes it from the path, so it must be set here
  // before whole presets can be compared.
  lens.id = path.string();
  EXPECT_EQ(back, lens);
}

TEST_F(PresetText, CameraLines) {
  CameraPreset camera;
  camera.name = "Nikon F3";
  camera.manufacturer = "Nikon";
  camera.model = "F3";
  // An empty list of sizes gets no line, the same as an empty format. Backs that are not
  // interchangeable get none either, so "false" is never expected in the text.
  camera.supported_frame_sizes = std::vector<std::string>{};
  camera.film_format = "";
  camera.created = kCreated;
  camera.modified = kCreated;
  EXPECT_EQ(preset_file_text(camera),
            "Preset Name: Nikon F3\n"
            "Camera Manufacturer: Nikon\n"
            "Camera Model: F3\n"
            "Created: 2024-05-01 14:03:27\n"
            "Modified: 2024-05-01 14:03:27\n");
  camera.serial = "1234";
  camera.film_format = "medium_format";
  // Sizes are joined with a comma and one space, the same separator the reader splits on, which
  // lets the list come back equal.
  camera.supported_frame_sizes = std::vector<std::string>{"6x6", "6x4.5"};
  camera.interchangeable_backs = true;
  EXPECT_EQ(preset_file_text(camera),
            "Preset Name: Nikon F3\n"
            "Camera Manufacturer: Nikon\n"
            "Camera Model: F3\n"
            "Camera Serial: 1234\n"
            "Format: medium_format\n"
            "Supported Frame Sizes: 6x6, 6x4.5\n"
            "Interchangeable Backs: true\n"
            "Created: 2024-05-01 14:03:27\n"
            "Modified: 2024-05-01 14:03:27\n");
  const std::filesystem::path path = file("camera_Nikon_F3.txt");
  CameraPreset back =
      read_preset_file<models::CameraPreset>(path, "camera_Nikon_F3.txt", preset_file_text(camera));
  camera.id = path.string();
  EXPECT_EQ(back, camera);
}

TEST_F(PresetText, FilmReaderIsLenient) {
  // Space around labels and values is dropped, and only the first colon splits, so the name keeps
  // its own colon. The last ISO line wins with 800. An empty Film Stock Type does not erase the
  // earlier C-41, and an empty Icon stays unset. Lines without a colon or with an unknown label
  // are skipped, and the last line needs no line break.
  const std::string text =
      "  Preset Name :  Portra: the 400  \r\n"
      "iso: 100\r\n"
      "ISO: 400\r\n"
      "ISO: 800\n"
      "no colon here\n"
      "\n"
      "Film Stock Type: C-41\n"
      "Film Stock Type:\n"
      "Icon:\n"
      "Unknown: x\n"
      "Created: 2024-05-01 14:03:27\n"
      "Modified: 2024-05-02T10:00:00+02:00";
  FilmPreset film = read_preset_file<models::FilmPreset>(file("film_x.txt"), "film_x.txt", text);
  EXPECT_EQ(film.name, "Portra: the 400");
  EXPECT_EQ(film.iso, "800");
  EXPECT_EQ(film.film_stock_type, "C-41");
  EXPECT_EQ(film.icon, std::nullopt);
  EXPECT_EQ(film.manufacturer, "");
  EXPECT_EQ(film.created, kCreated);
  // The explicit offset is honoured: 10:00 at +02:00 is 08:00 UTC.
  EXPECT_EQ(film.modified, time::Timestamp(sys_days(2024y / 5 / 2) + 8h));
  EXPECT_EQ(film.id, file("film_x.txt").string());
}

TEST_F(PresetText, NameFromTheFileName) {
  struct Case {
    const char* kind;
    const char* file_name;
    const char* text;
    const char* name;
  };
  // Without a Preset Name line, the kind prefix and ".txt" are removed and underscores become
  // spaces, so "lens_Helios_44-2.txt" gives "Helios 44-2". A Preset Name line that is present but
  // empty still counts and leaves the name empty. For a camera, an empty model leads back to the
  // file name, while an explicit name beats both.
  const Case cases[] = {
      {"lens", "lens_Helios_44-2.txt", "Lens Name: x\n", "Helios 44-2"},
      {"film", "film_Foto_Film.txt", "ISO: 100\n", "Foto Film"},
      {"film", "film_.txt", "", ""},
      {"film", "film_Foto_Film.txt", "Preset Name:\n", ""},
      {"camera", "camera_Nikon_F3.txt", "Camera Manufacturer: Nikon\nCamera Model: F3\n",
       "Nikon F3"},
      {"camera", "camera_Old_One.txt", "Camera Manufacturer: Nikon\nCamera Model:\n", "Old One"},
      {"camera", "camera_Old_One.txt", "Camera Manufacturer: Nikon\nPreset Name: Mine\n", "Mine"},
  };
  for (const Case& c : cases) {
    const std::filesystem::path path = file(c.file_name);
    const std::string kind = c.kind;
    std::string name;
    // The preset type is a template argument, so the kind in the table has to be mapped to a call
    // here. A new kind needs its own branch, or its name stays empty.
    if (kind == "film") name = read_preset_file<models::FilmPreset>(path, c.file_name, c.text).name;
    if (kind == "lens") name = read_preset_file<models::LensPreset>(path, c.file_name, c.text).name;
    if (kind == "camera")
      name = read_preset_file<models::CameraPreset>(path, c.file_name, c.text).name;
    EXPECT_EQ(name, c.name) << c.file_name << " / " << c.text;
  }
}

TEST_F(PresetText, LensAliasesAndEmptyValues) {
  struct Case {
    const char* text;
    const char* focal_min;
    const char* aperture_max;
  };
  // "Focal Length" and "Max Aperture" are other labels for focal_min and aperture_max. Both labels
  // write the same field, so the later line wins whichever spelling it uses: 50 then 35 gives 35,
  // and the reverse gives 50. A field with no line reads as empty.
  const Case cases[] = {
      {"Focal Length: 50\nMax Aperture: 1.8\n", "50", "1.8"},
      {"Focal Length: 50\nFocal Length Min: 35\n", "35", ""},
      {"Focal Length Min: 35\nFocal Length: 50\n", "50", ""},
      {"Aperture Max: 2\nMax Aperture: 1.4\n", "", "1.4"},
  };
  for (const Case& c : cases) {
    LensPreset lens =
        read_preset_file<models::LensPreset>(file("lens_a.txt"), "lens_a.txt", c.text);
    EXPECT_EQ(lens.focal_min, c.focal_min) << c.text;
    EXPECT_EQ(lens.aperture_max, c.aperture_max) << c.text;
  }
  // Unlike the film's icon and stock type, an optional lens field with an empty value is stored as
  // an empty string. Only a field with no line at all, such as focal_max, stays unset.
  LensPreset lens = read_preset_file<models::LensPreset>(
      file("lens_a.txt"), "lens_a.txt",
      "Manufacturer:\nModel: \nLens Serial:\nIcon:\nAperture Min:\n");
  EXPECT_EQ(lens.manufacturer, "");
  EXPECT_EQ(lens.model, "");
  EXPECT_EQ(lens.lens_serial, "");
  EXPECT_EQ(lens.icon, "");
  EXPECT_EQ(lens.aperture_min, "");
  EXPECT_EQ(lens.focal_max, std::nullopt);
  EXPECT_EQ(lens.focal_length_35mm, std::nullopt);
}

TEST_F(PresetText, CameraValues) {
  struct Case {
    const char* text;
    std::optional<std::vector<std::string>> sizes;
    bool backs;
    std::optional<std::string> format;
  };
  using Sizes = std::vector<std::string>;
  // Sizes split only at a comma followed by a space, so "6x6,6x7" is one entry. Entries are then
  // trimmed, and an empty one between two separators is kept. An empty sizes line leaves the
  // earlier list alone, whereas an empty Format line stores an empty string. Backs accept true,
  // yes and 1 in any case; other words, such as "on", mean false.
  const Case cases[] = {
      {"Supported Frame Sizes: 6x6, 6x4.5\n", Sizes{"6x6", "6x4.5"}, false, std::nullopt},
      {"Supported Frame Sizes: 6x6,6x7\n", Sizes{"6x6,6x7"}, false, std::nullopt},
      {"Supported Frame Sizes: 6x6, , 6x7\n", Sizes{"6x6", "", "6x7"}, false, std::nullopt},
      {"Supported Frame Sizes: 6x6,  6x7\n", Sizes{"6x6", "6x7"}, false, std::nullopt},
      {"Supported Frame Sizes: 6x6\nSupported Frame Sizes:\n", Sizes{"6x6"}, false, std::nullopt},
      {"Interchangeable Backs: True\n", std::nullopt, true, std::nullopt},
      {"Interchangeable Backs: YES\n", std::nullopt, true, std::nullopt},
      {"Interchangeable Backs: 1\n", std::nullopt, true, std::nullopt},
      {"Interchangeable Backs: on\n", std::nullopt, false, std::nullopt},
      {"Interchangeable Backs: true\nInterchangeable Backs: no\n", std::nullopt, false,
       std::nullopt},
      {"Film Format: 120\n", std::nullopt, false, "120"},
      {"Format:\n", std::nullopt, false, ""},
      {"Format: 35mm\nFilm Format: 120\n", std::nullopt, false, "120"},
  };
  for (const Case& c : cases) {
    CameraPreset camera =
        read_preset_file<models::CameraPreset>(file("camera_c.txt"), "camera_c.txt", c.text);
    EXPECT_EQ(camera.supported_frame_sizes, c.sizes) << c.text;
    EXPECT_EQ(camera.interchangeable_backs, c.backs) << c.text;
    EXPECT_EQ(camera.film_format, c.format) << c.text;
  }
  // Even empty text yields a preset: the serial is an empty string, not an unset value.
  CameraPreset camera =
      read_preset_file<models::CameraPreset>(file("camera_c.txt"), "camera_c.txt", "");
  EXPECT_EQ(camera.serial, "");
}

TEST_F(PresetText, StampsOfTheLastLineWinAndBadOnesClear) {
  struct Case {
    const char* text;
    std::optional<time::Timestamp> created;
  };
  const time::Timestamp earlier = time::Timestamp(sys_days(2023y / 1 / 1));
  // An unreadable later stamp discards the good one before it, unlike the empty values that other
  // fields ignore. Labels are case-sensitive, so "created:" supplies no stamp.
  const Case cases[] = {
      {"Created: 2023-01-01 00:00:00\nCreated: 2024-05-01 14:03:27\n", kCreated},
      {"Created: 2024-05-01 14:03:27\nCreated: soon\n", std::nullopt},
      {"Created:  2023-01-01T00:00:00Z  \n", earlier},
      {"created: 2023-01-01 00:00:00\n", std::nullopt},
  };
  for (const Case& c : cases) {
    const std::filesystem::path path = file("film_s.txt");
    // The file must really exist here, because a preset without a usable stamp takes its creation
    // time from the file.
    write(path, c.text);
    FilmPreset film = read_preset_file<models::FilmPreset>(path, "film_s.txt", c.text);
    if (c.created) {
      EXPECT_EQ(film.created, *c.created) << c.text;
    } else {
      EXPECT_GT(film.created, kCreated) << c.text;  // the file's creation time
    }
    // None of the texts has a Modified line, so modified follows whatever created became, whether
    // parsed or taken from the file.
    EXPECT_EQ(film.modified, film.created) << c.text;
  }
}

TEST_F(PresetText, ALineBreakInAValueCannotRewriteAnotherField) {
  FilmPreset film;
  // The break is folded to a space on writing, so the whole name stays in the first line and "ISO:
  // 3200" never starts a line of its own.
  film.name = "Trap\nISO: 3200";
  film.iso = "100";
  film.created = kCreated;
  film.modified = kCreated;
  FilmPreset back = read_preset_file<models::FilmPreset>(file("film_t.txt"), "film_t.txt",
                                                         preset_file_text(film));
  EXPECT_EQ(back.iso, "100");
  // This check shows the folding: with a real line break the name would read back as just "Trap".
  EXPECT_EQ(back.name, "Trap ISO: 3200");
}

}  // namespace
}  // namespace gl::storage
