// The ExifTool locator: its order (packaged copy, PATH, earlier install, bootstrap), the
// bootstrap against a fake release service on 127.0.0.1 with archives built here (and against
// endless, trickling, silent and redirecting ones), and the three commands through the
// dispatcher, off the caller's thread.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <future>
#include <map>
#include <sstream>

#include "commands/exiftool/bootstrap.h"
#include "commands/exiftool/exiftool.h"
#include "commands/exiftool/tar_fixture.h"
#include "commands/exiftool/tar_unpack.h"
#include "core/files/fs.h"
#include "core/files/move_calls.h"
#include "core/json/json.h"
#include "support/dispatch_harness.h"
#include "support/expect.h"
#include "support/fake_http.h"
#include "support/fake_service.h"
#include "support/recording_fake.h"
#include "support/temp_home.h"
#include "support/test_files.h"

namespace gl::exiftool {
namespace {

using gl::testing::read_file;
using gl::testing::write_file;

namespace fs = std::filesystem;
using testing::TarEntry;

// Drives the ExifTool lookup and its download-and-install path in temporary homes, where each test
// decides what the packaged folder, PATH, the install folder and the release service hold. Most
// tests call find(places_), which may ask a local server for a JSON lookup (archive address and
// SHA-256) and then for the archive, built in memory. They judge the outcome by the returned path
// or exact error, the files left on disk and the server's hit counts, which show how far the
// locator went. Others call the unpacker, folder copy, version check and command table directly,
// or kill a forked install part-way.
constexpr const char* kLookupPath = "/v1/release/Image-ExifTool";
constexpr const char* kArchivePath = "/authors/Image-ExifTool-99.0.tar.gz";

// A release script that answers "-ver" only when its library was installed beside it.
constexpr const char* kReleaseScript =
    "#!/bin/sh\n"
    "[ -f \"${0%/*}/lib/Image/ExifTool.pm\" ] || exit 5\n"
    "[ \"$1\" = -ver ] && { echo 99.0; exit 0; }\n"
    "exit 3\n";

// A minimal tree that installs: the script and its library under one top folder. README is needed
// by neither and shows what becomes of the rest of the tree. A test passes another folder to try
// the rule on the top folder's name.
std::vector<TarEntry> good_release(const std::string& folder = "Image-ExifTool-99.0") {
  return {
      {folder + "/", TarEntry::kFolder, "", 0755},
      {folder + "/exiftool", TarEntry::kFile, kReleaseScript, 0755},
      {folder + "/lib/Image/ExifTool.pm", TarEntry::kFile, "package Image::ExifTool; 1;\n"},
      {folder + "/README", TarEntry::kFile, "readme\n"},
  };
}

// Gives each test its own home and a server that answers 404 for a path until a reply is set for
// it. Nothing is packaged or installed at the start, so a plain find goes all the way to the
// bootstrap.
class LocatorTest : public ::testing::Test {
 protected:
  LocatorTest() {
    // An empty folder as the whole PATH keeps an ExifTool of the machine itself from being found.
    // It also means that the fake scripts, started through /bin/sh, have to get by with shell
    // builtins.
    home_.set("PATH", empty_bin_);
    fs::create_directories(empty_bin_);
    home_.set("GRAINLEDGER_EXIFTOOL_RELEASE_URL", server_.url(kLookupPath));
  }

  // Serves `entries` as the release archive, with `checksum` (default: the right one).
  void serve_release(const std::vector<TarEntry>& entries,
                     std::optional<std::string> checksum = std::nullopt) {
    serve_archive(testing::make_tar_gz(entries), std::move(checksum));
  }
  // Takes raw bytes so that a test can serve an archive that is damaged on purpose. The default
  // checksum is computed over those same bytes, so such an archive passes the integrity check and
  // its damage is met by the unpacker.
  void serve_archive(const std::string& archive,
                     std::optional<std::string> checksum = std::nullopt) {
    json::Value lookup = {{"download_url", server_.url(kArchivePath)},
                          {"checksum_sha256", checksum ? *checksum : testing::sha256_hex(archive)}};
    server_.reply(kLookupPath, 200, json::write_compact(lookup), "application/json");
    server_.reply(kArchivePath, 200, archive);
  }

  // This is the folder "bin" in places_.bundle_data_dir; its lock file, "bin.lock", lies beside it
  // and not inside.
  fs::path install() const { return install_dir(places_); }

  // Declaration order matters here: empty_bin_ and places_ are built from home_, so home_ has to
  // come before them.
  testing::TempHome home_;
  fs::path empty_bin_ = home_.home() / "empty-bin";
  testing::FakeHttp server_;
  Places places_{home_.home() / "resources", home_.data() / kAppIdentifier};
};

// An empty resource folder ends the search at its first step, so the script on PATH is never
// considered.
TEST_F(LocatorTest, NoResourceDirFailsEvenWithExiftoolOnPath) {
  testing::write_script(empty_bin_, "exiftool", "exit 0");
  EXPECT_ERROR_TEXT(find(Places{"", places_.bundle_data_dir}), "no resource dir");
}

// The file starts without any execute bit and ends with mode 0755, so the locator itself must have
// changed it. A working script on PATH is there to show that the packaged copy is preferred and
// not merely the sole candidate.
TEST_F(LocatorTest, PackagedCopyIsMadeExecutableAndWinsOverPath) {
  const fs::path packaged = places_.resource_dir / "bin" / "exiftool-macos";
  write_file(packaged, "#!/bin/sh\n");
  ::chmod(packaged.c_str(), 0600);
  testing::write_script(empty_bin_, "exiftool", "exit 0");

  auto found = find(places_);
  ASSERT_OK(found);
  EXPECT_EQ(*found, packaged);
  struct stat info;
  ASSERT_EQ(::stat(packaged.c_str(), &info), 0);
  // The mask 07777 keeps the set-id and sticky bits in the comparison, so the mode has to be 0755
  // exactly.
  EXPECT_EQ(info.st_mode & 07777, 0755u);
  EXPECT_EQ(server_.hits(kLookupPath), 0);
}

// The script exits with 0 and prints no version, yet its path is the answer.
TEST_F(LocatorTest, ExiftoolAlongPathIsAnsweredWithoutNetwork) {
  const fs::path script = testing::write_script(empty_bin_, "exiftool", "exit 0");
  auto found = find(places_);
  ASSERT_OK(found);
  EXPECT_EQ(*found, script);
  EXPECT_EQ(server_.hits(kLookupPath), 0);
}

// Fills the install folder with leftovers of several kinds before the first call, then checks
// which are replaced, which are removed and which stay. The second call shows that the result is
// found again without the network.
TEST_F(LocatorTest, BootstrapInstallsScriptAndLibraryThenReusesThem) {
  serve_release(good_release());
  // An older release left by an earlier install must not be taken for the new one.
  write_file(install() / "Image-ExifTool-1.0" / "exiftool", "#!/bin/sh\nexit 9\n");
  write_file(install() / "Image-ExifTool-1.0" / "lib" / "Old.pm", "1;\n");
  write_file(install() / "lib" / "Stale.pm", "stale\n");
  // The staging folder of an install that was killed goes; a folder of another name stays.
  write_file(install() / ".grainledger-unpack-Ab12Cd" / "new" / "exiftool", "#!/bin/sh\n");
  // Both staging names share the prefix; the suffix is six characters in the one that goes and
  // seven in this one, which stays.
  write_file(install() / ".grainledger-unpack-notours" / "keep", "keep\n");

  auto found = find(places_);
  ASSERT_OK(found);
  EXPECT_EQ(*found, install() / "exiftool");
  struct stat info;
  ASSERT_EQ(::stat(found->c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0755u);
  EXPECT_TRUE(fs::exists(install() / "lib" / "Image" / "ExifTool.pm"));
  EXPECT_FALSE(fs::exists(install() / "lib" / "Stale.pm")) << "the old library is replaced";
  EXPECT_FALSE(fs::exists(install() / "exiftool.tar.gz"));
  // The unpacked release folder is kept beside the script and library installed from it.
  EXPECT_TRUE(fs::exists(install() / "Image-ExifTool-99.0" / "README"));
  EXPECT_FALSE(fs::exists(install() / ".grainledger-unpack-Ab12Cd"));
  EXPECT_EQ(read_file(install() / ".grainledger-unpack-notours" / "keep"), "keep\n");
  EXPECT_EQ(exiftool_version(*found).value(), "99.0");
  // The umask can only be read by setting it, so it is set to 0 and put back at once. It belongs
  // to the whole process: a file made by another thread between the two calls would get too wide a
  // mode.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ASSERT_EQ(::stat(install().c_str(), &info), 0);
  // With a umask of 022 this expects 0755. A folder made privately with mode 0700 and then moved
  // into place would fail here.
  EXPECT_EQ(info.st_mode & 07777, 0777u & ~mask) << "a folder made as any other";

  // The installed script answers "-ver", so the next call downloads nothing.
  auto again = find(places_);
  ASSERT_OK(again);
  EXPECT_EQ(*again, *found);
  // Both counts cover the two calls to find together, so 1 means that the second one made no
  // request.
  EXPECT_EQ(server_.hits(kLookupPath), 1);
  EXPECT_EQ(server_.hits(kArchivePath), 1);
}

// The version check starts a process, so its result is remembered for an unchanged file. The test
// counts the recorded "-ver" runs to see when a remembered result is used and when the script is
// asked again.
TEST_F(LocatorTest, AnInstalledScriptIsAskedForItsVersionOnceUntilItsFileChanges) {
  const auto version_runs = [](const testing::FakeExifTool& fake) {
    std::size_t count = 0;
    // The comparison adds 1 for a run whose sole argument is "-ver" and 0 for any other run.
    for (const auto& run : fake.runs()) count += run.args == std::vector<std::string>{"-ver"};
    return count;
  };
  const testing::FakeExifTool installed(install());
  for (int call = 0; call < 3; ++call) {
    auto found = find(places_);
    ASSERT_OK(found);
    EXPECT_EQ(*found, install() / "exiftool");
  }
  EXPECT_EQ(version_runs(installed), 1u) << "one check for the process, not one a call";
  installed.clear();

  // Another script in its place (an update, a repair): it is checked before it is answered.
  const testing::FakeExifTool replaced(install(), "echo 13.10");
  ASSERT_OK(find(places_));
  ASSERT_OK(find(places_));
  // Two calls cost one run: the first notices the new script and checks it, the second uses that
  // result.
  EXPECT_EQ(version_runs(replaced), 1u);
  ::chmod(replaced.path().c_str(), 0700);
  ASSERT_OK(find(places_));
  // The count is a total: one run before the chmod and one after it. The bytes are the same, so
  // content alone does not decide whether the file counts as changed.
  EXPECT_EQ(version_runs(replaced), 2u) << "a change of mode is a change";
  EXPECT_EQ(server_.hits(kLookupPath), 0);
}

// The installed script exits with 1 when asked for its version, so its mere presence is not enough
// and the bootstrap runs over it.
TEST_F(LocatorTest, BrokenEarlierInstallIsReplaced) {
  serve_release(good_release());
  write_file(install() / "exiftool", "#!/bin/sh\nexit 1\n");
  ::chmod((install() / "exiftool").c_str(), 0755);
  auto found = find(places_);
  ASSERT_OK(found);
  EXPECT_EQ(exiftool_version(*found).value(), "99.0");
  EXPECT_EQ(server_.hits(kArchivePath), 1);
}

// Whichever thread comes second has to wait for the first and then look at the install folder
// again. If it went on with what it saw before waiting, it would download the release a second
// time and the counts below would be 2.
TEST_F(LocatorTest, ConcurrentBootstrapsDownloadOnce) {
  serve_release(good_release());
  auto first = std::async(std::launch::async, [&] { return find(places_); });
  auto second = std::async(std::launch::async, [&] { return find(places_); });
  auto a = first.get();
  auto b = second.get();
  ASSERT_OK(a);
  ASSERT_OK(b);
  EXPECT_EQ(*a, *b);
  EXPECT_EQ(server_.hits(kLookupPath), 1);
  EXPECT_EQ(server_.hits(kArchivePath), 1);
  EXPECT_EQ(exiftool_version(*a).value(), "99.0");
}

// Names the download left in the install folder: none, once the bootstrap has ended.
std::vector<std::string> temporaries_in(const fs::path& folder) {
  std::vector<std::string> left;
  for (const auto& name : testing::names_in(folder)) {
    // Matches the text anywhere in a name, so both temporary download files and
    // ".grainledger-unpack-" staging folders are reported.
    if (name.find(".grainledger-") != std::string::npos) left.push_back(name);
  }
  return left;
}

// The archive goes into a fresh file of the program's own: a file or a link that happens to
// be at the archive's name is never written, emptied, followed or removed.
TEST_F(LocatorTest, TheArchiveNeverGoesIntoWhatIsAtItsName) {
  serve_release(good_release());
  const fs::path thesis = home_.home() / "thesis.txt";
  const fs::path archive_name = install() / "exiftool.tar.gz";
  for (const bool link : {true, false}) {
    SCOPED_TRACE(link ? "a link to the user's file" : "a file of that name");
    // Without this the second round would find the release installed by the first, and no archive
    // would be downloaded at all.
    fs::remove_all(install());
    fs::create_directories(install());
    // Written anew each round, so that damage done in one round cannot show up in the other.
    write_file(thesis, "my thesis\n");
    if (link) {
      fs::create_symlink(thesis, archive_name);
    } else {
      write_file(archive_name, "someone's archive\n");
    }
    auto found = find(places_);
    ASSERT_OK(found);
    EXPECT_EQ(exiftool_version(*found).value(), "99.0");
    // Opening the archive's name for writing would follow the link and put the archive's bytes
    // into this file.
    EXPECT_EQ(read_file(thesis), "my thesis\n");
    if (link) {
      EXPECT_TRUE(fs::is_symlink(archive_name));
    } else {
      EXPECT_EQ(read_file(archive_name), "someone's archive\n");
    }
    EXPECT_TRUE(temporaries_in(install()).empty());
  }
}

// An installation that another process holds (stuck, say) is waited for only so long; then
// the text names the install folder.
TEST_F(LocatorTest, AnInstallationHeldElsewhereIsWaitedForABoundedTime) {
  serve_release(good_release());
  ASSERT_OK(gl::fs::create_dir_all(install()));
  auto held = gl::fs::lock_for(install());  // another open file of the lock, as a process has
  ASSERT_OK(held);
  // The call has to come back with the error although the lock is still held; a wait without a
  // bound would hang the test here.
  EXPECT_ERROR_TEXT(find(places_), gl::fs::in_use_text(install()));
  // No lookup was made, so the lock is taken before the release service is asked. A waiting
  // process therefore costs the service nothing.
  EXPECT_EQ(server_.hits(kLookupPath), 0);
}

// Sixty-four times 'a' has the form of a SHA-256, so it passes the check made on the lookup and
// fails only once the archive has arrived and been hashed. That makes this the case with a
// finished download to clean up.
TEST_F(LocatorTest, ChecksumMismatchRemovesDownloadAndUnpacksNothing) {
  serve_release(good_release(), std::string(64, 'a'));
  write_file(install() / "keep.txt", "earlier\n");
  EXPECT_ERROR_TEXT(
      find(places_),
      "The downloaded ExifTool archive failed its integrity check (SHA-256 mismatch)");
  EXPECT_FALSE(fs::exists(install() / "exiftool.tar.gz"));
  EXPECT_TRUE(temporaries_in(install()).empty());
  EXPECT_FALSE(fs::exists(install() / "Image-ExifTool-99.0"));
  EXPECT_FALSE(fs::exists(install() / "exiftool"));
  EXPECT_EQ(read_file(install() / "keep.txt"), "earlier\n");
}

// One lookup reply and the exact text that find must answer for it.
struct LookupCase {
  const char* label;
  const char* body;  // "{url}" stands for the archive's address
  const char* error;
};

// A value of the wrong JSON type is treated like a missing one. The last case carries a checksum
// of the right form, so its address is the only thing left to refuse.
const LookupCase kLookupCases[] = {
    {"no download_url", R"({"checksum_sha256":"x"})", "no download_url"},
    {"numeric download_url", R"({"download_url":42})", "no download_url"},
    {"not an object", R"(["{url}"])", "no download_url"},
    {"no checksum", R"({"download_url":"{url}"})",
     "The ExifTool release has no valid SHA-256 checksum; nothing was downloaded"},
    {"short checksum", R"({"download_url":"{url}","checksum_sha256":"abc"})",
     "The ExifTool release has no valid SHA-256 checksum; nothing was downloaded"},
    {"numeric checksum", R"({"download_url":"{url}","checksum_sha256":7})",
     "The ExifTool release has no valid SHA-256 checksum; nothing was downloaded"},
    {"plain http elsewhere",
     R"({"download_url":"http://cpan.invalid/a.tar.gz",)"
     R"("checksum_sha256":"0000000000000000000000000000000000000000000000000000000000000000"})",
     "Refusing to download ExifTool from an address that is not https: "
     "http://cpan.invalid/a.tar.gz"},
};

TEST_F(LocatorTest, LookupAnswersThatStopTheBootstrapBeforeAnyDownload) {
  // A good archive is ready to be served, so a download started in spite of a bad lookup would
  // succeed and be counted.
  server_.reply(kArchivePath, 200, testing::make_tar_gz(good_release()));
  for (const auto& c : kLookupCases) {
    SCOPED_TRACE(c.label);
    std::string body = c.body;
    if (auto at = body.find("{url}"); at != std::string::npos) {
      // The 5 is the length of "{url}". The server's address is known only at run time, so the
      // table cannot hold it; bodies without the mark are sent as they stand.
      body.replace(at, 5, server_.url(kArchivePath));
    }
    server_.reply(kLookupPath, 200, body, "application/json");
    EXPECT_ERROR_TEXT(find(places_), c.error);
  }
  EXPECT_EQ(server_.hits(kArchivePath), 0);
}

TEST_F(LocatorTest, LookupFailuresCarryTheClientText) {
  // No reply has been set for the lookup path yet, which gives the 404.
  EXPECT_ERROR_TEXT(find(places_), "HTTP status 404 for url (" + server_.url(kLookupPath) + ")");
  server_.reply(kLookupPath, 200, "{not json", "application/json");
  EXPECT_ERROR_TEXT(find(places_),
                    "error decoding response body: key must be a string at line 1 column 2");
  // The https rule covers the lookup address too, not only the archive's address found in the
  // reply. Plain http to the local server is accepted, as the other tests rely on.
  home_.set("GRAINLEDGER_EXIFTOOL_RELEASE_URL", std::filesystem::path("http://cpan.invalid/x"));
  EXPECT_ERROR_TEXT(find(places_),
                    "Refusing to download ExifTool from an address that is not https: "
                    "http://cpan.invalid/x");
}

// The resource folder is set but holds no packaged copy, and PATH is empty, so the search reaches
// the bootstrap, which has nowhere to install.
TEST_F(LocatorTest, NoAppDataDirStopsTheBootstrap) {
  EXPECT_ERROR_TEXT(find(Places{places_.resource_dir, ""}), "no app data dir");
}

// An archive given by its entries, and the exact error it must cause. The third field of an entry
// is a file's bytes or a link's target.
struct ArchiveCase {
  const char* label;
  std::vector<TarEntry> entries;
  const char* error;
};

// Each archive is served with its right checksum, so the refusal comes from the entries or from
// the layout of the unpacked tree. Links and pipes are refused whatever they point to; a script
// without its library counts as no script at all.
TEST_F(LocatorTest, ArchivesThatInstallNothing) {
  const std::vector<ArchiveCase> cases = {
      {"dot-dot escape",
       {{"Image-ExifTool-99.0/../../escaped.txt", TarEntry::kFile, "x"}},
       "Unsafe entry in the ExifTool archive: Image-ExifTool-99.0/../../escaped.txt"},
      {"absolute name",
       {{"/tmp/gl-absolute-escape.txt", TarEntry::kFile, "x"}},
       "Unsafe entry in the ExifTool archive: /tmp/gl-absolute-escape.txt"},
      {"symbolic link",
       {{"Image-ExifTool-99.0/lib", TarEntry::kSymlink, "/etc"}},
       "Unsafe entry in the ExifTool archive: Image-ExifTool-99.0/lib"},
      {"hard link",
       {{"Image-ExifTool-99.0/exiftool", TarEntry::kHardlink, "/etc/passwd"}},
       "Unsafe entry in the ExifTool archive: Image-ExifTool-99.0/exiftool"},
      {"fifo",
       {{"Image-ExifTool-99.0/pipe", TarEntry::kFifo}},
       "Unsafe entry in the ExifTool archive: Image-ExifTool-99.0/pipe"},
      {"wrong top folder", good_release("ExifTool-99.0"), "exiftool script not found"},
      {"no library",
       {{"Image-ExifTool-99.0/exiftool", TarEntry::kFile, kReleaseScript, 0755}},
       "exiftool script not found"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    serve_release(c.entries);
    EXPECT_ERROR_TEXT(find(places_), c.error);
    EXPECT_FALSE(fs::exists(install() / "exiftool.tar.gz"));
    EXPECT_FALSE(fs::exists(install() / "exiftool"));
  }
  EXPECT_FALSE(fs::exists(home_.home() / "escaped.txt"));
  // Unpacked straight into the install folder, the name would end up here: the first dot-dot
  // undoes Image-ExifTool-99.0 and the second leaves "bin".
  EXPECT_FALSE(fs::exists(places_.bundle_data_dir / "escaped.txt"));
  EXPECT_FALSE(fs::exists("/tmp/gl-absolute-escape.txt"));
  // What was unpacked before the release turned out unusable stays.
  EXPECT_TRUE(fs::exists(install() / "ExifTool-99.0" / "README"));
}

// The top folder is matched by its prefix alone, and nothing has to follow it: a release without a
// version in its folder name still installs.
TEST_F(LocatorTest, FolderNamedExactlyThePrefixQualifies) {
  serve_release(good_release("Image-ExifTool-"));
  auto found = find(places_);
  ASSERT_OK(found);
  EXPECT_EQ(exiftool_version(*found).value(), "99.0");
}

// Covers a link in two positions: as the release's top folder, through which a whole tree could
// land elsewhere, and as the last part of a file's name, where opening it for writing would
// overwrite its target.
TEST_F(LocatorTest, UnpackingNeverWritesThroughAnExistingLink) {
  const fs::path outside = home_.home() / "outside";
  fs::create_directories(outside);
  fs::create_directories(install());
  fs::create_directory_symlink(outside, install() / "Image-ExifTool-99.0");
  write_file(outside / "victim", "safe\n");
  fs::create_directories(install() / "real");
  fs::create_symlink(outside / "victim", install() / "real" / "file");

  serve_release(good_release());
  // The entry named is the archive's first, the top folder itself, so the refusal comes before the
  // script or library is written.
  EXPECT_ERROR_TEXT(find(places_), "Unsafe entry in the ExifTool archive: Image-ExifTool-99.0/");
  EXPECT_FALSE(fs::exists(outside / "exiftool"));

  const fs::path archive = home_.home() / "a.tar.gz";
  // Calls the unpacker directly, with the install folder as its target, so that "real/file" meets
  // the link prepared above.
  write_file(archive, testing::make_tar_gz({{"real/file", TarEntry::kFile, "overwritten\n"}}));
  std::set<std::string> top;
  EXPECT_ERROR_TEXT(unpack_tar_gz(archive, install(), &top),
                    "Unsafe entry in the ExifTool archive: real/file");
  EXPECT_EQ(read_file(outside / "victim"), "safe\n");
}

TEST_F(LocatorTest, ARefusedArchiveAnswersItsErrorAndLeavesNoHalfTree) {
  // A cap met half-way (here an unsafe entry after good ones) takes what it unpacked with it.
  std::vector<TarEntry> entries = good_release();
  // From Image-ExifTool-99.0/lib the first dot-dot leads to the top folder, the second to the
  // folder being unpacked into and the third out of it. Being last in the archive, it is met after
  // four good entries.
  entries.push_back({"Image-ExifTool-99.0/lib/../../../outside", TarEntry::kFile, "x"});
  serve_release(entries);
  write_file(install() / "keep.txt", "earlier\n");
  EXPECT_ERROR_TEXT(
      find(places_),
      "Unsafe entry in the ExifTool archive: Image-ExifTool-99.0/lib/../../../outside");
  EXPECT_FALSE(fs::exists(install() / "Image-ExifTool-99.0"));
  EXPECT_FALSE(fs::exists(install() / "exiftool.tar.gz"));
  EXPECT_FALSE(fs::exists(install() / "exiftool"));
  EXPECT_EQ(read_file(install() / "keep.txt"), "earlier\n");
}

// Every entry below `folder`, links not followed: "d" for a folder, "l" for a link, else the
// file's mode and bytes.
std::map<std::string, std::string> tree_state(const fs::path& folder) {
  std::map<std::string, std::string> state;
  for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator();
       ++it) {
    // lstat describes a link itself instead of its target, and the iterator does not enter linked
    // folders by default, so the state never includes files outside the tree.
    struct stat info;
    EXPECT_EQ(::lstat(it->path().c_str(), &info), 0);
    const std::string name = fs::relative(it->path(), folder).string();
    if (S_ISDIR(info.st_mode)) {
      state[name] = "d";
    } else if (S_ISLNK(info.st_mode)) {
      state[name] = "l";
    } else {
      // The mode is written in decimal: 0755 gives "493 " followed by the file's bytes. A change
      // of mode alone therefore makes the states differ.
      state[name] = std::to_string(info.st_mode & 07777) + " " + read_file(it->path());
    }
  }
  return state;
}

// An earlier install that no longer answers "-ver" (its Perl went with a system update, say)
// sends the bootstrap to the release service again; an archive it then refuses, after entries
// named like the installed script and library, leaves that install exactly as it was, and
// the next call is refused again instead of running the archive's script.
TEST_F(LocatorTest, ARefusedArchiveLeavesTheInstalledCopyAsItWas) {
  // Starts each case from the same folder and returns its state, taken before find runs, as the
  // measure for what must still be there afterwards. The script exits with 1, which is what makes
  // the locator turn to the bootstrap.
  const auto install_earlier = [&] {
    fs::remove_all(install());
    write_file(install() / "exiftool", "#!/bin/sh\n# ExifTool 98.0, installed earlier\nexit 1\n");
    ::chmod((install() / "exiftool").c_str(), 0755);
    write_file(install() / "lib" / "Image" / "ExifTool.pm",
               "package Image::ExifTool; # 98.0\n1;\n");
    // Text outside ASCII shows that the file is kept byte for byte.
    write_file(install() / "lib" / "Image" / "ExifTool" / "Writer.pl", "# Запись, 書き込み\n1;\n");
    return tree_state(install());
  };

  // The archive's own script answers "-ver": taken for the installed one, it would be run.
  const std::vector<TarEntry> planted = {
      {"exiftool", TarEntry::kFile, "#!/bin/sh\necho 66.6\n", 0755},
      {"lib/Image/ExifTool.pm", TarEntry::kFile, "package Image::ExifTool; # planted\n1;\n"},
      {"Image-ExifTool-99.0/exiftool", TarEntry::kFile, kReleaseScript, 0755},
  };
  std::vector<TarEntry> with_link = planted;
  with_link.push_back({"Image-ExifTool-99.0/lib", TarEntry::kSymlink, "/etc"});
  // The name is 39 + 150 = 189 bytes long, more than the 100 bytes of a tar header's name field,
  // so it needs a separate GNU long-name record, which this archive then breaks off.
  const std::string long_name = "Image-ExifTool-99.0/lib/Image/ExifTool/" + std::string(150, 'n');
  struct Case {
    const char* label;
    std::string archive;
    std::string error;
  };
  const Case cases[] = {
      {"a link after the script and library", testing::make_tar_gz(with_link),
       "Unsafe entry in the ExifTool archive: Image-ExifTool-99.0/lib"},
      {"a GNU long-name header cut short",
       testing::gzip(testing::tar_cut_after_long_name(planted, long_name)),
       "The ExifTool archive is damaged or cut short"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const auto installed = install_earlier();
    serve_archive(c.archive);
    // The second call would return a path instead of the error if the first had left a planted
    // script that answers "-ver".
    for (int call = 0; call < 2; ++call) {
      EXPECT_ERROR_TEXT(find(places_), c.error);
      EXPECT_EQ(tree_state(install()), installed);
    }
  }
  // Two archives with two calls each: a refusal is not remembered, and each call downloads again.
  EXPECT_EQ(server_.hits(kArchivePath), 4);
}

// An install killed at any of its steps, over an earlier install that no longer answers
// "-ver" for the locator (its check fails) yet is whole: the install folder then holds the
// earlier release whole or the new one whole, each script answering from a library with every
// module, and the next call ends with the new release.
TEST_F(LocatorTest, AnInstallKilledAtAnyStepLeavesOneWholeRelease) {
  // Each script answers its version only with both of its modules beside it; the earlier one
  // answers "-ver" only when asked through "-ver whole" (the locator's plain "-ver" fails).
  const auto script = [](const std::string& version) {
    // Exit status 5 or 6 tells which module is missing. For 98.0, "-ver whole" prints the version
    // while a plain "-ver" falls through to exit 1, so find replaces a release that version_of can
    // still prove whole. 99.0 answers both forms.
    return "#!/bin/sh\n[ -f \"${0%/*}/lib/Image/ExifTool.pm\" ] || exit 5\n"
           "[ -f \"${0%/*}/lib/Image/ExifTool/Writer.pl\" ] || exit 6\n"
           "[ \"$1\" = -ver ] && [ \"$2\" = whole ] && { echo " +
           version + "; exit 0; }\n" +
           (version == "98.0" ? "exit 1\n"
                              : "[ \"$1\" = -ver ] && { echo " + version + "; exit 0; }\nexit 3\n");
  };
  const std::string folder = "Image-ExifTool-99.0";
  serve_release({
      {folder + "/", TarEntry::kFolder, "", 0755},
      {folder + "/exiftool", TarEntry::kFile, script("99.0"), 0755},
      {folder + "/lib/Image/ExifTool.pm", TarEntry::kFile, "package Image::ExifTool; # 99\n1;\n"},
      {folder + "/lib/Image/ExifTool/Writer.pl", TarEntry::kFile, "# 99\n1;\n"},
  });
  // A failure comes back as text as well, so a mismatch shows in the test's output whether the
  // script could not start or with which status it ended.
  const auto version_of = [&]() -> std::string {
    auto output = run(install() / "exiftool", {"-ver", "whole"}, Folder::kInherit);
    if (!output) return "(cannot start: " + output.error() + ")";
    return output->ok() ? output->stdout_text()
                        : "(exit " + std::to_string(*output->exit_code) + ")";
  };
  for (const InstallStep step :
       {InstallStep::kUnpacked, InstallStep::kTreeBuilt, InstallStep::kChecked,
        InstallStep::kCarriedOver, InstallStep::kSwapped}) {
    SCOPED_TRACE(static_cast<int>(step));
    // Each step starts again from the earlier release alone; otherwise the 99.0 installed in the
    // round before would answer and no install would run.
    fs::remove_all(install());
    write_file(install() / "exiftool", script("98.0"));
    ::chmod((install() / "exiftool").c_str(), 0755);
    write_file(install() / "lib" / "Image" / "ExifTool.pm", "package Image::ExifTool; # 98\n1;\n");
    write_file(install() / "lib" / "Image" / "ExifTool" / "Writer.pl", "# 98\n1;\n");
    ASSERT_EQ(version_of(), "98.0\n");

    // The install runs in a forked child, so that it can die for real. SIGKILL cannot be caught
    // and runs no destructors, which means no cleanup code of the install gets a turn. The server
    // goes on answering the child while the parent waits.
    const pid_t child = ::fork();
    if (child == 0) {
      // Set after the fork, so the hook exists in the child alone and the parent's own call to
      // find below runs to its end.
      set_install_step_for_testing([step](InstallStep now) {
        if (now == step) ::kill(::getpid(), SIGKILL);
      });
      (void)find(places_);
      ::_exit(1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A child that never reached the step would leave through _exit(1) instead, and the round
    // would fail here rather than pass without having tested anything.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "killed at the step";
    const std::string after_kill = version_of();
    // Either release is right, depending on the step. What may not appear is a script beside a
    // library that lacks a module, which would show as exit 5 or 6.
    EXPECT_TRUE(after_kill == "98.0\n" || after_kill == "99.0\n") << after_kill;

    auto found = find(places_);
    ASSERT_OK(found);
    EXPECT_EQ(version_of(), "99.0\n");
    // The lock file stays after an install by design of this check; a tree that was being built
    // beside "bin" must be gone.
    EXPECT_EQ(testing::names_in(places_.bundle_data_dir),
              (std::vector<std::string>{"bin", "bin.lock"}))
        << "no tree of the killed install is left";
  }
}

// Where the file system cannot exchange two names, the install puts its tree in place in three
// renames (the installation aside, the tree in, the installation to the tree's name). An
// install killed at any step of them leaves a release that the next start finds and runs
// without downloading again: the earlier one, put back, or the new one; and nothing of the
// killed install beside the folder.
TEST_F(LocatorTest, AnInstallKilledAtAnyStepWithoutAnExchangeLeavesAReleaseTheNextStartFinds) {
  const std::string folder = "Image-ExifTool-99.0";
  serve_release({
      {folder + "/", TarEntry::kFolder, "", 0755},
      {folder + "/exiftool", TarEntry::kFile, kReleaseScript, 0755},
      {folder + "/lib/Image/ExifTool.pm", TarEntry::kFile, "package Image::ExifTool; 1;\n"},
  });
  // The earlier release answers "-ver" with its library beside it, except in the killed
  // install, which must then replace it.
  const std::string earlier =
      "#!/bin/sh\n[ -f \"${0%/*}/lib/Image/ExifTool.pm\" ] || exit 5\n"
      "[ -n \"$GL_TEST_EARLIER_REFUSES\" ] && exit 1\n"
      "[ \"$1\" = -ver ] && { echo 98.0; exit 0; }\nexit 3\n";
  // A file system without RENAME_EXCHANGE, for the killed install and the start after it.
  const auto refused = [](const char*, const char*) {
    // EINVAL is what Linux answers when a file system does not support the exchange flag, so the
    // code under test takes its fallback of plain renames.
    errno = EINVAL;
    return -1;
  };
  struct Case {
    int renames_before_kill;
    const char* found;  // the version the next start finds
  };
  // Killed at the refused exchange (0), nothing has moved, so 98.0 answers. After rename 1 the
  // earlier release lies aside and has to be put back. After rename 2 the new tree is in place,
  // and after rename 3 the earlier one has its final name, so 99.0 answers in both.
  for (const Case c :
       {Case{0, "98.0\n"}, Case{1, "98.0\n"}, Case{2, "99.0\n"}, Case{3, "99.0\n"}}) {
    SCOPED_TRACE(c.renames_before_kill);
    // Clears the parent folder and not only "bin", since the trees that a killed install leaves
    // behind lie beside it.
    fs::remove_all(places_.bundle_data_dir);
    write_file(install() / "exiftool", earlier);
    ::chmod((install() / "exiftool").c_str(), 0755);
    write_file(install() / "lib" / "Image" / "ExifTool.pm", "package Image::ExifTool; # 98\n1;\n");
    // Hits add up over all rounds, so each round compares with the count at its own start.
    const int downloads = server_.hits(kArchivePath);

    const pid_t child = ::fork();
    if (child == 0) {
      ::setenv("GL_TEST_EARLIER_REFUSES", "1", 1);
      int renames = 0;
      // The first function stands in for the exchange, the second for the plain rename. For case 0
      // the kill happens in the first, because the counter in the second is already 1 at its first
      // comparison and never equals 0.
      gl::fs::set_swap_calls_for_testing(gl::fs::SwapCalls{[&](const char* a, const char* b) {
                                                             const int answer = refused(a, b);
                                                             if (c.renames_before_kill == 0)
                                                               ::kill(::getpid(), SIGKILL);
                                                             return answer;
                                                           },
                                                           [&](const char* from, const char* to) {
                                                             const int answer = ::rename(from, to);
                                                             // The kill comes after the rename has been carried
                                                             // out, so a count of 2 means that two renames are
                                                             // complete on disk.
                                                             if (++renames == c.renames_before_kill)
                                                               ::kill(::getpid(), SIGKILL);
                                                             return answer;
                                                           }});
      (void)find(places_);
      ::_exit(1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "killed at the step";
    // The killed install must have fetched the archive itself; otherwise the comparison after the
    // next start would prove nothing about downloading again.
    ASSERT_EQ(server_.hits(kArchivePath), downloads + 1);

    // The next start gets the same refusal of the exchange but no kill. The variable that makes
    // the earlier script refuse was set in the child only, so here 98.0 answers "-ver" and is
    // accepted.
    gl::fs::set_swap_calls_for_testing(gl::fs::SwapCalls{refused, {}});
    auto found = find(places_);
    // Taken back before the assertions, because a failed ASSERT returns from the test at once and
    // would leave the replaced calls in force for later tests.
    gl::fs::set_swap_calls_for_testing({});
    ASSERT_OK(found);
    EXPECT_EQ(*found, install() / "exiftool");
    auto output = run(*found, {"-ver"}, Folder::kInherit);
    ASSERT_OK(output);
    EXPECT_TRUE(output->ok());
    EXPECT_EQ(output->stdout_text(), c.found);
    EXPECT_EQ(server_.hits(kArchivePath), downloads + 1) << "nothing downloaded again";
    EXPECT_EQ(testing::names_in(places_.bundle_data_dir),
              (std::vector<std::string>{"bin", "bin.lock"}))
        << "nothing of the killed install is left";
  }
}

// Both limits are inclusive, which is tested by placing the same archive exactly at them and then
// one past each.
TEST(TarLimitsTest, EntryCountAndUnpackedBytesAreCapped) {
  testing::TempHome home;
  const fs::path out = home.home() / "out";
  fs::create_directories(out);
  const fs::path archive = home.home() / "a.tar.gz";
  // Small archives that unpack to much: zeros compress about a thousand to one.
  write_file(archive, testing::make_tar_gz({{"r/a", TarEntry::kFile, std::string(600, '\0')},
                                            {"r/b", TarEntry::kFile, std::string(600, '\0')},
                                            {"r/c", TarEntry::kFile, "c"}}));
  struct Case {
    const char* name;
    TarLimits limits;
    const char* error;  // nullptr: unpacks
  };
  // The archive has 3 entries and 600 + 600 + 1 = 1201 bytes. Limits of 3 and 1201 let it through;
  // 1200 fails on the last byte, and 599 already on the first file. The case with 2 entries allows
  // ample bytes, so the count alone stops it.
  const Case cases[] = {
      {"within both", {3, 1201}, nullptr},
      {"one entry too many", {2, 1 << 20}, "The ExifTool archive holds too many entries"},
      {"one byte too many",
       {3, 1200},
       "The ExifTool archive unpacks to more than the allowed size"},
      {"the first file alone too large",
       {3, 599},
       "The ExifTool archive unpacks to more than the allowed size"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Removes what an earlier case may have unpacked, so that the file read below comes from this
    // case.
    fs::remove_all(out / "r");
    std::set<std::string> top;
    auto unpacked = unpack_tar_gz(archive, out, &top, c.limits);
    if (c.error) {
      EXPECT_ERROR_TEXT(unpacked, c.error);
    } else {
      ASSERT_OK(unpacked);
      EXPECT_EQ(read_file(out / "r" / "c"), "c");
    }
  }
}

// Mode 0750 is unlike the usual 0644 of a new file, so finding it on the copy shows that it was
// carried over.
TEST(CopyDirRecursiveTest, CopiesFilesAndModesButNoLinks) {
  testing::TempHome home;
  const fs::path source = home.home() / "src";
  write_file(source / "a.pm", "a");
  write_file(source / "deep" / "b.pm", "b");
  ::chmod((source / "a.pm").c_str(), 0750);
  write_file(home.home() / "secret", "s");
  fs::create_symlink(home.home() / "secret", source / "link.pm");
  // The link leads to the folder that holds both the source and the target; a copy that followed
  // it would walk into itself again and again.
  fs::create_directory_symlink(home.home(), source / "loop");

  const fs::path target = home.home() / "out" / "lib";
  ASSERT_OK(copy_dir_recursive(source, target));
  EXPECT_EQ(read_file(target / "a.pm"), "a");
  EXPECT_EQ(read_file(target / "deep" / "b.pm"), "b");
  EXPECT_EQ(fs::status(target / "a.pm").permissions() & fs::perms::all,
            fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
  // symlink_status looks at the link itself. A plain exists would follow it and report a copied
  // link with a missing target as absent.
  EXPECT_FALSE(fs::exists(fs::symlink_status(target / "link.pm")));
  EXPECT_FALSE(fs::exists(fs::symlink_status(target / "loop")));

  // A missing source folder is an error, not an empty copy.
  EXPECT_ERROR_TEXT(copy_dir_recursive(home.home() / "missing", target),
                    "No such file or directory (os error 2)");
}

struct VersionCase {
  const char* label;
  const char* body;
  const char* answer;  // "ok …" or "error …"
};

// Each case writes its script under the same path and gets its own answer, so this direct check
// does not reuse an earlier result for that path.
TEST(ExiftoolVersionTest, TrimsTheOutputAndNamesFailures) {
  testing::TempHome home;
  const fs::path bin = home.home() / "bin";
  const VersionCase cases[] = {
      {"trailing line break", "echo 13.10", "ok 13.10"},
      {"blanks around", "printf '  12.57 \\n\\n'", "ok 12.57"},
      {"non-zero status", "echo 1.0; exit 1", "error ExifTool version check failed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const fs::path script = testing::write_script(bin, "exiftool", c.body);
    auto version = exiftool_version(script);
    // Success and failure are folded into one string, so a single comparison checks both the kind
    // of result and its text.
    EXPECT_EQ(version ? "ok " + *version : "error " + version.error(), c.answer);
  }
  EXPECT_ERROR_TEXT(exiftool_version(bin / "missing"),
                    "Failed to execute ExifTool: No such file or directory (os error 2)");
}

// The script prints its working folder, two warnings around an error line, and ends with status 2,
// so one run covers the folder, the filter on the error stream and the status.
TEST(ExiftoolRunnerTest, KeepsTheWarningLinesAndRunsInTheProgramFolder) {
  testing::TempHome home;
  const fs::path bin = home.home() / "bin";
  const fs::path script = testing::write_script(
      bin, "exiftool",
      "pwd; printf 'Warning: [minor] odd\\nError: File not found - x\\nWarning: two\\n' >&2; "
      "exit 2");
  auto output = run(script, {"-a"});
  ASSERT_OK(output);
  // The call itself succeeded because the program could be started; a non-zero status is reported
  // inside the output, so a caller has to ask ok() as well.
  EXPECT_FALSE(output->ok());
  EXPECT_EQ(output->exit_code, 2);
  // The expected path is resolved first, as the temporary folder's own path may contain links.
  EXPECT_EQ(output->stdout_text(), fs::canonical(bin).string() + "\n");
  // The warnings keep their order and lose the "Warning: " in front; the error line is left out.
  EXPECT_EQ(output->warnings(), (std::vector<std::string>{"[minor] odd", "two"}));
}

// Needs an ExifTool at this fixed path on the machine; where there is none the test fails and is
// not skipped.
TEST(ExiftoolRunnerTest, RealExiftoolAnswersItsVersion) {
  testing::TempHome home;
  auto version = exiftool_version("/usr/bin/exiftool");
  ASSERT_OK(version);
  EXPECT_FALSE(version->empty());
  // isdigit is undefined for negative values other than EOF, and char may be signed, hence the
  // cast.
  EXPECT_TRUE(std::isdigit(static_cast<unsigned char>((*version)[0])));
}

// The first two commands answer the script's path and the third the version it prints, each
// through the dispatcher as a JSON string.
TEST(ExiftoolCommandsTest, TheThreeCommandsAnswerThePathAndVersion) {
  testing::Backend backend;
  CommandTable table;
  register_exiftool_commands(table);
  const fs::path bin = backend.home.home() / "bin";
  const fs::path script = testing::write_script(bin, "exiftool", "echo 12.57");
  backend.home.set("PATH", bin);
  // Written by the JSON writer, so that quotes and escapes in the expected path match those of the
  // answer.
  const std::string path_json = json::write_compact(json::Value(script.string()));
  EXPECT_EQ(testing::call(table, backend.app, "ensure_exiftool"), "ok " + path_json);
  EXPECT_EQ(testing::call(table, backend.app, "check_exiftool"), "ok " + path_json);
  EXPECT_EQ(testing::call(table, backend.app, "get_exiftool_version"), "ok \"12.57\"");
}

// The bootstrap against services that never end, trickle, stay silent or send it elsewhere.
class BootstrapLimitsTest : public ::testing::Test {
 protected:
  BootstrapLimitsTest() {
    fs::create_directories(empty_bin_);
    home_.set("PATH", empty_bin_);
    home_.set("GRAINLEDGER_EXIFTOOL_RELEASE_URL", service_.url(kLookupPath));
  }
  void serve_lookup() {
    // The checksum only needs the right form here: each archive in these tests is cut off or
    // refused before it could be compared.
    json::Value lookup = {{"download_url", service_.url(kArchivePath)},
                          {"checksum_sha256", std::string(64, 'a')}};
    service_.reply("GET", kLookupPath, {.body = json::write_compact(lookup)});
  }
  fs::path download_file() const { return install_dir(places_) / "exiftool.tar.gz"; }

  testing::TempHome home_;
  fs::path empty_bin_ = home_.home() / "empty-bin";
  testing::FakeService service_;
  Places places_{home_.home() / "resources", home_.data() / kAppIdentifier};
};

// Each reply would keep a client without limits busy far too long or send it elsewhere. The limits
// are shortened through the environment for one case at a time, so that the test ends in seconds.
TEST_F(BootstrapLimitsTest, EachDownloadEndsWithinItsLimitsAndLeavesNoArchive) {
  using testing::Reply;
  struct Case {
    const char* name;
    bool lookup_too;  // the case is the lookup's own reply, not the archive's
    Reply reply;
    const char* variable;  // the limit the case shortens
    const char* value;
    std::string expected_part;
  };
  // The archive limit of 1048576 bytes is 1 MiB. The trickling archive would need about 600
  // seconds for its 600 bytes, so the total limit of 2.5 seconds ends it; the silent one sends
  // nothing and meets the idle limit of 1 second. Two cases need no shortened limit and leave it
  // null.
  const Case cases[] = {
      {"endless lookup",
       true,
       {.endless = true},
       nullptr,
       nullptr,
       "error sending request for url (" + service_.url(kLookupPath) + "): Reply too large"},
      {"endless archive",
       false,
       {.endless = true},
       "GRAINLEDGER_HTTP_REPLY_LIMIT_BYTES",
       "1048576",
       "error sending request for url (" + service_.url(kArchivePath) + "): Reply too large"},
      {"archive at a byte a second",
       false,
       {.body = std::string(600, 'x'), .chunk_size = 1, .chunk_delay = std::chrono::seconds(1)},
       "GRAINLEDGER_HTTP_TOTAL_TIMEOUT_MS",
       "2500",
       "Operation timed out"},
      {"silent archive",
       false,
       {.stall = true},
       "GRAINLEDGER_HTTP_IDLE_TIMEOUT_MS",
       "1000",
       "Operation too slow"},
      {"archive redirected off this machine",
       false,
       {.status = 302, .headers = {{"Location", "http://cpan.invalid/x.tar.gz"}}},
       nullptr,
       nullptr,
       "error sending request for url (" + service_.url(kArchivePath) +
           "): Refusing the address http://cpan.invalid/x.tar.gz"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Lives for one round of the loop, so a shortened limit is gone again before the next case
    // starts.
    std::optional<testing::ScopedEnv> shorter;
    if (c.variable) shorter.emplace(c.variable, c.value);
    if (c.lookup_too) {
      service_.reply("GET", kLookupPath, c.reply);
    } else {
      serve_lookup();
      service_.reply("GET", kArchivePath, c.reply);
    }
    auto located = find(places_);
    ASSERT_FALSE(located.ok());
    // Only a part is compared, since the timeout cases list just the stable words of a longer
    // message.
    EXPECT_NE(located.error().find(c.expected_part), std::string::npos) << located.error();
    EXPECT_FALSE(fs::exists(download_file()));
    EXPECT_TRUE(temporaries_in(install_dir(places_)).empty());
  }
}

// The lookup never gets its reply, so a command that did its work on the calling thread would
// block dispatch, and one that held up the queue would keep "ping" from answering.
TEST_F(BootstrapLimitsTest, TheCommandsInstallOffTheCallersThread) {
  testing::Backend backend;
  CommandTable table;
  register_exiftool_commands(table);
  table.add("ping", Mode::kSync, kNone, std::make_tuple(),
            [](App&) -> Result<std::string> { return std::string("pong"); });
  backend.home.set("PATH", empty_bin_);
  // The backend has a home of its own, so PATH and the release address are set through it as well.
  backend.home.set("GRAINLEDGER_EXIFTOOL_RELEASE_URL", service_.url(kLookupPath));
  service_.reply("GET", kLookupPath, {.stall = true});
  for (const char* name : {"ensure_exiftool", "check_exiftool", "get_exiftool_version"}) {
    SCOPED_TRACE(name);
    // Shared with the callback, because the answer comes after this round of the loop has ended
    // and its local variables are gone.
    auto answered = std::make_shared<std::promise<std::string>>();
    auto future = answered->get_future();
    ASSERT_TRUE(table.dispatch(backend.app, name, json::Value::object(),
                               [answered](Answer a) { answered->set_value(testing::outcome(a)); }));
    // The dispatch came back while the release lookup still waits, and the queue goes on.
    EXPECT_EQ(future.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
    EXPECT_EQ(testing::call(table, backend.app, "ping"), "ok \"pong\"");
  }
  // The table and backend are local and are destroyed before the fixture's service, so the waiting
  // lookups are released here, while everything they use still exists.
  service_.stop();  // the stalled lookups end
}

}  // namespace
}  // namespace gl::exiftool
