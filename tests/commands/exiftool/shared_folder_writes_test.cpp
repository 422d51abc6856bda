// Every writer of photos (the write in place and from a source, both erasers, the companion
// import) with the real ExifTool, where other users share the photo's folder: another user
// opening the new file reads nothing, a name that ExifTool's output codes would expand is only
// a name, a link someone else put at the photo's name or on the way to it is refused (for the
// copy and the DNG conversion too), a photo's name turned into a link to a private file while
// ExifTool runs leaves that file as it was, and a hard-linked photo's name given to another
// user's file before its copy-in leaves that file as it was. Also: what ExifTool makes of each
// format read from a descriptor equals what it makes of it by name.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vips/vips.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "commands/command_table.h"
#include "commands/dng/dng.h"
#include "commands/dng/synthetic_raw.h"
#include "commands/exiftool/exiftool.h"
#include "commands/files/files.h"
#include "commands/gldata/gldata.h"
#include "commands/metadata/metadata.h"
#include "core/safe_write/copy_in.h"
#include "core/safe_write/temporary_file.h"
#include "core/safe_write/write_target.h"
#include "support/dispatch_harness.h"
#include "support/expect.h"
#include "support/temp_home.h"
#include "support/test_files.h"

namespace gl::exiftool {
namespace {

namespace fs = std::filesystem;
using testing::read_file;

constexpr const char* kExifTool = "/usr/bin/exiftool";
constexpr uid_t kOther = 4242;

void make_image(const fs::path& path, VipsBandFormat format = VIPS_FORMAT_UCHAR) {
  static const bool ready = VIPS_INIT("grainledger_tests") == 0;
  ASSERT_TRUE(ready);
  VipsImage* black = nullptr;
  VipsImage* cast = nullptr;
  ASSERT_EQ(vips_black(&black, 8, 6, "bands", 3, nullptr), 0);
  ASSERT_EQ(vips_cast(black, &cast, format, nullptr), 0);
  const int saved = vips_image_write_to_file(cast, path.c_str(), nullptr);
  g_object_unref(black);
  g_object_unref(cast);
  ASSERT_EQ(saved, 0) << vips_error_buffer();
}

// Tags a photo by name with the real ExifTool (the test's own set-up).
void tag(const fs::path& photo, std::vector<std::string> args) {
  args.insert(args.begin(), "-overwrite_original");
  args.push_back(photo.string());
  auto output = run(kExifTool, args);
  ASSERT_TRUE(output && output->ok()) << (output ? output->stderr_text() : output.error());
}

std::string tag_of(const fs::path& photo, const std::string& name) {
  auto output = run(kExifTool, {"-s3", "-" + name, photo.string()});
  return output && output->ok() ? output->stdout_text() : "(unreadable)";
}

// How many bytes another user (kOther) reads of `path`, opening it at once and reading it to
// its end; -1 when it cannot be opened.
long read_as_other_user(const fs::path& path) {
  int report[2];
  if (::pipe(report) != 0) return -2;
  const pid_t child = ::fork();
  if (child == 0) {
    long got = -1;
    if (::setgroups(0, nullptr) == 0 && ::setresgid(kOther, kOther, kOther) == 0 &&
        ::setresuid(kOther, kOther, kOther) == 0) {
      const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
      if (fd >= 0) {
        got = 0;
        char buffer[4096];
        for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) got += n;
      }
    }
    [[maybe_unused]] const ssize_t sent = ::write(report[1], &got, sizeof got);
    ::_exit(0);
  }
  ::close(report[1]);
  long got = -2;
  if (::read(report[0], &got, sizeof got) != sizeof got) got = -2;
  ::close(report[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  return got;
}

enum class Writer { kWrite, kWriteFromSource, kEraseAll, kEraseOwn, kImport, kCopy, kConvert };

const char* writer_name(Writer writer) {
  switch (writer) {
    case Writer::kWrite:
      return "Write";
    case Writer::kWriteFromSource:
      return "WriteFromSource";
    case Writer::kEraseAll:
      return "EraseAll";
    case Writer::kEraseOwn:
      return "EraseOwn";
    case Writer::kImport:
      return "Import";
    case Writer::kCopy:
      return "Copy";
    case Writer::kConvert:
      return "Convert";
  }
  return "";
}

constexpr Writer kWriters[] = {Writer::kWrite, Writer::kWriteFromSource, Writer::kEraseAll,
                               Writer::kEraseOwn, Writer::kImport};
// And the writers of a user's file that read none: the copy's target, the DNG's output.
constexpr Writer kEveryWriter[] = {Writer::kWrite,    Writer::kWriteFromSource, Writer::kEraseAll,
                                   Writer::kEraseOwn, Writer::kImport,          Writer::kCopy,
                                   Writer::kConvert};

class SharedFolderWrites : public ::testing::Test {
 protected:
  SharedFolderWrites() {
    metadata::register_metadata_commands(table_);
    gldata::register_gldata_commands(table_);
    backend_.home.set("PATH", fs::path("/usr/bin:/bin"));
    fs::create_directories(staging_);
  }

  // A JPEG with the tags every writer changes, at `photo`: made under a plain name beside it
  // and renamed, so that ExifTool never sees the name under test.
  void make_photo(const fs::path& photo) {
    const fs::path plain = photo.parent_path() / "setup.jpg";
    make_image(plain);
    tag(plain, {"-Make=Old", "-ISO=400", "-LensModel=Old lens"});
    fs::rename(plain, photo);
  }

  // Runs `writer` on `photo`; answers its answer as the command interface gives it.
  std::string write(Writer writer, const fs::path& photo) {
    const json::Value paths = {photo.string()};
    const json::Value record = {{"camera_make", "Nikon"}};
    switch (writer) {
      case Writer::kWrite:
        return run("write_metadata", {{"photoPaths", paths}, {"metadata", record}});
      case Writer::kWriteFromSource: {
        const fs::path source = staging_ / "source.jpg";
        if (!fs::exists(source)) make_photo(source);
        return run(
            "write_metadata",
            {{"photoPaths", paths}, {"metadata", record}, {"sourcePaths", {source.string()}}});
      }
      case Writer::kEraseAll:
        return run("clear_all_metadata", {{"photoPaths", paths}});
      case Writer::kEraseOwn:
        return run("clear_grainledger_metadata",
                   {{"photoPaths", paths}, {"includeIso", true}, {"includeLens", true}});
      case Writer::kImport: {
        const fs::path roll = staging_ / "roll.gldata";
        testing::write_file(
            roll,
            R"({"version":"1","exported":"x","source":"s","records":[)"
            R"({"camera":{"make":"Nikon","model":"FM2"},"lens":{"name":"Nikkor","focal_length":"50"},)"
            R"("film":{"manufacturer":"Kodak","type":"Portra","iso":"400"},)"
            R"("exif":{"date_time_original":"2024:05:01 10:00:00","exposure_time":"1/125",)"
            R"("f_number":"8","exposure_compensation":"0","flash":"No Flash"}}]})");
        return run("import_gldata", {{"gldataPath", roll.string()}, {"photoPaths", paths}});
      }
      case Writer::kCopy: {
        if (!fs::exists(copied_)) make_photo(copied_);
        auto copied = files::copy_file(copied_.string(), photo.string());
        return copied ? "ok" : "error " + copied.error();
      }
      case Writer::kConvert: {
        const fs::path raw = staging_ / "scan.dng";
        if (!fs::exists(raw)) testing::SyntheticRaw{}.write(raw);
        auto converted = dng::convert_to_dng_impl(raw.string(), photo.string(), backend_.logger);
        return converted ? "ok" : "error " + converted.error();
      }
    }
    return "";
  }

  // The answer of a writer that wrote its one photo.
  static std::string success(Writer writer) {
    switch (writer) {
      case Writer::kImport:
        return "ok \"Successfully applied metadata to 1 photos\"";
      case Writer::kEraseAll:
        return R"(ok {"cleared":1,"failures":[]})";
      case Writer::kCopy:
      case Writer::kConvert:
        return "ok";
      default:
        return "ok 1";
    }
  }

  // The answer of a writer whose one photo, `photo`, failed with `text`.
  static std::string failure(Writer writer, const fs::path& photo, const std::string& text) {
    switch (writer) {
      case Writer::kWrite:
      case Writer::kWriteFromSource:
        return "error " + text;
      case Writer::kEraseAll:
        return "ok " +
               json::write_compact(json::Value{
                   {"cleared", 0}, {"failures", {{{"photo", photo.string()}, {"reason", text}}}}});
      case Writer::kEraseOwn:
        return "ok 0";
      case Writer::kImport:
        return "error Completed with errors:\nPhoto 1: " + text + "\n\nSuccessful: 0/1";
      case Writer::kCopy:
        return "error Failed to copy file: " + text;
      case Writer::kConvert:
        return "error Failed to create output file: " + text;
    }
    return "";
  }

  // Whether the writer's change is in `photo`, read back by the real ExifTool.
  bool written(Writer writer, const fs::path& photo) const {
    switch (writer) {
      case Writer::kWrite:
      case Writer::kWriteFromSource:
      case Writer::kImport:
        return tag_of(photo, "Make") == "Nikon\n";
      case Writer::kEraseAll:
        return tag_of(photo, "Make").empty();
      case Writer::kEraseOwn:
        return tag_of(photo, "ISO").empty() && tag_of(photo, "LensModel").empty();
      case Writer::kCopy:
        return read_file(photo) == read_file(copied_);
      case Writer::kConvert:
        return read_file(photo).starts_with("II*");
    }
    return false;
  }

  // Lets another user reach folders inside the test's own (made 0700).
  void open_the_way() {
    for (fs::path at = backend_.home.home(); at != backend_.home.root().parent_path();
         at = at.parent_path()) {
      ::chmod(at.c_str(), 0711);
    }
  }

  // A private JPEG of the user's own (0600, its own Make) in a folder of its own.
  fs::path make_private_photo() {
    const fs::path folder = backend_.home.home() / "private";
    fs::create_directories(folder);
    const fs::path victim = folder / "private.jpg";
    make_image(victim);
    tag(victim, {"-Make=Victim", "-ISO=100", "-LensModel=Private lens"});
    ::chmod(victim.c_str(), 0600);
    return victim;
  }

  std::string run(const std::string& name, const json::Value& args) {
    return testing::call(table_, backend_.app, name, json::write_compact(args));
  }

  testing::Backend backend_;
  CommandTable table_;
  fs::path staging_ = backend_.home.home() / "staging";
  fs::path copied_ = staging_ / "copied.jpg";  // what the copy writes
};

// ---- names that ExifTool's output codes would expand ------------------------------------------

struct NameCase {
  Writer writer;
  const char* name;
};

void PrintTo(const NameCase& c, std::ostream* out) {
  *out << writer_name(c.writer) << " of \"" << c.name << '"';
}

class OutputCodeNames : public SharedFolderWrites,
                        public ::testing::WithParamInterface<NameCase> {};

TEST_P(OutputCodeNames, AreOnlyNames) {
  const auto [writer, name] = GetParam();
  const fs::path roll = backend_.home.home() / "roll";
  fs::create_directories(roll);
  const fs::path photo = roll / name;
  make_photo(photo);
  EXPECT_EQ(write(writer, photo), success(writer));
  EXPECT_TRUE(written(writer, photo));
  // Nothing else is made beside the photo: no tagged copy, no folder tree.
  EXPECT_EQ(testing::names_in(roll), std::vector<std::string>{name});
  EXPECT_TRUE(fs::is_empty(backend_.home.app_data() / "pending_writes"));
}

std::vector<NameCase> name_cases() {
  std::vector<NameCase> out;
  for (const Writer writer : kWriters) {
    for (const char* name : {"100%crop.jpg", "x%e.jpg", "a%dz.jpg", "%f%c.jpg", "b%-2f%%.jpg"}) {
      out.push_back({writer, name});
    }
  }
  return out;
}

std::string name_case_name(const ::testing::TestParamInfo<NameCase>& info) {
  std::string name = std::string(writer_name(info.param.writer)) + "_";
  for (const char c : std::string(info.param.name)) name += std::isalnum(c) ? c : '_';
  return name + std::to_string(info.index);
}

INSTANTIATE_TEST_SUITE_P(EveryWriter, OutputCodeNames, ::testing::ValuesIn(name_cases()),
                         name_case_name);

// ---- folders others may write ---------------------------------------------------------------

struct SharedCase {
  Writer writer;
  mode_t folder_mode;  // 0777, or sticky 01777
};

void PrintTo(const SharedCase& c, std::ostream* out) {
  *out << writer_name(c.writer) << " in a " << (c.folder_mode & S_ISVTX ? "sticky " : "")
       << "folder anyone may write";
}

class InASharedFolder : public SharedFolderWrites,
                        public ::testing::WithParamInterface<SharedCase> {
 protected:
  void SetUp() override {
    shared_ = backend_.home.home() / "shared";
    fs::create_directories(shared_);
    ::chmod(shared_.c_str(), GetParam().folder_mode);
  }
  fs::path shared_;
};

// A private photo is written while another user watches the folder: whatever they open of the
// new file beside it, at the moment it holds the whole tagged photo, gives them nothing.
TEST_P(InASharedFolder, AnotherUserReadsNothingOfTheNewFile) {
  if (::geteuid() != 0) GTEST_SKIP() << "another user's open needs root here";
  const Writer writer = GetParam().writer;
  open_the_way();
  const fs::path photo = shared_ / "frame.jpg";
  make_photo(photo);
  ::chmod(photo.c_str(), 0600);
  std::vector<long> read;
  gl::fs::set_commit_step_for_testing([&](gl::fs::CommitStep step, const fs::path& temporary) {
    if (step == gl::fs::CommitStep::kOpenChildFile) read.push_back(read_as_other_user(temporary));
  });
  const std::string answer = write(writer, photo);
  gl::fs::set_commit_step_for_testing({});
  EXPECT_EQ(answer, success(writer));
  EXPECT_TRUE(written(writer, photo));
  ASSERT_FALSE(read.empty()) << "the new file was never looked at";
  for (const long bytes : read) EXPECT_EQ(bytes, -1) << "another user opened the new file";
  EXPECT_EQ(testing::names_in(shared_), std::vector<std::string>{"frame.jpg"});
  // A photo rewritten keeps its own mode; one made from a source takes the source's.
  struct stat info {};
  ::stat(photo.c_str(), &info);
  if (writer != Writer::kWriteFromSource) {
    EXPECT_EQ(info.st_mode & 07777, 0600u);
  }
}

// Someone else put a link to the user's private photo at a shared photo's name: it is not
// followed, and the private photo is neither rewritten nor copied.
TEST_P(InASharedFolder, ALinkAnotherUserPutThereIsRefused) {
  if (::geteuid() != 0) GTEST_SKIP() << "a link of another user needs root here";
  const Writer writer = GetParam().writer;
  const fs::path victim = make_private_photo();
  const std::string victim_bytes = read_file(victim);
  const fs::path photo = shared_ / "frame.jpg";
  fs::create_symlink(victim, photo);
  ASSERT_EQ(::lchown(photo.c_str(), kOther, kOther), 0);

  EXPECT_EQ(write(writer, photo), failure(writer, photo, gl::fs::untrusted_link_text(photo)));
  EXPECT_EQ(read_file(victim), victim_bytes);
  EXPECT_EQ(testing::names_in(shared_), std::vector<std::string>{"frame.jpg"});
  EXPECT_TRUE(fs::is_symlink(photo));
  EXPECT_EQ(testing::names_in(victim.parent_path()), std::vector<std::string>{"private.jpg"});
}

// Between the program's look at the photo and ExifTool's read, someone renames a link to the
// user's private photo onto the shared photo's name. ExifTool reads the photo that was looked
// at, and nothing replaces the name: the private photo stays as it was and no copy of it is
// made anywhere.
TEST_P(InASharedFolder, APhotoNameFlippedToALinkLeavesThePrivateFileAlone) {
  const Writer writer = GetParam().writer;
  const fs::path victim = make_private_photo();
  const std::string victim_bytes = read_file(victim);
  const fs::path photo = shared_ / "frame.jpg";
  make_photo(photo);
  const std::string photo_bytes = read_file(photo);
  // ExifTool as the other user's flip finds it: the name changes just as ExifTool starts.
  const fs::path bin = backend_.home.home() / "bin";
  const fs::path done = bin / "flipped";
  testing::write_script(bin, "exiftool",
                        "case \" $* \" in *\" -o \"*) [ -e '" + done.string() + "' ] || { mv '" +
                            photo.string() + "' '" + photo.string() + ".moved'; ln -s '" +
                            victim.string() + "' '" + photo.string() + "'; : > '" + done.string() +
                            "'; };; esac\nexec " + kExifTool + " \"$@\"");
  backend_.home.set("PATH", fs::path(bin.string() + ":/usr/bin:/bin"));

  EXPECT_EQ(write(writer, photo), failure(writer, photo, changed_text(photo)));
  ASSERT_TRUE(fs::exists(done)) << "ExifTool did not run";
  EXPECT_EQ(read_file(victim), victim_bytes);
  EXPECT_EQ(testing::names_in(victim.parent_path()), std::vector<std::string>{"private.jpg"});
  EXPECT_EQ(testing::names_in(shared_), (std::vector<std::string>{"frame.jpg", "frame.jpg.moved"}));
  EXPECT_TRUE(fs::is_symlink(photo));
  EXPECT_EQ(read_file(shared_ / "frame.jpg.moved"), photo_bytes);
  EXPECT_TRUE(fs::is_empty(backend_.home.app_data() / "pending_writes"));
}

std::vector<SharedCase> shared_cases() {
  std::vector<SharedCase> out;
  for (const Writer writer : kWriters) {
    for (const mode_t mode : {mode_t{0777}, mode_t{01777}}) out.push_back({writer, mode});
  }
  return out;
}

INSTANTIATE_TEST_SUITE_P(EveryWriter, InASharedFolder, ::testing::ValuesIn(shared_cases()),
                         [](const ::testing::TestParamInfo<SharedCase>& info) {
                           return std::string(writer_name(info.param.writer)) +
                                  (info.param.folder_mode & S_ISVTX ? "Sticky" : "Open");
                         });

// ---- links on the way to the file, whoever put them there -------------------------------

struct LinkCase {
  Writer writer;
  mode_t folder_mode;  // of the folder the link is in, the caller's
  bool others;         // the link is another user's, else the caller's own
  bool on_the_way;     // the link is a folder on the way, else the file's own name
};

void PrintTo(const LinkCase& c, std::ostream* out) {
  *out << writer_name(c.writer) << " through " << (c.others ? "another user's" : "the caller's")
       << " link " << (c.on_the_way ? "to a folder on the way" : "at the name") << " in a 0"
       << std::oct << c.folder_mode << std::dec << " folder";
}

class LinksOnThePath : public SharedFolderWrites, public ::testing::WithParamInterface<LinkCase> {};

// A link to the user's private photo, or to its private folder, in a folder of theirs: another
// user's link where someone else may write the folder (a group, or anyone, sticky or not) is
// refused, named, and nothing behind it changes; the user's own link, or one in a folder only
// the user may write, is followed and the private photo written.
TEST_P(LinksOnThePath, AnotherUsersLinkInASharedFolderIsRefusedAndEveryOtherFollowed) {
  if (::geteuid() != 0) GTEST_SKIP() << "a link of another user needs root here";
  const auto [writer, mode, others, on_the_way] = GetParam();
  const fs::path victim = make_private_photo();
  const std::string victim_bytes = read_file(victim);
  const fs::path shared = backend_.home.home() / "shared";
  fs::create_directories(shared);
  ASSERT_EQ(::chown(shared.c_str(), 0, kOther), 0);
  ASSERT_EQ(::chmod(shared.c_str(), mode), 0);
  const fs::path link = shared / (on_the_way ? "roll" : "frame.jpg");
  fs::create_symlink(on_the_way ? victim.parent_path() : victim, link);
  if (others) {
    ASSERT_EQ(::lchown(link.c_str(), kOther, kOther), 0);
  }
  const fs::path photo = on_the_way ? link / victim.filename() : link;

  const std::string answer = write(writer, photo);
  if (others && (mode & 022) != 0) {
    EXPECT_EQ(answer, failure(writer, photo, gl::fs::untrusted_link_text(link)));
    EXPECT_EQ(read_file(victim), victim_bytes);
  } else {
    EXPECT_EQ(answer, success(writer));
    EXPECT_TRUE(written(writer, victim));
  }
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(testing::names_in(shared), std::vector<std::string>{link.filename().string()});
  EXPECT_EQ(testing::names_in(victim.parent_path()), std::vector<std::string>{"private.jpg"});
  const fs::path pending = backend_.home.app_data() / "pending_writes";
  EXPECT_TRUE(!fs::exists(pending) || fs::is_empty(pending));
}

std::vector<LinkCase> link_cases() {
  std::vector<LinkCase> out;
  for (const Writer writer : kEveryWriter) {
    for (const mode_t mode : {mode_t{0755}, mode_t{0775}, mode_t{0777}, mode_t{01777}}) {
      for (const bool others : {false, true}) {
        for (const bool on_the_way : {false, true})
          out.push_back({writer, mode, others, on_the_way});
      }
    }
  }
  return out;
}

INSTANTIATE_TEST_SUITE_P(EveryWriter, LinksOnThePath, ::testing::ValuesIn(link_cases()),
                         [](const ::testing::TestParamInfo<LinkCase>& info) {
                           const LinkCase& c = info.param;
                           char mode[8];
                           std::snprintf(mode, sizeof mode, "%04o", c.folder_mode);
                           return std::string(writer_name(c.writer)) + "_" + mode +
                                  (c.others ? "_Theirs" : "_Mine") +
                                  (c.on_the_way ? "_Folder" : "_Name");
                         });

// ---- a folder on the way turned into a link just after the walk ---------------------------

class WritersOfANewFile : public SharedFolderWrites,
                          public ::testing::WithParamInterface<Writer> {};

// Just after the path to the new file was walked, another user of a folder anyone may write
// renames the folder on the way aside and puts a link to the user's private folder at its
// name. Nothing goes into the private folder: the copy and the DNG land in the folder that was
// walked; the write from a source, whose folder was not there yet, is refused naming the link.
TEST_P(WritersOfANewFile, AFolderOnTheWaySwappedForALinkAfterTheWalkGetsNothingWhereItLeads) {
  if (::geteuid() != 0) GTEST_SKIP() << "a link of another user needs root here";
  const Writer writer = GetParam();
  const fs::path victim = make_private_photo();
  const fs::path private_folder = victim.parent_path();
  ASSERT_EQ(::chmod(private_folder.c_str(), 0700), 0);
  const fs::path shared = backend_.home.home() / "shared";
  const fs::path roll = shared / "roll";
  const fs::path moved = shared / "roll.moved";
  fs::create_directories(roll);
  ASSERT_EQ(::chmod(shared.c_str(), 0777), 0);
  const bool new_folder = writer == Writer::kWriteFromSource;
  const fs::path photo = new_folder ? roll / "new" / "frame.jpg" : roll / "frame.jpg";
  bool swapped = false;
  gl::fs::set_path_walked_for_testing([&](const fs::path& walked) {
    if (walked != photo || swapped) return;
    swapped = ::rename(roll.c_str(), moved.c_str()) == 0 &&
              ::symlink(private_folder.c_str(), roll.c_str()) == 0 &&
              ::lchown(roll.c_str(), kOther, kOther) == 0;
  });
  const std::string answer = write(writer, photo);
  gl::fs::set_path_walked_for_testing({});

  ASSERT_TRUE(swapped) << "the path was never walked";
  EXPECT_EQ(testing::names_in(private_folder), std::vector<std::string>{"private.jpg"});
  if (new_folder) {
    EXPECT_EQ(answer, failure(writer, photo,
                              "Failed to replace " + photo.string() + ": " +
                                  gl::fs::untrusted_link_text(roll)));
    EXPECT_TRUE(fs::is_empty(moved));
  } else {
    EXPECT_EQ(answer, success(writer));
    EXPECT_EQ(testing::names_in(moved), std::vector<std::string>{"frame.jpg"});
    EXPECT_TRUE(written(writer, moved / "frame.jpg"));
  }
  EXPECT_TRUE(fs::is_symlink(roll));
  const fs::path pending = backend_.home.app_data() / "pending_writes";
  EXPECT_TRUE(!fs::exists(pending) || fs::is_empty(pending));
}

// Another user's link in a folder anyone may write leads to the user's private folder, and the
// folder the new file goes into, under that link, is not there yet: the write is refused
// naming the link, and no folder is made behind it.
TEST_P(WritersOfANewFile, AFolderNotThereYetBehindAnotherUsersLinkIsNotMade) {
  if (::geteuid() != 0) GTEST_SKIP() << "a link of another user needs root here";
  const Writer writer = GetParam();
  const fs::path victim = make_private_photo();
  const fs::path private_folder = victim.parent_path();
  const fs::path shared = backend_.home.home() / "shared";
  fs::create_directories(shared);
  ASSERT_EQ(::chmod(shared.c_str(), 0777), 0);
  const fs::path link = shared / "roll";
  fs::create_symlink(private_folder, link);
  ASSERT_EQ(::lchown(link.c_str(), kOther, kOther), 0);
  const fs::path photo = link / "new" / "frame.jpg";

  EXPECT_EQ(write(writer, photo), failure(writer, photo, gl::fs::untrusted_link_text(link)));
  EXPECT_EQ(testing::names_in(private_folder), std::vector<std::string>{"private.jpg"});
  EXPECT_EQ(testing::names_in(shared), std::vector<std::string>{"roll"});
}

// A DNG that keeps the file at its output goes to a staged file, beside that file where the
// program's data folder cannot take it: made in the folder walked, the same swap after the walk
// puts nothing into the private folder.
TEST_F(SharedFolderWrites, AStagedDngBesideTheOutputGoesIntoTheFolderWalked) {
  if (::geteuid() != 0) GTEST_SKIP() << "a link of another user needs root here";
  const fs::path victim = make_private_photo();
  const fs::path private_folder = victim.parent_path();
  const fs::path shared = backend_.home.home() / "shared";
  const fs::path roll = shared / "roll";
  const fs::path moved = shared / "roll.moved";
  fs::create_directories(roll);
  ASSERT_EQ(::chmod(shared.c_str(), 0777), 0);
  const fs::path output = roll / "frame.dng";
  testing::write_file(output, "the user's earlier frame");
  testing::write_file(backend_.home.app_data() / "staged", "a file where the folder would be");
  const fs::path raw = staging_ / "scan.dng";
  testing::SyntheticRaw{}.write(raw);
  bool swapped = false;
  gl::fs::set_path_walked_for_testing([&](const fs::path& walked) {
    if (walked != output || swapped) return;
    swapped = ::rename(roll.c_str(), moved.c_str()) == 0 &&
              ::symlink(private_folder.c_str(), roll.c_str()) == 0 &&
              ::lchown(roll.c_str(), kOther, kOther) == 0;
  });
  auto staged = dng::convert_to_dng_impl(raw.string(), output.string(), backend_.logger,
                                         dng::Existing::kKeep);
  gl::fs::set_path_walked_for_testing({});

  ASSERT_TRUE(swapped) << "the path was never walked";
  ASSERT_OK(staged);
  EXPECT_EQ(testing::names_in(private_folder), std::vector<std::string>{"private.jpg"});
  const fs::path landed = moved / fs::path(*staged).filename();
  EXPECT_EQ(testing::names_in(moved),
            (std::vector<std::string>{landed.filename().string(), "frame.dng"}));
  EXPECT_TRUE(read_file(landed).starts_with("II*"));
  EXPECT_EQ(read_file(moved / "frame.dng"), "the user's earlier frame");
}

// With nobody swapping anything, the same writes are made where they were asked for.
TEST_P(WritersOfANewFile, UntouchedTheWriteGoesWhereItWasAsked) {
  const Writer writer = GetParam();
  const fs::path roll = backend_.home.home() / "shared" / "roll";
  fs::create_directories(roll);
  const fs::path photo = writer == Writer::kWriteFromSource ? roll / "new" / "deeper" / "frame.jpg"
                                                            : roll / "frame.jpg";
  EXPECT_EQ(write(writer, photo), success(writer));
  EXPECT_TRUE(written(writer, photo));
  EXPECT_EQ(testing::names_in(photo.parent_path()), std::vector<std::string>{"frame.jpg"});
}

INSTANTIATE_TEST_SUITE_P(CopyConvertAndFromSource, WritersOfANewFile,
                         ::testing::Values(Writer::kCopy, Writer::kConvert,
                                           Writer::kWriteFromSource),
                         [](const ::testing::TestParamInfo<Writer>& info) {
                           return std::string(writer_name(info.param));
                         });

// ---- a hard-linked photo whose name another user takes just before its copy-in -------------

struct FlipCase {
  Writer writer;
  mode_t folder_mode;  // a folder the other user may rename into: not sticky
};

void PrintTo(const FlipCase& c, std::ostream* out) {
  *out << writer_name(c.writer) << " in a 0" << std::oct << c.folder_mode << std::dec << " folder";
}

class HardLinkedPhoto : public SharedFolderWrites,
                        public ::testing::WithParamInterface<FlipCase> {};

// The photo has another name, so its new bytes are written into the photo itself. Between the
// writer's last look at the name and that write, another user renames a file of theirs onto
// the photo's name: their file gets none of the user's photo, the write is refused naming the
// photo, and the photo under its other name is as it was.
TEST_P(HardLinkedPhoto, WhoseNameAnotherUserTakesBeforeTheCopyInIsNotWrittenIntoTheirFile) {
  const auto [writer, mode] = GetParam();
  const fs::path shared = backend_.home.home() / "shared";
  fs::create_directories(shared);
  ASSERT_EQ(::chmod(shared.c_str(), mode), 0);
  const fs::path photo = shared / "frame.jpg";
  make_photo(photo);
  ::chmod(photo.c_str(), 0600);
  const fs::path album = backend_.home.home() / "album";
  fs::create_directories(album);
  fs::create_hard_link(photo, album / "frame.jpg");
  const std::string photo_bytes = read_file(photo);
  const fs::path theirs = shared / "theirs.jpg";
  const std::string their_bytes = "another user's file, open to all";
  testing::write_file(theirs, their_bytes);
  ::chmod(theirs.c_str(), 0666);
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown(theirs.c_str(), kOther, kOther), 0);
  }
  bool flipped = false;
  gl::fs::set_before_copy_in_for_testing([&](const fs::path& target) {
    if (target == photo && !flipped) flipped = ::rename(theirs.c_str(), photo.c_str()) == 0;
  });
  const std::string answer = write(writer, photo);
  gl::fs::set_before_copy_in_for_testing({});

  ASSERT_TRUE(flipped) << "the copy-in never came";
  EXPECT_EQ(answer, failure(writer, photo, changed_text(photo)));
  EXPECT_EQ(read_file(photo), their_bytes);
  EXPECT_EQ(read_file(album / "frame.jpg"), photo_bytes);
  EXPECT_EQ(testing::names_in(shared), std::vector<std::string>{"frame.jpg"});
  EXPECT_TRUE(fs::is_empty(backend_.home.app_data() / "pending_writes"));
}

std::vector<FlipCase> flip_cases() {
  std::vector<FlipCase> out;
  for (const Writer writer :
       {Writer::kWrite, Writer::kEraseAll, Writer::kEraseOwn, Writer::kImport}) {
    for (const mode_t mode : {mode_t{0775}, mode_t{0777}}) out.push_back({writer, mode});
  }
  return out;
}

INSTANTIATE_TEST_SUITE_P(InPlaceWriters, HardLinkedPhoto, ::testing::ValuesIn(flip_cases()),
                         [](const ::testing::TestParamInfo<FlipCase>& info) {
                           return std::string(writer_name(info.param.writer)) +
                                  (info.param.folder_mode == 0777 ? "Open" : "GroupShared");
                         });

// ---- every format the tests hold, read from a descriptor --------------------------------------

// The photo written through PhotoRewrite (ExifTool reading its stdin and writing its stdout)
// holds byte for byte what ExifTool writes reading and writing by name.
TEST_F(SharedFolderWrites, EveryFormatReadFromADescriptorIsWrittenAsByName) {
  struct Format {
    const char* name;
    std::function<void(const fs::path&)> make;
  };
  const auto make_tiff_named = [](const fs::path& p) {
    make_image(p.string() + ".tif");
    fs::rename(p.string() + ".tif", p);
  };
  const Format formats[] = {
      {"frame.jpg", [](const fs::path& p) { make_image(p); }},
      {"frame.tif", [](const fs::path& p) { make_image(p); }},
      {"frame16.tif", [](const fs::path& p) { make_image(p, VIPS_FORMAT_USHORT); }},
      {"frame.png", [](const fs::path& p) { make_image(p); }},
      {"frame.dng", [](const fs::path& p) { testing::SyntheticRaw{}.write(p); }},
      // TIFF-based camera raws, as far as the tests have them: TIFFs under their names, which
      // ExifTool writes by their kind as it tells it from the extension.
      {"frame.nef", make_tiff_named},
      {"frame.ARW", make_tiff_named},
      {"frame.pef", make_tiff_named},
      {"linear.dng",
       [](const fs::path& p) {
         testing::SyntheticRaw raw;
         raw.samples = 3;
         raw.write(p);
       }},
  };
  const std::vector<std::string> tags = {"-P", "-Make=Nikon", "-Model=FM2",
                                         "-XMP:Source=Kodak Portra 400",
                                         "-DateTimeOriginal=2024:05:01 10:00:00"};
  const fs::path by_name = backend_.home.home() / "by name";
  const fs::path by_fd = backend_.home.home() / "by descriptor";
  fs::create_directories(by_name);
  fs::create_directories(by_fd);
  for (const auto& format : formats) {
    SCOPED_TRACE(format.name);
    const fs::path photo = by_fd / format.name;
    format.make(photo);
    fs::copy_file(photo, by_name / format.name);
    std::vector<std::string> named = {"-o",
                                      (by_name / ("out-" + std::string(format.name))).string()};
    named.insert(named.end(), tags.begin(), tags.end());
    named.push_back((by_name / format.name).string());
    auto reference = exiftool::run(kExifTool, named);
    ASSERT_TRUE(reference && reference->ok()) << reference->stderr_text();

    fs::path read_as;
    {
      PhotoRewrite rewrite(gl::fs::open_photo(photo).value());
      std::vector<std::string> in_place = {"-overwrite_original"};
      in_place.insert(in_place.end(), tags.begin(), tags.end());
      in_place.push_back(photo.string());
      ASSERT_OK(rewrite.create_new_file());
      auto args = rewrite.args(in_place);
      ASSERT_OK(args);
      read_as = args->back();
      auto output = exiftool::run(kExifTool, *args, Folder::kProgram, rewrite.descriptors());
      ASSERT_TRUE(output && output->ok()) << output->stderr_text();
      auto committed = rewrite.commit_if_whole(*output, *args);
      ASSERT_OK(committed);
      EXPECT_TRUE(*committed);
    }
    EXPECT_EQ(read_file(photo), read_file(by_name / ("out-" + std::string(format.name))));
    // JPEG, TIFF, PNG and DNG are read from stdin itself; a camera raw through a name with its
    // extension that leads to stdin, in a private folder gone once the write is done.
    const std::string extension = photo.extension().string();
    if (extension == ".nef" || extension == ".ARW" || extension == ".pef") {
      EXPECT_EQ(read_as.extension(), extension);
      EXPECT_FALSE(fs::exists(read_as.parent_path())) << read_as;
    } else {
      EXPECT_EQ(read_as, "/dev/stdin");
    }
    EXPECT_EQ(tag_of(photo, "Model"), "FM2\n");
  }
}

// ExifTool's message about a file it cannot write names the photo, as when it read it by name,
// and never the stream or the private name it read it through.
TEST_F(SharedFolderWrites, ExifToolsMessageNamesThePhoto) {
  const fs::path roll = backend_.home.home() / "roll";
  using namespace std::string_literals;
  struct Case {
    const char* name;
    std::string bytes;
    const char* message;
  };
  const Case cases[] = {
      {"broken.jpg", "\xff\xd8\xff\xe0 and nothing after"s, "Error: Corrupted JPEG image - "},
      {"broken.NEF", "II*\0 and no raw data after it"s,
       "Error: Bad IFD or truncated file in IFD0 - "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path photo = roll / c.name;
    testing::write_file(photo, c.bytes);
    const std::string answer = write(Writer::kWrite, photo);
    EXPECT_TRUE(answer.starts_with("error ExifTool error for " + photo.string() + ": ")) << answer;
    EXPECT_TRUE(answer.ends_with("\n" + std::string(c.message) + photo.string() + "\n")) << answer;
    EXPECT_NE(answer.find("No writable tags set from " + photo.string() + "\n"), std::string::npos)
        << answer;
    for (const char* stray : {" -\n", "grainledger-", "/dev/stdin"}) {
      EXPECT_EQ(answer.find(stray), std::string::npos) << stray << " in " << answer;
    }
  }
  EXPECT_EQ(testing::names_in(roll), (std::vector<std::string>{"broken.NEF", "broken.jpg"}));
}

// ExifTool, and whatever it starts, makes its own files for no one else to read.
TEST_F(SharedFolderWrites, ExifToolStartsWithAPrivateFileCreationMask) {
  const fs::path bin = backend_.home.home() / "bin";
  const fs::path script = testing::write_script(bin, "exiftool", "umask");
  const mode_t previous = ::umask(022);
  auto output = exiftool::run(script, {});
  ::umask(previous);
  ASSERT_TRUE(output && output->ok());
  EXPECT_EQ(output->stdout_text(), "0077\n");
}

}  // namespace
}  // namespace gl::exiftool
