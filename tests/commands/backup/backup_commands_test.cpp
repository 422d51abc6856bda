// The backup commands through the dispatcher: the archive's entries checked by outside tools,
// the reader's precedence, bzip2 and zstd entries, preview and import decisions, the
// configuration restore and the export's atomic replacement.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>
#include <zlib.h>

#include "../presets/store_commands_fixture.h"
#include "commands/backup/backup.h"
#include "core/process/process.h"

namespace gl::backup {
namespace {

// The answer of export, import and preview once poison_store() has run. The tests poison the store
// as their last step, since the commands after it can only be expected to fail.
constexpr const char* kPoisoned = "error poisoned lock: another task failed inside";

// One entry of a hand-built archive: its stored bytes under a given method.
struct RawEntry {
  // For a method other than 0 the caller supplies both texts: build_zip stores packed but takes
  // the checksum and the uncompressed size from content, so the two must belong together.
  std::string name;
  std::string content;                // uncompressed
  std::uint16_t method = 0;           // 0 stored, 8 deflate, 12 bzip2, 93 zstd
  std::string packed{};               // the stored bytes for methods other than 0
  std::uint16_t flags = 0;            // bit 0: encrypted
  std::uint32_t unix_mode = 0100644;  // 0120777: a symbolic link whose target is `content`
};

// ZIP numbers are little-endian, so the low byte goes first: 0x1234 becomes 34 12.
void put16(std::string& out, std::uint16_t v) {
  out.push_back(static_cast<char>(v & 0xff));
  out.push_back(static_cast<char>(v >> 8));
}
// The low half goes first, each half again low byte first: 0x04034b50 becomes 50 4b 03 04, the
// "PK" mark at the start of a local header.
void put32(std::string& out, std::uint32_t v) {
  put16(out, v & 0xffff);
  put16(out, v >> 16);
}

// Fills two buffers in one pass: headers and data go to out, directory records to central, which
// is appended after the last entry. Names, flags, methods and modes are written unchecked, so a
// test can build archives that an ordinary tool would not produce.
std::string build_zip(const std::vector<RawEntry>& entries) {
  std::string out, central;
  for (const RawEntry& e : entries) {
    const std::string& data = e.method == 0 ? e.content : e.packed;
    // The format defines the checksum over the uncompressed bytes, so it is taken from content
    // even when packed is what gets stored.
    const auto crc = static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(e.content.data()), e.content.size()));
    // Taken before the header is written, because the directory record must point at the header's
    // first byte.
    const auto offset = static_cast<std::uint32_t>(out.size());
    // The fixed part of this header is 30 bytes, followed directly by the name and the data, as
    // the extra length is 0. damaged() counts on exactly this layout.
    put32(out, 0x04034b50);
    put16(out, 63);
    put16(out, e.flags);
    put16(out, e.method);
    put16(out, 0);
    // A DOS date keeps the day in the low five bits and the month in the next four, so 0x21 is day
    // 1 of month 1 in year 0, which is 1 January 1980.
    put16(out, 0x21);
    put32(out, crc);
    put32(out, data.size());
    put32(out, e.content.size());
    put16(out, e.name.size());
    put16(out, 0);
    out += e.name + data;
    put32(central, 0x02014b50);
    // The high byte 3 names Unix as the system that made the entry. It tells readers to take the
    // upper half of the external attributes as a Unix mode.
    put16(central, (3 << 8) | 63);
    put16(central, 63);
    put16(central, e.flags);
    put16(central, e.method);
    put16(central, 0);
    put16(central, 0x21);
    put32(central, crc);
    put32(central, data.size());
    put32(central, e.content.size());
    put16(central, e.name.size());
    // Two zero fields of two bytes each, the lengths of the extra field and of the comment. The
    // next call likewise covers the disk number and the internal attributes.
    put32(central, 0);
    put32(central, 0);
    // The mode belongs in the upper 16 bits. This is how a test marks an entry as a link (0120777)
    // or a folder (040755).
    put32(central, e.unix_mode << 16);
    put32(central, offset);
    central += e.name;
  }
  // Where the directory will start, so it must be read before central is appended to out.
  const auto at = static_cast<std::uint32_t>(out.size());
  out += central;
  put32(out, 0x06054b50);
  put32(out, 0);
  // The count is written twice, for this disk and for the whole archive, which are the same in a
  // single file.
  put16(out, entries.size());
  put16(out, entries.size());
  put32(out, central.size());
  put32(out, at);
  // No archive comment, so the end record is 22 bytes and closes the file.
  put16(out, 0);
  return out;
}

// Compresses with the outside tool ("bzip2" or "zstd") reading standard input.
std::string pack(const std::string& tool, const std::string& bytes) {
  auto output = process::run({tool, {"-c", "-q"}, std::nullopt, {}, bytes});
  // Throws because a fatal gtest assertion only compiles in a function returning void, and this
  // one returns the packed bytes.
  if (!output || !output->success()) throw std::runtime_error(tool + " failed");
  return output->stdout_text;
}

// The sections list is empty, yet archives built with this manifest have their films, cameras and
// configuration imported: the entries present decide what is read, not this list.
constexpr const char* kManifest =
    R"({"format":"grainledger-backup","version":1,"kind":"global","created_at":"x","sections":[]})";

// The name serves as film_name too, so two films made here conflict when name and ISO match.
// Values are pasted in without escaping and must hold no quote or backslash. The default id is a
// path outside the test's preset folder.
std::string film_json(const std::string& name, const std::string& iso = "400",
                      const std::string& id = "/elsewhere/film.txt") {
  return R"({"id":")" + id + R"(","name":")" + name + R"(","manufacturer":"Kodak","film_name":")" +
         name + R"(","film_stock_type":null,"iso":")" + iso +
         R"(","format":"35mm","icon":null,"created":"2020-01-01T00:00:00Z",)"
         R"("modified":"2020-01-02T00:00:00Z"})";
}

// The maker is fixed and the name doubles as the model, so cameras with different names have
// different conflict keys.
std::string camera_json(const std::string& name) {
  return R"({"id":"x","name":")" + name + R"(","manufacturer":"Nikon","model":")" + name +
         R"(","serial":"","created":"2020-01-01T00:00:00Z","modified":"2020-01-01T00:00:00Z"})";
}

class BackupCommandsTest : public testing::StoreCommandsTest {
 protected:
  BackupCommandsTest() { register_backup_commands(table_); }

  // The "out" folder is deliberately not created here: a successful export has to make it, and a
  // refused one must leave it absent.
  std::filesystem::path archive() const { return home() / "out" / "library.glbackup"; }
  // The options are pasted in as raw JSON, so a test can pass an object, an array of values in
  // field order, or something malformed.
  std::string export_with(const std::string& options, const std::filesystem::path& path) {
    return run("export_backup",
               R"({"path":)" + quoted(path.string()) + R"(,"options":)" + options + "}");
  }
  // The text in more goes before the closing brace, so it has to begin with its own comma.
  std::string with_path(const char* command, const std::filesystem::path& path,
                        const std::string& more = "") {
    return run(command, R"({"path":)" + quoted(path.string()) + more + "}");
  }
  // The counter gives each archive of one test its own path, so building a second does not
  // overwrite the first.
  std::filesystem::path zip_file(const std::vector<RawEntry>& entries) {
    const auto path = home() / ("built" + std::to_string(++built_) + ".zip");
    write(path, build_zip(entries));
    return path;
  }
  void save_film(const std::string& name, const std::string& iso = "400") {
    ASSERT_TRUE(run("save_film_preset", R"({"preset":)" + film_json(name, iso, "new") + "}")
                    .starts_with("ok"));
  }
  // Maker and model are separate from the name, so a stored camera can conflict with an incoming
  // one while its name tells which of the two is which.
  void save_camera(const std::string& manufacturer, const std::string& model,
                   const std::string& name) {
    ASSERT_TRUE(run("save_camera_preset", R"({"preset":{"id":"n","name":")" + name +
                                              R"(","manufacturer":")" + manufacturer +
                                              R"(","model":")" + model +
                                              R"(","serial":"","created":"2020-01-01T00:00:00Z",)"
                                              R"("modified":"2020-01-01T00:00:00Z"}})")
                    .starts_with("ok"));
  }
  int built_ = 0;
};

// Throws only when the program could not be run. A non-zero exit is handed back, and the caller
// has to look at success() or at the output.
process::Output tool(const std::string& program, std::vector<std::string> args) {
  auto output = process::run({program, std::move(args)});
  if (!output) throw std::runtime_error(program + ": " + output.error());
  return *output;
}

TEST_F(BackupCommandsTest, AFullExportHoldsTheFiveEntriesAsOutsideToolsSeeThem) {
  save_film("Portra");
  save_camera("Leica", "M6", "Leica M6");
  ASSERT_EQ(run("save_custom_config", R"({"config":"{\"filmTypes\":[\"\u00e9\"]}"})"), "ok null");
  EXPECT_EQ(export_with(R"({"kind":"global","include_cameras":true,"include_films":true,)"
                        R"("include_lenses":true,"include_config":true})",
                        archive()),
            R"(ok {"cameras":1,"films":1,"lenses":0,"config_included":true})");
  EXPECT_TRUE(tool("unzip", {"-t", archive().string()}).success());
  const std::string info = tool("zipinfo", {"-v", archive().string()}).stdout_text;
  EXPECT_NE(info.find("compression method:                             deflated"),
            std::string::npos);
  EXPECT_NE(info.find("Unix file attributes (100644 octal):            -rw-r--r--"),
            std::string::npos);
  // DOS times count in steps of two seconds: the manifest's 09:04:05.120 becomes 5 / 2 = 2 steps,
  // shown as second 4.
  EXPECT_NE(info.find("file last modified on (DOS date/time):          2026 Mar 1 09:04:04"),
            std::string::npos)
      << info;
  // Python's zipfile is a second independent reader. The set of (method, mode, time, encrypted
  // bit) collapses to a single tuple only if all entries agree.
  const std::string script = R"(
import sys, zipfile, json
z = zipfile.ZipFile(sys.argv[1])
print([i.filename for i in z.infolist()])
print(sorted({(i.compress_type, i.external_attr >> 16, i.date_time, i.flag_bits & 1) for i in z.infolist()}))
m = json.loads(z.read('manifest.json'))
print(m['format'], m['version'], m['kind'], m['created_at'], m['sections'])
print(z.read('config/custom_config.json').decode('utf-8'))
print(z.read('presets/lenses.json').decode())
)";
  // In the tuple, 8 is deflate and 33188 is octal 100644, a regular file with rw-r--r--. The
  // manifest comes last, and the lens list is present as [] although no lens is stored.
  EXPECT_EQ(tool("python3", {"-c", script, archive().string()}).stdout_text,
            "['presets/cameras.json', 'presets/films.json', 'presets/lenses.json', "
            "'config/custom_config.json', 'manifest.json']\n"
            "[(8, 33188, (2026, 3, 1, 9, 4, 4), 0)]\n"
            "grainledger-backup 1 global 2026-03-01T09:04:05.120+00:00 "
            "['cameras', 'films', 'lenses', 'config']\n"
            "{\"filmTypes\":[\"\u00e9\"]}\n"
            "[]\n");
}

TEST_F(BackupCommandsTest, APerKindExportHoldsItsListAndTheManifest) {
  save_film("Portra");
  // The configuration is asked for, yet the answer says it was left out: with the kind "films"
  // include_config has no effect, and the manifest's sections agree.
  EXPECT_EQ(export_with(R"({"kind":"films","include_cameras":false,"include_films":true,)"
                        R"("include_lenses":false,"include_config":true})",
                        archive()),
            R"(ok {"cameras":0,"films":1,"lenses":0,"config_included":false})");
  const std::string script = R"(
import sys, zipfile, json
z = zipfile.ZipFile(sys.argv[1])
print([i.filename for i in z.infolist()])
m = json.loads(z.read('manifest.json'))
print(m['kind'], m['sections'], json.loads(z.read('presets/films.json'))[0]['id'])
)";
  // The id inside the archive is the full path of the stored preset file, so it belongs to the
  // machine that made the backup.
  EXPECT_EQ(tool("python3", {"-c", script, archive().string()}).stdout_text,
            "['presets/films.json', 'manifest.json']\nfilms ['films'] " +
                (presets_dir() / "film_Portra.txt").string() + "\n");
}

TEST_F(BackupCommandsTest, ExportRefusalsAndFailures) {
  EXPECT_EQ(export_with(R"({"kind":"global","include_cameras":false,"include_films":false,)"
                        R"("include_lenses":false,"include_config":false})",
                        archive()),
            "error Select at least one section to back up");
  // The refusal comes before any folder is made.
  EXPECT_FALSE(std::filesystem::exists(archive().parent_path()));
  std::filesystem::create_directories(home() / "folder.glbackup");
  // Options may also be an array in field order: kind, cameras, films, lenses, config. The kind
  // "k" shows that an unknown word is accepted.
  EXPECT_EQ(export_with(R"(["k",true,false,false,false])", home() / "folder.glbackup"),
            "error Failed to create backup file: Is a directory (os error 21)");
  write(home() / "blocker", "file");
  // A regular file stands where the parent folder should be, so creating the folder fails before
  // the archive is begun.
  EXPECT_EQ(export_with(R"(["k",true,false,false,false])", home() / "blocker" / "a.glbackup"),
            "error Failed to create backup directory: File exists (os error 17)");
  EXPECT_EQ(export_with(R"(["k",true,false,false])", archive()),
            "error invalid args `options` for command `export_backup`: invalid length 4, "
            "expected struct BackupExportOptions with 5 elements");
  poison_store();
  EXPECT_EQ(export_with(R"(["k",true,false,false,false])", archive()), kPoisoned);
}

TEST_F(BackupCommandsTest, AFailedExportKeepsTheEarlierBackupWhole) {
  save_film("Portra");
  ASSERT_TRUE(export_with(R"(["k",false,true,false,false])", archive()).starts_with("ok"));
  const std::string before = read(archive());
  // The 300 extra films make the new archive larger than the old one by more than the 100 bytes of
  // room that the limit below allows.
  for (int i = 0; i < 300; ++i) save_film("Film " + std::to_string(i));
  std::string answer;
  {
    // The limit is confined to this block, and the answer is carried out of it, so the checks and
    // file reads below run without it.
    testing::FileSizeLimit limit(before.size() + 100);
    answer = export_with(R"(["k",false,true,false,false])", archive());
  }
  EXPECT_EQ(answer, "error Failed to finalize backup: File too large (os error 27)");
  EXPECT_EQ(read(archive()), before);
  // Only the archive itself may remain in the folder, so the unfinished temporary file has to be
  // gone too.
  EXPECT_EQ(names_in(archive().parent_path()), std::vector<std::string>{"library.glbackup"});
}

TEST_F(BackupCommandsTest, ReadingFollowsItsPrecedence) {
  // One film whose "iso" key is misspelt: well-formed JSON that lacks a required field.
  std::string bad_film = "[" + film_json("X") + "]";
  // The replacement has the same length, so columns do not shift: the film's closing brace is
  // character 209 of the text, the column named in the expected error.
  bad_film.replace(bad_film.find("\"iso\""), 5, "\"isx\"");
  // A null answer means that only the start of the text is checked, which is used for the unknown
  // method, where the reader's detail after the colon is left open. The other cases compare the
  // whole answer, so they also fix which of two faults is reported first.
  const struct {
    const char* label;
    std::vector<RawEntry> entries;
    const char* answer;
  } kCases[] = {
      {"no manifest", {{"presets/films.json", "[]"}}, "error Backup manifest not found"},
      {"manifest not UTF-8",
       {{"manifest.json", "\xff"}},
       "error Failed to read manifest: stream did not contain valid UTF-8"},
      {"manifest without sections",
       {{"manifest.json",
         R"({"format":"grainledger-backup","version":1,"kind":"","created_at":""})"}},
       "error Failed to parse manifest: missing field `sections` at line 1 column 69"},
      {"manifest not an object",
       {{"manifest.json", "7"}},
       "error Failed to parse manifest: invalid type: integer `7`, expected struct BackupManifest "
       "at line 1 column 1"},
      {"upper-case marker",
       {{"manifest.json",
         R"({"format":"GRAINLEDGER-BACKUP","version":1,"kind":"","created_at":"","sections":[]})"}},
       "error Unsupported backup format"},
      {"version 2",
       {{"manifest.json",
         R"({"format":"grainledger-backup","version":2,"kind":"","created_at":"","sections":[]})"}},
       "error Unsupported backup version"},
      {"format before version",
       {{"manifest.json", R"({"format":"x","version":2,"kind":"","created_at":"","sections":[]})"}},
       "error Unsupported backup format"},
      {"a bad film refuses the archive",
       {{"manifest.json", kManifest}, {"presets/films.json", bad_film}},
       "error Failed to parse presets/films.json: missing field `iso` at line 1 column 209"},
      {"an encrypted known entry",
       {{"manifest.json", kManifest}, {"presets/cameras.json", "[]", 0, "", 1}},
       "error Failed to read presets/cameras.json: entry is encrypted"},
      {"an unknown method on a known entry",
       {{"manifest.json", kManifest}, {"config/custom_config.json", "{}", 14, "??"}},
       nullptr},
      {"only a manifest, with an extra key and odd neighbours",
       {{"../../evil.json", "[]"},
        {"manifest.json", std::string(kManifest).insert(1, R"("extra":[1],)")},
        {"presets/other.json", "not json"}},
       R"(ok {"conflicts":[],"invalid":[],"totals":{"cameras":0,"films":0,"lenses":0},"config_present":false})"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.label);
    const std::string answer = with_path("preview_backup", zip_file(c.entries));
    if (c.answer) {
      EXPECT_EQ(answer, c.answer);
    } else {
      EXPECT_TRUE(answer.starts_with("error Failed to read config/custom_config.json: ")) << answer;
    }
  }
  // The archive with the odd neighbours holds an entry named ../../evil.json, which must be passed
  // over and not written to a path made from its name.
  EXPECT_FALSE(std::filesystem::exists(home() / "evil.json"));
  EXPECT_EQ(with_path("preview_backup", home() / "missing.glbackup"),
            "error Failed to open backup file: No such file or directory (os error 2)");
  // A text file is no ZIP archive at all, and only the part of the answer before the reader's own
  // detail is fixed.
  write(home() / "plain.txt", "=== GRAINLEDGER PRESET BACKUP ===\n");
  EXPECT_TRUE(with_path("preview_backup", home() / "plain.txt")
                  .starts_with("error Failed to read backup archive: "));
}

TEST_F(BackupCommandsTest, Bzip2AndZstdEntriesAreRead) {
  const std::string films = "[" + film_json("Portra") + "]";
  const std::string config = "{\"compressed\":true}";
  // Each entry carries the plain text beside its packed form, because build_zip needs the plain
  // text for checksum and size. The manifest is compressed too, so method 12 is needed before
  // anything else can be read.
  const auto path = zip_file({{"manifest.json", kManifest, 12, pack("bzip2", kManifest)},
                              {"presets/films.json", films, 93, pack("zstd", films)},
                              {"config/custom_config.json", config, 93, pack("zstd", config)}});
  EXPECT_EQ(with_path("import_backup", path),
            R"(ok {"cameras_added":0,"cameras_replaced":0,"cameras_skipped":0,"films_added":1,)"
            R"("films_replaced":0,"films_skipped":0,"lenses_added":0,"lenses_replaced":0,)"
            R"("lenses_skipped":0,"config_restored":true,"invalid":[]})");
  EXPECT_EQ(read(app_data_dir() / "custom_config.json"), config);
  EXPECT_EQ(run_ok("load_film_presets").size(), 1u);
}

// `zip` with the local header of the entry `name` (its first mention) made unreadable, or, with
// `in_data`, the first byte of its stored data changed.
std::string damaged(std::string zip, const std::string& name, bool in_data = false) {
  // The first mention is the one in the local header, since the directory follows all the data.
  // This holds only while no earlier entry contains the name in its own text.
  const std::size_t at = zip.find(name);
  if (in_data) {
    // Flips one bit and keeps the length: the "[" that opens a list (0x5B) becomes "{" (0x7B). The
    // expected answer names the checksum, so that is verified before the JSON is parsed.
    zip[at + name.size()] ^= 0x20;
  } else {
    // The name follows 30 fixed bytes, so at - 30 is the header's start and the four bytes
    // replaced are its signature. The copy of the name in the directory stays intact.
    zip.replace(at - 30, 4, "XXXX");
  }
  return zip;
}

// Every entry is found through the central directory and read on its own: a damaged entry
// spoils no other, and one the backup needs is named in the answer.
TEST_F(BackupCommandsTest, ADamagedEntryIsNamedAndTheOthersAreStillRead) {
  const std::string films = "[" + film_json("Portra") + "]";
  const std::string cameras = "[" + camera_json("F3") + "]";
  // The order matters: the unknown entry lies between the manifest and the presets, so reading
  // past its broken header shows that entries are not found by walking from one to the next.
  const std::vector<RawEntry> entries = {{"manifest.json", kManifest},
                                         {"notes/readme.txt", "not part of a backup"},
                                         {"presets/films.json", films},
                                         {"presets/cameras.json", cameras}};
  const std::string intact = build_zip(entries);
  struct Case {
    const char* label;
    std::string archive;
    const char* answer;  // of the import; null: imported whole
  };
  const Case cases[] = {
      {"an unknown entry's header", damaged(intact, "notes/readme.txt"), nullptr},
      {"a known entry's header after the manifest", damaged(intact, "presets/films.json"),
       "error Failed to read presets/films.json: damaged local header"},
      {"the last entry's data", damaged(intact, "presets/cameras.json", true),
       "error Failed to read presets/cameras.json: CRC-32 mismatch"},
      {"the manifest's header", damaged(intact, "manifest.json"),
       "error Failed to read manifest: damaged local header"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // The first case stores two presets. Left in place, they would break the check for an empty
    // folder in the cases that follow.
    for (const auto& file : names_in(presets_dir())) std::filesystem::remove(presets_dir() / file);
    const auto path = home() / "damaged.glbackup";
    write(path, c.archive);
    const std::string answer = with_path("import_backup", path);
    if (c.answer) {
      EXPECT_EQ(answer, c.answer);
      // Preview and import must give the same answer for the same damage, so a preview warns of
      // what an import would refuse.
      EXPECT_EQ(with_path("preview_backup", path), c.answer);
      // Nothing is stored even when the damage is in the last entry and the films before it are
      // sound: an import writes presets only after the reading has succeeded.
      EXPECT_TRUE(names_in(presets_dir()).empty());
    } else {
      EXPECT_EQ(answer,
                R"(ok {"cameras_added":1,"cameras_replaced":0,"cameras_skipped":0,"films_added":1,)"
                R"("films_replaced":0,"films_skipped":0,"lenses_added":0,"lenses_replaced":0,)"
                R"("lenses_skipped":0,"config_restored":false,"invalid":[]})");
      EXPECT_EQ(names_in(presets_dir()),
                (std::vector<std::string>{"camera_F3.txt", "film_Portra.txt"}));
    }
  }
}

TEST_F(BackupCommandsTest, EntriesThatAreNotRegularFilesCountAsAbsent) {
  ASSERT_EQ(run("save_custom_config", R"({"config":"{\"mine\":true}"})"), "ok null");
  const std::string films = "[" + film_json("Portra") + "]";
  struct Case {
    const char* name;
    std::uint32_t mode;
  };
  // A link named like the configuration once wiped the user's configuration to empty.
  const Case cases[] = {{"symbolic link", 0120777}, {"folder", 040755}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // For a link the stored content is its target, here "/etc/passwd". Read as a regular file,
    // that path would become the user's configuration text.
    const auto path = zip_file({{"manifest.json", kManifest},
                                {"presets/films.json", films, 0, {}, 0, c.mode},
                                {"config/custom_config.json", "/etc/passwd", 0, {}, 0, c.mode}});
    EXPECT_EQ(with_path("import_backup", path),
              R"(ok {"cameras_added":0,"cameras_replaced":0,"cameras_skipped":0,"films_added":0,)"
              R"("films_replaced":0,"films_skipped":0,"lenses_added":0,"lenses_replaced":0,)"
              R"("lenses_skipped":0,"config_restored":false,"invalid":[]})");
    // An absent entry means that the existing configuration is kept, not emptied.
    EXPECT_EQ(read(app_data_dir() / "custom_config.json"), "{\"mine\":true}");
  }
  EXPECT_EQ(run_ok("load_film_presets").size(), 0u);
}

TEST_F(BackupCommandsTest, AnEntryLargerThanTheCapIsRefused) {
  // One byte over the cap. A run of spaces packs to very little, so the archive is small and only
  // the uncompressed size can lead to the refusal.
  const std::string huge(kMaxEntryBytes + 1, ' ');
  const auto path = zip_file(
      {{"manifest.json", kManifest}, {"presets/lenses.json", huge, 93, pack("zstd", huge)}});
  EXPECT_EQ(with_path("preview_backup", path),
            "error Failed to read presets/lenses.json: entry is larger than 64 MiB uncompressed");
}

// A sparse 1 GiB file whose end record claims a directory filling it: refused from the end
// record alone, without reading or making room for a gigabyte first.
TEST_F(BackupCommandsTest, ASparseArchiveClaimingAHugeDirectoryIsRefusedAtOnce) {
  // 2^30 is 1073741824, less the 22 bytes of the end record gives 1073741802. The directory claims
  // offset 0 and this size, so it ends exactly where the end record starts and the numbers agree
  // with the file's length.
  const std::uint32_t claimed = (1u << 30) - 22;
  std::string end;
  put32(end, 0x06054b50);
  put32(end, 0);
  put16(end, 1);
  put16(end, 1);
  put32(end, claimed);
  put32(end, 0);
  put16(end, 0);
  const auto path = home() / "sparse.glbackup";
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0);
  // Writing at that offset in an empty file leaves a hole before it, which takes no disk space on
  // file systems with sparse files and reads as zeros.
  ASSERT_EQ(::pwrite(fd, end.data(), end.size(), claimed), static_cast<ssize_t>(end.size()));
  ::close(fd);
  EXPECT_EQ(with_path("preview_backup", path),
            "error Failed to read backup archive: central directory too large for a backup "
            "(over 4 MiB)");
}

TEST_F(BackupCommandsTest, PreviewReportsConflictsByTrimmedLowerCaseKeysAndInvalidPresets) {
  // The stored maker ends in a space and the model begins with one, while the incoming camera has
  // "Leica" and "M6". They meet only if both sides are trimmed and lower-cased.
  save_camera("leica ", " M6", "Mine");
  // The second camera's maker is a single space, which counts as missing after trimming. It is
  // listed as invalid and not as a conflict, so one conflict remains.
  const std::string cameras =
      R"([{"id":"a","name":"In","manufacturer":"Leica","model":"M6","serial":"1",)"
      R"("created":"2020-01-01T00:00:00Z","modified":"2020-01-01T00:00:00Z"},)"
      R"({"id":"b","name":"Bad","manufacturer":" ","model":"M6","serial":"",)"
      R"("created":"2020-01-01T00:00:00Z","modified":"2020-01-01T00:00:00Z"}])";
  const std::string films = "[" + film_json("A", "") + "]";
  // Drops the three characters "ok " to leave the JSON. Had the command failed, value() would be
  // called on text that is no JSON.
  const json::Value preview =
      json::parse(with_path("preview_backup", zip_file({{"manifest.json", kManifest},
                                                        {"presets/cameras.json", cameras},
                                                        {"presets/films.json", films}}))
                      .substr(3))
          .value();
  ASSERT_EQ(preview["conflicts"].size(), 1u);
  EXPECT_EQ(preview["conflicts"][0]["kind"], "camera");
  EXPECT_EQ(preview["conflicts"][0]["incoming_index"], 0);
  EXPECT_EQ(preview["conflicts"][0]["existing"]["name"], "Mine");
  ASSERT_EQ(preview["invalid"].size(), 2u);
  EXPECT_EQ(preview["invalid"][0]["reason"], "Missing manufacturer");
  EXPECT_EQ(preview["invalid"][1]["reason"], "Missing ISO");
  EXPECT_EQ(preview["invalid"][1]["kind"], "film");
  // Totals count what the archive holds, invalid presets included: two cameras although one of
  // them cannot be imported.
  EXPECT_EQ(preview["totals"], (json::Value{{"cameras", 2}, {"films", 1}, {"lenses", 0}}));
}

// Here aperture_min is raw JSON, so it can be null and a text needs its own quotes, as in "0x1F"
// below. The focal length and aperture_max are quoted by this function.
std::string lens_json(const std::string& name, const std::string& focal_min,
                      const std::string& aperture_max, const std::string& aperture_min = "null") {
  return R"({"id":"x","name":")" + name + R"(","lens_name":")" + name +
         R"(","manufacturer":null,"model":null,"focal_min":")" + focal_min +
         R"(","focal_max":null,"focal_length_35mm":null,"aperture_max":")" + aperture_max +
         R"(","aperture_min":)" + aperture_min +
         R"(,"lens_serial":null,"icon":null,"created":"2020-01-01T00:00:00Z",)"
         R"("modified":"2020-01-02T00:00:00Z"})";
}

// Numbers ExifTool would misread are listed invalid; a name longer than a file name may be
// (which used to stop the import after the cameras, before the films and the configuration)
// is imported, in a file whose name is cut to fit.
TEST_F(BackupCommandsTest, PresetsThatCannotBeStoredAreListedInvalidAndTheRestImported) {
  const std::string long_name(250, 'F');
  // The valid presets stand between and after the invalid ones, so an import that stopped at the
  // first bad one would give lower counts. The configuration need not be JSON: "restored" comes
  // back as it is.
  const auto path =
      zip_file({{"manifest.json", kManifest},
                {"presets/cameras.json", "[" + camera_json("F3") + "," + camera_json(long_name) +
                                             "," + camera_json("FM2") + "]"},
                {"presets/films.json", "[" + film_json("Gold", "abc") + "," + film_json("Portra") +
                                           "," + film_json("Ektar", "1e3") + "]"},
                {"presets/lenses.json", "[" + lens_json("Wide", "4,000", "2") + "," +
                                            lens_json("Fast", "50", "-5") + "," +
                                            lens_json("Zoom", "24", "3.5", R"("0x1F")") + "," +
                                            lens_json("Normal", "50", "1.8", R"("")") + "]"},
                {"config/custom_config.json", "restored"}});
  // Films come before lenses, and within a kind the archive's order is kept. The last lens is
  // missing from the list because its empty aperture_min counts as not given.
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"film", "Invalid iso: abc (expected a whole number from 1 to 65535)"},
      {"film", "Invalid iso: 1e3 (expected a whole number from 1 to 65535)"},
      {"lens",
       "Invalid focal_min: 4,000 (expected a decimal number of millimetres from 1/4294967295 to "
       "4294967295)"},
      {"lens",
       "Invalid aperture_max: -5 (expected a decimal number from 1/4294967295 to "
       "4294967295)"},
      {"lens",
       "Invalid aperture_min: 0x1F (expected a decimal number from 1/4294967295 to "
       "4294967295)"},
  };
  auto reasons = [](const json::Value& invalid) {
    std::vector<std::pair<std::string, std::string>> out;
    for (const json::Value& item : invalid) out.emplace_back(item["kind"], item["reason"]);
    return out;
  };
  const json::Value preview = run_ok("preview_backup", R"({"path":)" + quoted(path.string()) + "}");
  // Fatal on a mismatch, because the lines below index into the list by position.
  ASSERT_EQ(reasons(preview["invalid"]), expected);
  // The index counts all films of the archive, valid ones too: Gold is 0, Portra 1 and Ektar 2,
  // though Ektar is only the second invalid film.
  EXPECT_EQ(preview["invalid"][1]["incoming_index"], 2);
  EXPECT_EQ(preview["invalid"][1]["incoming"]["name"], "Ektar");

  const json::Value summary = run_ok("import_backup", R"({"path":)" + quoted(path.string()) + "}");
  EXPECT_EQ(reasons(summary["invalid"]), expected);
  // The camera with the 250-letter name is among the three, so a long name is shortened for the
  // file only and is no reason to refuse the preset.
  EXPECT_EQ(summary["cameras_added"], 3);
  EXPECT_EQ(summary["films_added"], 1);
  EXPECT_EQ(summary["lenses_added"], 1);
  EXPECT_EQ(summary["config_restored"], true);
  // "camera_" + 233 letters + "_4294967295" + ".txt" is 255 bytes.
  EXPECT_EQ(names_in(presets_dir()),
            (std::vector<std::string>{"camera_F3.txt", "camera_" + std::string(233, 'F') + ".txt",
                                      "camera_FM2.txt", "film_Portra.txt", "lens_Normal.txt"}));
  EXPECT_EQ(read(app_data_dir() / "custom_config.json"), "restored");
}

struct KeyCase {
  const char* label;
  models::LensPreset a, b;
  bool collide;
};

models::LensPreset lens(const char* name, std::optional<std::string> maker,
                        std::optional<std::string> model, const char* min,
                        std::optional<std::string> max, const char* aperture) {
  return models::LensPreset::create(name, maker, model, min, max, aperture, std::nullopt,
                                    std::nullopt, std::nullopt);
}

TEST(BackupKeysTest, LensKeysUseTheMakerFormWhenBothPartsArePresent) {
  // The maker form needs both maker and model after trimming. So a model without a maker is
  // ignored in the third case, and in the fourth a blank model sends one lens to the name form
  // while the other keeps the maker form, which makes the keys differ.
  const KeyCase kCases[] = {
      {"maker form ignores the lens name", lens("A", "Zeiss", "Planar", "80", std::nullopt, "2.8"),
       lens("B", "zeiss", "PLANAR ", "80", std::nullopt, "2.8"), true},
      {"name form compares names", lens("A", std::nullopt, std::nullopt, "50", "", "2"),
       lens("B", std::nullopt, std::nullopt, "50", std::nullopt, "2"), false},
      {"name form with absent and empty max", lens("Ä lens", std::nullopt, "x", "50", "", "2"),
       lens("ä LENS", std::nullopt, std::nullopt, "50", std::nullopt, "2"), true},
      {"an empty model falls back to the name form",
       lens("A", "Zeiss", " ", "80", std::nullopt, "2.8"),
       lens("B", "Zeiss", "Planar", "80", std::nullopt, "2.8"), false},
  };
  for (const KeyCase& c : kCases) {
    EXPECT_EQ(conflict_key(c.a) == conflict_key(c.b), c.collide) << c.label;
  }
  // A lens without a name has no key at all, even where maker and model would be enough to build
  // one.
  EXPECT_EQ(conflict_key(lens("", "Zeiss", "Planar", "80", std::nullopt, "2.8")), std::nullopt);
  // The name form joins name, shortest focal length, longest focal length and aperture with bars.
  // With only the name present, three bars remain after it.
  EXPECT_EQ(conflict_key(lens("N", std::nullopt, std::nullopt, "", std::nullopt, "")), "n|||");
}

// Sets just maker and model, the two parts a camera's key is made from. Its name plays no part.
models::CameraPreset camera(const std::string& manufacturer, const std::string& model) {
  models::CameraPreset preset;
  preset.manufacturer = manufacturer;
  preset.model = model;
  return preset;
}

// Capitals meet their lower-case spelling by the full mapping, which can change a letter by
// its place (a final sigma) or into two characters (a dotted capital I).
TEST(BackupKeysTest, PartsCompareByTheUnicodeLowerCaseMapping) {
  struct Case {
    const char* label;
    const char* a;
    const char* b;
    bool collide;
  };
  const Case kCases[] = {
      {"final sigma", "\u039F\u0394\u039F\u03A3", "\u03BF\u03B4\u03BF\u03C2", true},
      {"sigma inside a word", "\u039F\u03A3\u039F", "\u03BF\u03C3\u03BF", true},
      {"dotted capital I", "\u0130zmir", "i\u0307zmir", true},
      {"the dot is kept", "\u0130zmir", "izmir", false},
      {"sharp s", "Stra\u1E9Ee", "stra\u00DFe", true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    // The second model also differs by a leading space and its case, so trimming has to work
    // together with the mapping.
    EXPECT_EQ(conflict_key(camera(c.a, "M6")) == conflict_key(camera(c.b, " m6")), c.collide);
    // Maker, format and ISO are equal on both sides, so film_name alone decides whether the film
    // keys meet.
    models::FilmPreset a, b;
    a.manufacturer = b.manufacturer = "Kodak";
    a.format = b.format = "35mm";
    a.iso = b.iso = "400";
    a.film_name = c.a;
    b.film_name = c.b;
    EXPECT_EQ(conflict_key(a) == conflict_key(b), c.collide);
  }
}

// Once seen as a conflict, the capitalised camera is skipped instead of added a second time.
TEST_F(BackupCommandsTest, ACapitalisedGreekOrTurkishNameConflictsOnRestore) {
  save_camera("\u03BF\u03B4\u03BF\u03C2", "i\u0307zmir", "Mine");
  const std::string incoming =
      R"([{"id":"a","name":"In","manufacturer":"\u039F\u0394\u039F\u03A3","model":"\u0130ZMIR",)"
      R"("serial":"","created":"2020-01-01T00:00:00Z","modified":"2020-01-01T00:00:00Z"}])";
  const auto path = zip_file({{"manifest.json", kManifest}, {"presets/cameras.json", incoming}});
  const json::Value preview = run_ok("preview_backup", R"({"path":)" + quoted(path.string()) + "}");
  ASSERT_EQ(preview["conflicts"].size(), 1u);
  EXPECT_EQ(preview["conflicts"][0]["existing"]["name"], "Mine");
  const json::Value summary = run_ok("import_backup", R"({"path":)" + quoted(path.string()) + "}");
  EXPECT_EQ(summary["cameras_added"], 0);
  EXPECT_EQ(summary["cameras_skipped"], 1);
  EXPECT_EQ(run_ok("load_camera_presets").size(), 1u);
}

TEST_F(BackupCommandsTest, ImportAppliesDecisionsAndKeepsOrWritesFiles) {
  save_film("Portra");        // stored, conflicts with incoming 0 and 2
  save_film("Ektar", "100");  // stored, conflicts with incoming 4; Gold 3 conflicts with Gold 1
  const std::string stored_id = (presets_dir() / "film_Portra.txt").string();
  // Incoming films by index: 0 Portra with the stored id, 1 Gold, 2 Portra with a foreign id, 3
  // Gold again, 4 Ektar.
  const std::string films = "[" + film_json("Portra", "400", stored_id) + "," +
                            film_json("Gold", "200") + "," + film_json("Portra") + "," +
                            film_json("Gold", "200") + "," + film_json("Ektar", "100") + "]";
  const auto path = zip_file({{"manifest.json", kManifest}, {"presets/films.json", films}});
  // With no decisions only Gold 1 is new, while 0, 2, 3 and 4 are skipped: "1 0 4", and 2 stored
  // plus 1 added makes 3 films. Adding index 0 moves one from skipped to added, "2 0 3" and 4
  // films. A replacement leaves the number of films alone.
  const struct {
    const char* label;
    const char* decisions;
    const char* counts;  // added, replaced, skipped
    std::size_t films_after;
  } kCases[] = {
      {"no decisions skip every conflict", "[]", "1 0 4", 3},
      {"add keeps the stored one and writes a new file",
       R"([{"kind":"film","incoming_index":0,"action":"add"}])", "2 0 3", 4},
      {"the later decision counts",
       R"([{"kind":"film","incoming_index":2,"action":"add"},["film",2,"replace"]])", "1 1 3", 3},
      {"a duplicate inside the archive conflicts with the first",
       R"([{"kind":"film","incoming_index":3,"action":"replace"}])", "1 1 3", 3},
      {"other words and kinds skip",
       R"([{"kind":"film","incoming_index":0,"action":"Replace"},)"
       R"({"kind":"Film","incoming_index":2,"action":"add"},{"kind":"film","incoming_index":9,"action":"add"}])",
       "1 0 4", 3},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.label);
    // Each case starts from the same two stored films. Presets added by an earlier case would turn
    // into conflicts and change the counts.
    std::filesystem::remove_all(presets_dir());
    std::filesystem::create_directories(presets_dir());
    save_film("Portra");
    save_film("Ektar", "100");
    const json::Value summary =
        run_ok("import_backup_with_decisions",
               R"({"path":)" + quoted(path.string()) + R"(,"decisions":)" + c.decisions + "}");
    const std::string counts = std::to_string(summary["films_added"].get<int>()) + " " +
                               std::to_string(summary["films_replaced"].get<int>()) + " " +
                               std::to_string(summary["films_skipped"].get<int>());
    EXPECT_EQ(counts, c.counts);
    EXPECT_EQ(run_ok("load_film_presets").size(), c.films_after);
    // Whatever the decision, the stored Portra keeps its file, even when the incoming film that
    // replaces it carries another id.
    EXPECT_TRUE(std::filesystem::exists(stored_id));
  }
  // Replace keeps the stored id and takes the incoming times.
  std::filesystem::remove_all(presets_dir());
  std::filesystem::create_directories(presets_dir());
  save_film("Portra");
  run_ok("import_backup_with_decisions",
         R"({"path":)" + quoted(path.string()) + R"(,"decisions":[["film",0,"replace"]]})");
  for (const json::Value& film : run_ok("load_film_presets")) {
    if (film["id"] != stored_id) continue;
    EXPECT_EQ(film["created"], "2020-01-01T00:00:00Z");
    EXPECT_EQ(film["modified"], "2020-01-02T00:00:00Z");
  }
  EXPECT_EQ(run("import_backup_with_decisions",
                R"({"path":)" + quoted(path.string()) + R"(,"decisions":{}})"),
            "error invalid args `decisions` for command `import_backup_with_decisions`: invalid "
            "type: map, expected a sequence");
  // A negative index already fails when the arguments are parsed, whereas index 9 in the table
  // above is well formed and simply matches no film.
  EXPECT_TRUE(run("import_backup_with_decisions",
                  R"({"path":)" + quoted(path.string()) +
                      R"(,"decisions":[{"kind":"film","incoming_index":-1,"action":"add"}]})")
                  .starts_with("error invalid args `decisions`"));
}

// The configuration is restored under the lock its other writers take (a sync of another
// process, say), waited for only a few seconds and never while the store is held: a restore
// that cannot have it changes nothing and says which file is in use.
TEST_F(BackupCommandsTest, ARestoreWaitsForTheConfigurationsLockAndNamesItsFile) {
  save_film("Portra");
  ASSERT_EQ(run("save_custom_config", R"({"config":"original"})"), "ok null");
  ASSERT_TRUE(export_with(R"(["global",true,true,true,true])", archive()).starts_with("ok"));
  // With the film deleted, an import that stored presets before failing on the configuration would
  // bring it back. The count of 0 further down rules this out.
  ASSERT_EQ(
      run("delete_film_preset",
          R"({"id":)" + quoted(run_ok("load_film_presets")[0]["id"].get<std::string>()) + "}"),
      "ok null");
  ASSERT_EQ(run("save_custom_config", R"({"config":"changed"})"), "ok null");
  const std::filesystem::path config = app_data_dir() / "custom_config.json";
  std::filesystem::path lock_file = config;
  lock_file += ".lock";
  // Opened without O_CREAT, so the test also requires that saving the configuration has left its
  // lock file in place.
  const int fd = ::open(lock_file.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  // flock locks belong to the opened file, so this one blocks the command even inside the same
  // process. LOCK_NB makes the test fail at once, instead of hanging, if the lock is already held.
  ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
  EXPECT_EQ(with_path("import_backup", archive()),
            "error Failed to restore custom config: " + config.string() +
                " is in use by another GrainLedger; try again");
  ::close(fd);
  EXPECT_EQ(read(config), "changed");
  EXPECT_EQ(run_ok("load_film_presets").size(), 0u);
  // Closing the descriptor released the lock, so the same import now succeeds and brings back both
  // the configuration and the film.
  EXPECT_TRUE(with_path("import_backup", archive()).starts_with("ok"));
  EXPECT_EQ(read(config), "original");
}

TEST_F(BackupCommandsTest, ExportThenImportRoundTripsAndRestoresTheConfiguration) {
  save_film("Portra");
  save_camera("Leica", "M6", "Leica M6");
  ASSERT_EQ(run("save_custom_config", R"({"config":"original"})"), "ok null");
  ASSERT_TRUE(export_with(R"(["global",true,true,true,true])", archive()).starts_with("ok"));
  ASSERT_EQ(run("save_custom_config", R"({"config":"changed"})"), "ok null");
  // The presets are still stored and so count as conflicts, skipped for want of decisions. The
  // configuration has no such choice and is overwritten whenever the archive holds it.
  EXPECT_EQ(with_path("import_backup", archive()),
            R"(ok {"cameras_added":0,"cameras_replaced":0,"cameras_skipped":1,"films_added":0,)"
            R"("films_replaced":0,"films_skipped":1,"lenses_added":0,"lenses_replaced":0,)"
            R"("lenses_skipped":0,"config_restored":true,"invalid":[]})");
  EXPECT_EQ(read(app_data_dir() / "custom_config.json"), "original");
  // Without the entry the configuration stays as it is.
  ASSERT_TRUE(export_with(R"(["films",false,true,false,false])", archive()).starts_with("ok"));
  ASSERT_EQ(run("save_custom_config", R"({"config":"kept"})"), "ok null");
  EXPECT_EQ(
      run_ok("import_backup", R"({"path":)" + quoted(archive().string()) + "}")["config_restored"],
      false);
  EXPECT_EQ(read(app_data_dir() / "custom_config.json"), "kept");
  poison_store();
  EXPECT_EQ(with_path("import_backup", archive()), kPoisoned);
  EXPECT_EQ(with_path("preview_backup", archive()), kPoisoned);
}

// A lens the lens form saves ("50.", ".95") is restored from its backup, not turned away.
TEST_F(BackupCommandsTest, ALensOfFiftyPointAndPointNinetyFiveRoundTrips) {
  // Both numbers lack digits on one side of the point and still have to pass the check that turns
  // away "4,000" and "0x1F".
  ASSERT_TRUE(run("save_lens_preset", R"({"preset":)" + lens_json("Noct", "50.", ".95") + "}")
                  .starts_with("ok"));
  ASSERT_TRUE(export_with(R"(["lenses",false,false,true,false])", archive()).starts_with("ok"));
  // Without clearing the folder the lens would conflict with itself and be skipped, and
  // lenses_added would be 0.
  std::filesystem::remove_all(presets_dir());
  std::filesystem::create_directories(presets_dir());
  const json::Value preview =
      run_ok("preview_backup", R"({"path":)" + quoted(archive().string()) + "}");
  EXPECT_TRUE(preview["invalid"].empty()) << preview.dump();
  const json::Value summary =
      run_ok("import_backup", R"({"path":)" + quoted(archive().string()) + "}");
  EXPECT_EQ(summary["lenses_added"], 1);
  EXPECT_TRUE(summary["invalid"].empty()) << summary.dump();
  const json::Value lenses = run_ok("load_lens_presets");
  ASSERT_EQ(lenses.size(), 1u);
  // The texts come back exactly as typed, not rewritten as 50.0 or 0.95.
  EXPECT_EQ(lenses[0]["focal_min"], "50.");
  EXPECT_EQ(lenses[0]["aperture_max"], ".95");
}

// A name longer than a file name may be is stored whole, in a file whose name is cut to fit
// with room for a counter, and comes back whole from a backup and (inside the composed name)
// from the plain-text backup. Two films of each name make the numbered files.
TEST_F(BackupCommandsTest, LongNamesAreSavedExportedRestoredAndImported) {
  std::string umlauts;  // 250 characters, 500 bytes
  for (int i = 0; i < 250; ++i) umlauts += "\u00C4";
  const std::vector<std::string> names = {std::string(250, 'L'), umlauts};
  for (const std::string& name : names) {
    // The ISO is not part of the file name, so the second film of a name gets the same base and
    // needs the counter "_2". The ISO does keep the two from conflicting on import.
    save_film(name, "400");
    save_film(name, "100");
  }
  // "film_" and 235 letters are 240 bytes. The longest counter "_4294967295" adds 11 and ".txt" 4,
  // which makes 255. For cameras the longer prefix leaves 233 letters.
  const std::string cut_l = "film_" + std::string(235, 'L');
  const std::string cut_a = "film_" + std::string(235, 'a');
  const std::vector<std::string> files = {cut_l + ".txt", cut_l + "_2.txt", cut_a + ".txt",
                                          cut_a + "_2.txt"};
  // The expected list is in byte order: L comes before a, and the dot of ".txt" before the
  // underscore of "_2.txt".
  ASSERT_EQ(names_in(presets_dir()), files);
  // The file holds the full 500-byte name. Only the file's own name is shortened, so loading does
  // not depend on it.
  EXPECT_NE(read(presets_dir() / (cut_a + ".txt")).find("Preset Name: " + umlauts + "\n"),
            std::string::npos);
  // Sorted so that the comparisons do not depend on the order in which presets are loaded.
  auto stored_names = [&] {
    std::vector<std::string> out;
    for (const json::Value& film : run_ok("load_film_presets")) out.push_back(film["name"]);
    std::sort(out.begin(), out.end());
    return out;
  };
  const std::vector<std::string> saved = stored_names();
  EXPECT_EQ(saved, (std::vector<std::string>{names[0], names[0], names[1], names[1]}));

  ASSERT_TRUE(export_with(R"(["films",false,true,false,false])", archive()).starts_with("ok"));
  // The films must be gone before the import, or all four would be skipped as conflicts.
  for (const std::string& file : files) std::filesystem::remove(presets_dir() / file);
  const json::Value restored =
      run_ok("import_backup", R"({"path":)" + quoted(archive().string()) + "}");
  EXPECT_EQ(restored["films_added"], 4);
  EXPECT_EQ(restored["invalid"], json::Value::array());
  EXPECT_EQ(names_in(presets_dir()), files);
  EXPECT_EQ(stored_names(), saved);

  const auto text_backup = home() / "presets.txt";
  ASSERT_EQ(run("export_all_presets", R"({"path":)" + quoted(text_backup.string()) + "}"),
            "ok null");
  // This time the stored films stay. The plain-text import adds four more under composed names, so
  // eight are stored afterwards.
  EXPECT_EQ(run_ok("import_presets",
                   R"({"path":)" + quoted(text_backup.string()) + "}")["films_imported"],
            4);
  std::vector<std::string> expected = saved;
  // A composed name is maker, film name and ISO, such as "Kodak", the 250 letters and "400", and
  // is therefore even longer than the names saved at the start.
  for (const std::string& name : names) {
    for (const char* iso : {"400", "100"}) expected.push_back("Kodak " + name + " " + iso);
  }
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(stored_names(), expected);
  // Counted in bytes, as the usual limit for a file name is, and checked for the files of the
  // composed names as well.
  for (const std::string& file : names_in(presets_dir())) EXPECT_LE(file.size(), 255u) << file;
}

}  // namespace
}  // namespace gl::backup
