// Sync documents: keys, payload bytes and hashes, gathering from a store, and the steps that
// turn a received payload back into local data.
#include "commands/sync/sync_docs.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "core/files/fs.h"
#include "support/expect.h"
#include "support/temp_home.h"

namespace gl::sync {
namespace {

namespace stdfs = std::filesystem;
using models::CameraPreset;
using models::FilmPreset;
using models::LensPreset;

// Unwraps the parsed time without a check, so callers must pass a well-formed RFC 3339 text.
time::Timestamp at(const char* text) { return time::parse_rfc3339(text).value(); }

// The arguments are the fields that camera_key reads. The id and the two times are filled with
// fixed values that enter neither the key nor the payload.
CameraPreset camera(std::string manufacturer, std::string model, std::string serial) {
  CameraPreset preset;
  preset.id = "/somewhere/camera_x.txt";
  preset.name = "Camera";
  preset.manufacturer = std::move(manufacturer);
  preset.model = std::move(model);
  preset.serial = std::move(serial);
  preset.created = preset.modified = at("2024-01-01T00:00:00Z");
  return preset;
}

FilmPreset film(std::string manufacturer, std::string name, std::string iso, std::string format) {
  FilmPreset preset;
  preset.id = "/somewhere/film_x.txt";
  preset.name = "Film";
  preset.manufacturer = std::move(manufacturer);
  preset.film_name = std::move(name);
  preset.iso = std::move(iso);
  preset.format = std::move(format);
  preset.created = preset.modified = at("2024-01-01T00:00:00Z");
  return preset;
}

// The optional arguments let a test tell an absent value from an empty one: an absent model is
// written as null in the payload, an empty serial of a camera as "".
LensPreset lens(std::string lens_name, std::optional<std::string> manufacturer,
                std::optional<std::string> model, std::string focal_min,
                std::optional<std::string> focal_max, std::string aperture_max) {
  LensPreset preset;
  preset.id = "/somewhere/lens_x.txt";
  preset.name = "Lens";
  preset.lens_name = std::move(lens_name);
  preset.manufacturer = std::move(manufacturer);
  preset.model = std::move(model);
  preset.focal_min = std::move(focal_min);
  preset.focal_max = std::move(focal_max);
  preset.aperture_max = std::move(aperture_max);
  preset.created = preset.modified = at("2024-01-01T00:00:00Z");
  return preset;
}

TEST(SyncNorm, TrimsLowersAndSqueezesUnicodeWhiteSpace) {
  struct Case {
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      {"  Kodak   Portra\t400 ", "kodak portra 400"},
      {"HP5  Plus", "hp5 plus"},
      {" Ilford ", "ilford"},
      {"\u00a0Fomapan\u00a0\u2003100\u3000", "fomapan 100"},  // non-breaking and wide spaces
      {"ΟΔΟΣ ΣΑΣ", "οδος σας"},                               // final sigma
      {"Σ", "σ"},
      {"İstanbul", "i\u0307stanbul"},  // one character may become two
      {"STRASSE Straße", "strasse straße"},
      {"", ""},
      {" \t\n", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(norm(c.in), c.out) << c.in;
}

TEST(SyncKeys, CamerasFilmsAndLenses) {
  struct Case {
    std::string key;
    std::string expected;
  };
  // Fields are normalised and joined with "|", empty ones keeping their place. A key is empty when
  // the naming fields are, so a serial alone or an ISO and a format do not identify a preset. A
  // lens without a name uses manufacturer and model, giving "zeiss planar". A longest focal length
  // equal to the shortest is dropped after trimming, so a 50 mm lens stored as 50 to 50 has the
  // same key as one stored with 50 alone.
  const Case cases[] = {
      {camera_key(camera(" Canon", "AE-1  Program", "")), "canon|ae-1 program|"},
      {camera_key(camera("", "", "12345")), ""},
      {camera_key(camera("", "F3", " 99 ")), "|f3|99"},
      {film_key(film("Kodak", " Portra  400", "400", "35mm")), "kodak|portra 400|400|35mm"},
      {film_key(film("", "", "400", "120")), ""},
      {film_key(film("Ilford", "", "", "")), "ilford|||"},
      {lens_key(lens("Summicron", std::nullopt, std::nullopt, "50", "50", "2")), "summicron|50||2"},
      {lens_key(lens("", "Nikon", std::nullopt, "24", "70", "3.5")), "nikon|24|70|3.5"},
      {lens_key(lens("   ", "Zeiss", "Planar", "80", std::nullopt, "2.8")), "zeiss planar|80||2.8"},
      {lens_key(lens("  ", std::nullopt, std::nullopt, "", "50", "2")), ""},
      {lens_key(lens("Zoom", std::nullopt, std::nullopt, "", "", "")), "zoom|||"},
      {lens_key(lens("A/B", std::nullopt, std::nullopt, "35", " 35 ", "1.4")), "a/b|35||1.4"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.key, c.expected);
}

TEST(SyncPayloads, StrippedRecordsInCanonicalBytesWithTheirHashes) {
  auto l = lens("Summicron \"DR\"", "Leica", std::nullopt, "50", "50", "2");
  // Does not appear in the expected payload, like the id and the two times.
  l.focal_length_35mm = "50";
  // A backslash and a line break, to pin down how both are escaped.
  l.icon = "lens\\icon\n";
  // A copy that differs just in the fields the payload leaves out, so its payload and hash must
  // equal those of the first lens.
  auto other = l;
  other.id = "/elsewhere/lens_other.txt";
  other.created = other.modified = at("2025-06-01T12:00:00.5Z");
  other.focal_length_35mm = "75";
  auto c = camera("Mamiya", "RB67", "");
  c.supported_frame_sizes = std::vector<std::string>{"6x7", "6x4.5"};
  c.interchangeable_backs = true;
  auto f = film("Kodak", "Tri-X", "400", "120");
  f.film_stock_type = "bw\u0001";
  struct Case {
    std::string payload;
    std::string expected;
  };
  // Compared byte for byte because the hash is taken over these bytes: members in alphabetical
  // order, no blanks between them, absent values written as null. A change in any of this would
  // alter the hashes of presets nobody edited. wrap_file keeps the file's text as one string,
  // outer blanks and line break included.
  const Case cases[] = {
      {preset_payload(l),
       R"({"aperture_max":"2","aperture_min":null,"focal_max":"50","focal_min":"50","icon":"lens\\icon\n","lens_name":"Summicron \"DR\"","lens_serial":null,"manufacturer":"Leica","model":null,"name":"Lens"})"},
      {preset_payload(other), preset_payload(l)},
      {preset_payload(c),
       R"({"film_format":null,"interchangeable_backs":true,"manufacturer":"Mamiya","model":"RB67","name":"Camera","serial":"","supported_frame_sizes":["6x7","6x4.5"]})"},
      {preset_payload(f),
       R"({"film_name":"Tri-X","film_stock_type":"bw\u0001","format":"120","icon":null,"iso":"400","manufacturer":"Kodak","name":"Film"})"},
      {wrap_file("  {\"a\": 1}\n"), R"({"content":"  {\"a\": 1}\n"})"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.payload, c.expected);
  EXPECT_EQ(hash_of(R"({"content":"abc"})"),
            "a8808ad21442c984d42d7de5a0717ac6c20618b9923917b1da9b2ed106c56ce0");
  // The hash is SHA-256 in lower-case hex; the empty input and "abc" are its well-known test
  // values.
  EXPECT_EQ(hash_of(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(hash_of("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(hash_of(preset_payload(l)), hash_of(preset_payload(other)));
}

TEST(SyncPayloads, UnwrapFindsOnlyATextContent) {
  struct Case {
    std::string payload;
    std::optional<std::string> content;
  };
  // An empty content is a valid file and must stay distinct from no content. A number, another
  // member, an array or broken JSON gives nullopt instead of an error.
  const Case cases[] = {
      {R"({"content":"x\ny"})", "x\ny"},  {R"({"content":""})", ""},
      {R"({"content":3})", std::nullopt}, {R"({"other":"x"})", std::nullopt},
      {R"(["content"])", std::nullopt},   {"not json", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(unwrap_file(c.payload), c.content) << c.payload;
}

TEST(SyncHydrate, AddsTheLocalMembersOnlyWhenAbsent) {
  // The added times are taken from the clock, so it is fixed for the length of this test.
  time::set_clock_for_testing([] { return at("2024-05-01T10:00:00Z"); });
  auto filled = hydrate(R"({"name":"X"})");
  ASSERT_OK(filled);
  EXPECT_EQ(
      json::write_compact(*filled),
      R"({"created":"2024-05-01T10:00:00+00:00","id":"","modified":"2024-05-01T10:00:00+00:00","name":"X"})");
  // Present is enough: an id of null and a created that is no date are both left alone, and
  // modified alone is added.
  auto kept = hydrate(R"({"id":null,"created":"c","name":"X"})");
  ASSERT_OK(kept);
  EXPECT_EQ(json::write_compact(*kept),
            R"({"created":"c","id":null,"modified":"2024-05-01T10:00:00+00:00","name":"X"})");
  // An array has no members to add, so it passes through unchanged and without an error.
  auto array = hydrate("[1,2]");
  ASSERT_OK(array);
  EXPECT_EQ(json::write_compact(*array), "[1,2]");
  auto broken = hydrate("{");
  ASSERT_FALSE(broken.ok());
  // Just the start is compared, as the rest of the message comes from the JSON parser.
  EXPECT_EQ(broken.error().rfind("bad document: ", 0), 0u) << broken.error();
  time::set_clock_for_testing({});
}

class SyncLocalDocsTest : public ::testing::Test {
 protected:
  void SetUp() override { stdfs::create_directories(store_.presets_dir()); }
  stdfs::path dir() const { return home_.app_data(); }

  // Has to be declared before store_, whose initialiser asks it for the folder; members are built
  // in the order of their declaration.
  gl::testing::TempHome home_;
  storage::Storage store_{home_.app_data()};
};

TEST_F(SyncLocalDocsTest, GathersPresetsThenTheTwoFiles) {
  ASSERT_OK(store_.save_all<models::CameraPreset>({camera("Canon", "AE-1", "")}));
  // Has a serial but no manufacturer or model, so its key is empty and it is left out of the
  // gathered documents. The Canon saved before it is still expected, so save_all adds to what is
  // there.
  ASSERT_OK(store_.save_all<models::CameraPreset>({camera("", "", "only serial")}));
  ASSERT_OK(store_.save_all<models::FilmPreset>({film("Kodak", "Gold", "200", "35mm")}));
  ASSERT_OK(store_.save_all<models::LensPreset>(
      {lens("Summicron", std::nullopt, std::nullopt, "50", "50", "2")}));
  ASSERT_OK(fs::write_file(dir() / "custom_config.json", " {\"filmTypes\":[]} "));
  // Nothing but white space, so no document is made for usage.json and the list ends with the
  // configuration.
  ASSERT_OK(fs::write_file(dir() / "usage.json", "\n"));
  auto docs = collect_local(store_, dir());
  ASSERT_OK(docs);
  std::vector<std::string> paths;
  for (const auto& doc : *docs) paths.push_back(doc_path(doc.collection, doc.doc_key));
  EXPECT_EQ(paths, (std::vector<std::string>{"cameras/canon|ae-1|", "films/kodak|gold|200|35mm",
                                             "lenses/summicron|50||2", "config/custom_config"}));
  // The blanks around the JSON are still there: the file is carried as text and is not parsed and
  // written anew.
  EXPECT_EQ(docs->back().payload, R"({"content":" {\"filmTypes\":[]} "})");
  const auto hashes = local_hashes(*docs);
  EXPECT_EQ(hashes.at("config/custom_config"), hash_of(docs->back().payload));
}

TEST_F(SyncLocalDocsTest, AFolderOrFileThatCannotBeReadStopsTheGathering) {
  ASSERT_OK(store_.save_all<models::FilmPreset>({film("Kodak", "Gold", "200", "35mm")}));
  // The byte 0xFF can never occur in UTF-8. One such file makes the whole gathering fail, although
  // the film saved above it is readable.
  ASSERT_OK(fs::write_file(store_.presets_dir() / "film_broken.txt", "name: \xFF\n"));
  auto docs = collect_local(store_, dir());
  ASSERT_FALSE(docs.ok());
  EXPECT_EQ(docs.error(), "Failed to read film_broken.txt: stream did not contain valid UTF-8");

  stdfs::remove_all(store_.presets_dir());
  // A plain file where the folder should be makes the listing itself fail, which is a different
  // error from a file that cannot be read.
  ASSERT_OK(fs::write_file(store_.presets_dir(), "a file in the way"));
  EXPECT_ERROR_TEXT(collect_local(store_, dir()),
                    "Failed to list the presets folder: Not a directory (os error 20)");
}

TEST_F(SyncLocalDocsTest, DeleteFileRemovesOnlyExistingTxtFiles) {
  struct Case {
    std::string name;
    bool removed;
  };
  // The extension is compared with its case, so ".TXT" is left in place.
  const Case cases[] = {{"lens_a.txt", true}, {"lens_b.TXT", false}, {"usage.json", false}};
  for (const auto& c : cases) {
    const auto path = dir() / c.name;
    ASSERT_OK(fs::write_file(path, "x"));
    delete_file(path);
    EXPECT_EQ(!stdfs::exists(path), c.removed) << c.name;
  }
  // None of the calls from here on has anything to delete, and each must return quietly. For
  // std::filesystem the name ".txt" is a stem without an extension.
  delete_file(dir() / "missing.txt");
  delete_file(".txt");
  // An empty folder is the telling case, since std::filesystem::remove would delete it; the
  // extension alone must not be enough.
  stdfs::create_directories(dir() / "folder.txt");
  delete_file(dir() / "folder.txt");
  EXPECT_TRUE(stdfs::exists(dir() / "folder.txt"));
}

}  // namespace
}  // namespace gl::sync
