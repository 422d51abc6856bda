// The file commands on real files in a temporary home: copies, deletions, existence, the
// desktop opener through a recording fake, file times in a zone with daylight saving.
#include "commands/files/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <thread>

#include "core/files/fs.h"
#include "support/dispatch_harness.h"
#include "support/expect.h"
#include "support/recording_fake.h"
#include "support/temp_home.h"
#include "support/test_files.h"

namespace gl::files {
namespace {

using gl::testing::write_file;

namespace stdfs = std::filesystem;

// Drives the file commands on real files and compares what they answer, "ok" or the error text,
// with a literal, then reads the folders back to see what was left behind. The fixture gives each
// test its own temporary home with a work folder in it. Permission cases run in a forked child
// under id 65534, because root passes permission checks; opener cases use a recording fake found
// through PATH; time cases fix TZ. The last test reaches the same commands through the command
// table with JSON arguments. Working directory, environment and file size limit belong to the
// whole process, so these tests cannot run as threads of one process.
std::string read(const stdfs::path& path) {
  auto text = fs::read_file(path);
  // An unreadable file gives a marker text, so a comparison fails with something to read instead
  // of using a missing value.
  return text ? *text : "<unreadable>";
}

// Runs `body` in a child process as the unprivileged user "nobody", so permission checks hold
// even when the tests run as root; answers what the body answered.
std::string as_nobody(const std::function<std::string()>& body) {
  // The answer comes back through a pipe, since the child's memory is its own after the fork.
  int fds[2];
  if (::pipe(fds) != 0) return "<pipe failed>";
  const pid_t pid = ::fork();
  // The child leaves with _exit, so neither the fixture's destructor nor the rest of the test run
  // happens a second time in it.
  if (pid == 0) {
    ::close(fds[0]);
    // This text stays when the ids cannot be changed, for example when the tests run as a plain
    // user, and the caller's comparison then shows why it failed.
    std::string answer = "<could not drop privileges>";
    // The group goes first: once the user id is dropped, the process may no longer change its
    // group. Real, effective and saved ids are set together, so the body cannot get the old ones
    // back.
    if (::setresgid(65534, 65534, 65534) == 0 && ::setresuid(65534, 65534, 65534) == 0) {
      answer = body();
    }
    (void)!::write(fds[1], answer.data(), answer.size());
    ::_exit(0);
  }
  ::close(fds[1]);
  std::string answer;
  char buffer[512];
  // Reading ends when no write end is open, which is why the parent closed its own just above;
  // with that one open, this loop would wait for ever.
  for (ssize_t got; (got = ::read(fds[0], buffer, sizeof buffer)) > 0;) answer.append(buffer, got);
  ::close(fds[0]);
  // The child is waited for only after the pipe is drained, so a long answer cannot leave it
  // blocked on a full pipe. Its status is not passed on: a body that crashes shows as an empty
  // answer.
  int status = 0;
  ::waitpid(pid, &status, 0);
  return answer;
}

// Turns a result into one string, so that success and failure fit the same column of a table. The
// value of a success is dropped; tests that need it look at the result itself.
template <class T>
std::string text_of(const Result<T>& result) {
  return result ? "ok" : result.error();
}

// GoogleTest builds a new fixture for each test, so files made by one test are not seen by the
// next.
class FilesTest : public ::testing::Test {
 protected:
  stdfs::path dir() const { return env_.root() / "work"; }
  void SetUp() override { stdfs::create_directories(dir()); }

  testing::TempHome env_;
};

// Each row is arranged and run in a folder named after it, so rows cannot disturb one another and
// the checks after the loop can find a row's folder by its name.
TEST_F(FilesTest, CopyFileCases) {
  struct Case {
    const char* name;
    // Receives the row's own folder, which exists by then, and puts in it what the copy is to
    // find.
    std::function<void(const stdfs::path&)> arrange;
    const char* source;
    const char* destination;
    std::string expected;          // "ok" or the error text, "{dir}" standing for the folder
    const char* destination_text;  // what the destination holds afterwards, when it matters
  };
  const Case cases[] = {
      {"into a tree that does not exist",
       [](const stdfs::path& d) { write_file(d / "scan 01.tif", "pixels"); }, "scan 01.tif",
       "new/deeper/Ünïcode copy.tif", "ok", "pixels"},
      {"onto an existing file",
       [](const stdfs::path& d) {
         write_file(d / "a.jpg", "new");
         // The old text is longer on purpose: a copy that wrote over it without cutting it short
         // would leave "new and longer".
         write_file(d / "b.jpg", "old and longer");
       },
       "a.jpg", "b.jpg", "ok", "new"},
      {"bare file name", [](const stdfs::path& d) { write_file(d / "a.jpg", "x"); }, "a.jpg",
       "b.jpg", "ok", "x"},
      {"missing source", [](const stdfs::path&) {}, "missing.jpg", "out/missing.jpg",
       "Source file does not exist: {dir}/missing.jpg", nullptr},
      {"parent of the destination is a file",
       [](const stdfs::path& d) {
         write_file(d / "a.jpg", "x");
         // A plain file stands where the folder would have to be, so making the folder fails with
         // "File exists" before the copying starts.
         write_file(d / "plain", "file");
       },
       "a.jpg", "plain/b.jpg", "Failed to create destination directory: File exists (os error 17)",
       nullptr},
      {"source is a folder", [](const stdfs::path& d) { stdfs::create_directories(d / "folder"); },
       "folder", "copy", "Failed to copy file: Is a directory (os error 21)", nullptr},
      {"destination is a folder",
       [](const stdfs::path& d) {
         write_file(d / "a.jpg", "x");
         stdfs::create_directories(d / "there");
       },
       "a.jpg", "there", "Failed to copy file: Is a directory (os error 21)", nullptr},
      {"the same path", [](const stdfs::path& d) { write_file(d / "a.jpg", "keep me"); }, "a.jpg",
       "a.jpg", "Source and destination are the same file: {dir}/a.jpg", "keep me"},
      {"a link to the source",
       [](const stdfs::path& d) {
         // Opening the link to write would empty the very file being read, so the two must be
         // recognised as one although their paths differ.
         write_file(d / "a.jpg", "keep me");
         stdfs::create_symlink(d / "a.jpg", d / "link.jpg");
       },
       "a.jpg", "link.jpg", "Source and destination are the same file: {dir}/link.jpg", "keep me"},
      {"a hard link of the source",
       [](const stdfs::path& d) {
         // Two hard links are equal names of one file with no link to follow, so comparing
         // resolved paths would not find this case.
         write_file(d / "a.jpg", "keep me");
         stdfs::create_hard_link(d / "a.jpg", d / "hard.jpg");
       },
       "a.jpg", "hard.jpg", "Source and destination are the same file: {dir}/hard.jpg", "keep me"},
      // Names a pattern of "." or " " gives: refused before any folder or file is made.
      {"a name of dots", [](const stdfs::path& d) { write_file(d / "a.jpg", "x"); }, "a.jpg",
       "out/..jpg", "File name is only dots or blanks: {dir}/out/..jpg", nullptr},
      {"a name of blanks", [](const stdfs::path& d) { write_file(d / "a.jpg", "x"); }, "a.jpg",
       "out/ .jpg", "File name is only dots or blanks: {dir}/out/ .jpg", nullptr},
      {"an extension alone", [](const stdfs::path& d) { write_file(d / "a.jpg", "x"); }, "a.jpg",
       "out/.jpg", "File name is only dots or blanks: {dir}/out/.jpg", nullptr},
      {"dots and blanks inside a name", [](const stdfs::path& d) { write_file(d / "a.jpg", "x"); },
       "a.jpg", "out/. 1 ..jpg", "ok", "x"},
      {"a destination ending in a slash",
       [](const stdfs::path& d) { write_file(d / "a.jpg", "x"); }, "a.jpg", "new folder/",
       "Failed to copy file: Is a directory (os error 21)", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The row's name becomes a folder name, so it must be unique and hold no slash.
    const stdfs::path d = dir() / c.name;
    stdfs::create_directories(d);
    c.arrange(d);
    const std::string source = (d / c.source).string();
    // The path keeps a trailing slash when turned into a string, and the last row depends on it:
    // "new folder/" must arrive as a folder's name, not as "new folder".
    const std::string destination = (d / c.destination).string();
    // The braces are escaped because a regular expression reads them as a repeat count. The folder
    // goes in as replacement text, where a "$" would have a special meaning, so row names must not
    // contain one.
    const std::string expected =
        std::regex_replace(c.expected, std::regex("\\{dir\\}"), d.string());
    EXPECT_EQ(text_of(copy_file(source, destination)), expected);
    // Null means the row makes no claim about the destination, as where the copy is refused and
    // there may be nothing to read.
    if (c.destination_text) {
      EXPECT_EQ(read(destination), c.destination_text);
    }
  }
  // A missing source, a refused name or a destination that names a folder creates no folder
  // on the way.
  for (const char* name :
       {"missing source", "a name of dots", "a name of blanks", "an extension alone"}) {
    EXPECT_FALSE(stdfs::exists(dir() / name / "out")) << name;
  }
  EXPECT_FALSE(stdfs::exists(dir() / "a destination ending in a slash" / "new folder"));
  // The source of the same-file cases is intact.
  EXPECT_EQ(read(dir() / "a link to the source" / "a.jpg"), "keep me");
}

// Copying onto a link must change the file at its end and leave the link in place; a plain rename
// onto the destination would replace the link instead.
TEST_F(FilesTest, ACopyOntoALinkWritesTheFileTheLinkNames) {
  write_file(dir() / "scan.tif", "new pixels");
  write_file(dir() / "library" / "frame.tif", "old pixels");
  stdfs::create_directories(dir() / "roll");
  // A relative target counts from the folder of the link, not from the working directory:
  // roll/../library/frame.tif.
  stdfs::create_symlink("../library/frame.tif", dir() / "roll" / "frame.tif");
  // Two steps lead to the file: chained.tif to roll/frame.tif, and from there to
  // library/frame.tif, the second one relative to roll.
  stdfs::create_symlink(dir() / "roll" / "frame.tif", dir() / "chained.tif");
  // Nothing is written at library/later.tif, so this link dangles.
  stdfs::create_symlink(dir() / "library" / "later.tif", dir() / "roll" / "later.tif");
  struct Case {
    const char* destination;
    stdfs::path written;  // the file the link names
  };
  const Case cases[] = {
      {"roll/frame.tif", dir() / "library" / "frame.tif"},  // relative to the link's folder
      {"chained.tif", dir() / "library" / "frame.tif"},     // a link to a link
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.destination);
    // Put back before each row, since both links end at the same file and the second row would
    // otherwise pass on the bytes the first one wrote.
    write_file(dir() / "library" / "frame.tif", "old pixels");
    ASSERT_OK(copy_file((dir() / "scan.tif").string(), (dir() / c.destination).string()));
    // is_symlink looks at the name itself without following it, so it fails if the copy put a
    // regular file in the link's place.
    EXPECT_TRUE(stdfs::is_symlink(dir() / c.destination));
    EXPECT_EQ(read(c.written), "new pixels");
  }
  // A link to a file not there yet names no file the user has: refused, as cp refuses it,
  // rather than making one wherever it points.
  EXPECT_EQ(text_of(copy_file((dir() / "scan.tif").string(), (dir() / "roll/later.tif").string())),
            "Failed to copy file: Not writing through a dangling link: " +
                (dir() / "roll/later.tif").string());
  // Written beside the file it replaced: nothing left in the links' folder or the library.
  EXPECT_EQ(testing::names_in(dir() / "roll"),
            (std::vector<std::string>{"frame.tif", "later.tif"}));
  // The list also shows that the refused copy did not create library/later.tif.
  EXPECT_EQ(testing::names_in(dir() / "library"), (std::vector<std::string>{"frame.tif"}));
}

// Hidden files of the user's own beside the destination, some in forms that earlier versions
// gave their temporaries, with numbers of processes that have ended: none is ours to remove.
TEST_F(FilesTest, ACopyLeavesTheUsersHiddenFilesAsTheyWere) {
  const std::vector<std::string> hidden = {
      ".IMG_0001.jpg.20240101.tmp",
      ".IMG_0001.jpg.0.tmp",
      ".IMG_0001.jpg.424242-7-0.tmp",
      ".IMG_0001.jpg.99999-1.tmp",
      ".IMG_0001.jpg.1.tmp",
      // our own form, but of no entry in this home's journal: another machine's write
      ".IMG_0001.jpg.grainledger-424242-0123456789abcdef.tmp",
  };
  const stdfs::path roll = dir() / "roll";
  for (const std::string& name : hidden) write_file(roll / name, "the user's " + name);
  write_file(dir() / "scan.jpg", "pixels");
  ASSERT_OK(copy_file((dir() / "scan.jpg").string(), (roll / "IMG_0001.jpg").string()));
  // The second copy finds IMG_0001.jpg already there, so both making a new file and replacing an
  // old one are run beside the hidden files.
  ASSERT_OK(copy_file((dir() / "scan.jpg").string(), (roll / "IMG_0001.jpg").string()));
  for (const std::string& name : hidden) EXPECT_EQ(read(roll / name), "the user's " + name);
  // The six hidden files and the one copy make seven; a temporary left behind would make eight.
  EXPECT_EQ(testing::names_in(roll).size(), hidden.size() + 1);
}

TEST_F(FilesTest, CopyFileKeepsPermissionBitsAndLargeContents) {
  std::string big(3 << 20, '\0');
  // The pattern repeats every 251 bytes, which does not divide a power of two, so a block lost,
  // repeated or moved changes the contents. A shift of 4096 bytes, for instance, lands 80 places
  // further on in the pattern.
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 131 % 251);
  write_file(dir() / "big.raw", big);
  ::chmod((dir() / "big.raw").c_str(), 0640);
  ASSERT_OK(copy_file((dir() / "big.raw").string(), (dir() / "out/big.raw").string()));
  EXPECT_EQ(read(dir() / "out/big.raw"), big);
  struct stat info;
  ASSERT_EQ(::stat((dir() / "out/big.raw").c_str(), &info), 0);
  // The mask removes the file type and keeps the permission and set-id bits. 0640 is not what a
  // new file gets under the common umask of 022, so it has to come from the source.
  EXPECT_EQ(info.st_mode & 07777, 0640u);
}

// The copy must fail after it has begun to write, which is when a careless one would already have
// damaged the earlier target.
TEST_F(FilesTest, AFailedCopyKeepsTheEarlierTargetAndLeavesNoPartialFile) {
  write_file(dir() / "scan.tif", std::string(1 << 20, 's'));
  write_file(dir() / "roll" / "frame.jpg", "the earlier copy");
  {
    // A file size limit stops the copy part-way, as a full disk would (the full-disk test
    // does it on a real tmpfs when it may mount one).
    const auto old_signal = ::signal(SIGXFSZ, SIG_IGN);
    // With SIGXFSZ ignored, a write beyond the limit fails with error 27; by default the signal
    // would end the test process.
    rlimit old_limit;
    ::getrlimit(RLIMIT_FSIZE, &old_limit);
    rlimit limit = old_limit;
    // 204,800 bytes, well under the 1,048,576 of the source. Only the soft limit is lowered,
    // because raising the hard one again would need privileges.
    limit.rlim_cur = 200 * 1024;
    ::setrlimit(RLIMIT_FSIZE, &limit);
    EXPECT_EQ(
        text_of(copy_file((dir() / "scan.tif").string(), (dir() / "roll" / "frame.jpg").string())),
        "Failed to copy file: File too large (os error 27)");
    ::setrlimit(RLIMIT_FSIZE, &old_limit);
    ::signal(SIGXFSZ, old_signal);
  }
  EXPECT_EQ(read(dir() / "roll" / "frame.jpg"), "the earlier copy");
  // The iterator lists hidden names too, so a partial file with a leading dot would be counted.
  EXPECT_EQ(std::distance(stdfs::directory_iterator(dir() / "roll"), {}), 1);
}

TEST_F(FilesTest, PermissionsAsAnUnprivilegedUser) {
  ::chmod(env_.root().c_str(), 0755);
  ::chmod(dir().c_str(), 0777);
  // The two folders above are opened first, so that the other user can reach the files and write
  // beside them. What is refused below is then due to the mode of the single file or folder.
  write_file(dir() / "secret.jpg", "x");
  ::chmod((dir() / "secret.jpg").c_str(), 0600);
  stdfs::create_directories(dir() / "locked");
  write_file(dir() / "locked/inside.jpg", "x");
  ::chmod((dir() / "locked").c_str(), 0700);
  write_file(dir() / "open.jpg", "x");
  ::chmod((dir() / "open.jpg").c_str(), 0644);
  const std::string d = dir().string();
  // The work folder accepts new files from anyone, so the refusal comes from reading the source.
  EXPECT_EQ(as_nobody([&] { return text_of(copy_file(d + "/secret.jpg", d + "/copy.jpg")); }),
            "Failed to copy file: Permission denied (os error 13)");
  // The source is readable here; it is making "x" inside the locked folder that fails, hence the
  // other error text.
  EXPECT_EQ(as_nobody([&] { return text_of(copy_file(d + "/open.jpg", d + "/locked/x/c.jpg")); }),
            "Failed to create destination directory: Permission denied (os error 13)");
  // The file is there, but the folder cannot be entered to see it: that answers false, not an
  // error.
  EXPECT_EQ(as_nobody([&] { return file_exists(d + "/locked/inside.jpg") ? "true" : "false"; }),
            "false");
  stdfs::create_directories(dir() / "read-only");
  write_file(dir() / "read-only/kept.jpg", "x");
  ::chmod((dir() / "read-only").c_str(), 0755);
  // Removing a name needs write permission on its folder, not on the file, and this folder is
  // writable by its owner alone.
  EXPECT_EQ(as_nobody([&] { return text_of(delete_file(d + "/read-only/kept.jpg")); }),
            "Failed to delete file: Permission denied (os error 13)");
  EXPECT_TRUE(stdfs::exists(dir() / "read-only/kept.jpg"));
}

// A link is removed without touching its target, but whether the path exists is asked through the
// link, so a dangling one is reported as missing and not deleted.
TEST_F(FilesTest, DeleteFileCases) {
  write_file(dir() / "photo.jpg", "x");
  write_file(dir() / "target.jpg", "stays");
  stdfs::create_symlink(dir() / "target.jpg", dir() / "link.jpg");
  stdfs::create_symlink(dir() / "gone.jpg", dir() / "dangling.jpg");
  stdfs::create_directories(dir() / "folder");
  const std::string d = dir().string();
  struct Case {
    std::string path;
    std::string expected;
  };
  const Case cases[] = {
      {d + "/photo.jpg", "ok"},
      {d + "/link.jpg", "ok"},
      {d + "/missing.jpg", "File does not exist: " + d + "/missing.jpg"},
      {d + "/dangling.jpg", "File does not exist: " + d + "/dangling.jpg"},
      {d + "/folder", "Failed to delete file: Is a directory (os error 21)"},
  };
  // The rows share one folder; the checks after the loop look at what the deletions left.
  for (const auto& c : cases) EXPECT_EQ(text_of(delete_file(c.path)), c.expected) << c.path;
  EXPECT_FALSE(stdfs::exists(dir() / "photo.jpg"));
  EXPECT_FALSE(stdfs::is_symlink(dir() / "link.jpg"));
  EXPECT_EQ(read(dir() / "target.jpg"), "stays");
  EXPECT_TRUE(stdfs::is_directory(dir() / "folder"));
}

TEST_F(FilesTest, FileExistsCases) {
  write_file(dir() / "photo.jpg", "x");
  stdfs::create_symlink(dir() / "photo.jpg", dir() / "link.jpg");
  stdfs::create_symlink(dir() / "gone.jpg", dir() / "dangling.jpg");
  const std::string d = dir().string();
  // A folder exists as much as a file does. The empty path and a path that goes on below a plain
  // file both answer false, although the system reports different errors for them.
  const std::pair<std::string, bool> cases[] = {
      {d + "/photo.jpg", true},        {d + "/link.jpg", true}, {d, true},
      {d + "/dangling.jpg", false},    {d + "/missing", false}, {"", false},
      {d + "/photo.jpg/below", false},
  };
  for (const auto& [path, expected] : cases) EXPECT_EQ(file_exists(path), expected) << path;
}

TEST_F(FilesTest, LoadImagePathAnswersTheTextUnchanged) {
  write_file(dir() / "a b.jpg", "x");
  // The working directory is the whole process's, so it is kept and put back for the tests that
  // follow.
  const stdfs::path before = stdfs::current_path();
  stdfs::current_path(dir());
  EXPECT_EQ(text_of(load_image_path("./a b.jpg")), "ok");
  // The path is looked up from the working directory but returned as it was given: "./" is not
  // removed and no folder is put in front.
  EXPECT_EQ(load_image_path("./a b.jpg").value(), "./a b.jpg");
  EXPECT_ERROR_TEXT(load_image_path("nope.jpg"), "File not found: nope.jpg");
  stdfs::current_path(before);
}

class OpenFolderTest : public FilesTest {
 protected:
  // The argument the fake opener received (it runs detached, so wait for it).
  std::string opened() {
    const auto runs = opener_.wait_for_runs(1);
    // Forgetting this run lets the next call wait for a new one instead of returning the old
    // argument.
    opener_.clear();
    if (runs.empty()) return "";
    std::string text;
    const auto& args = runs.back().args;
    // Arguments are joined by line breaks, so comparing with a single path also shows that the
    // opener got just one argument.
    for (std::size_t i = 0; i < args.size(); ++i) text += (i ? "\n" : "") + args[i];
    return text;
  }

  // The order of these members matters: the fake and the PATH entry are both built from bin_, and
  // env_, in the base class, exists before any of them.
  stdfs::path bin_ = env_.root() / "bin";
  testing::RecordingFake opener_{bin_, "xdg-open"};
  testing::PathPrepend path_{bin_};
};

TEST_F(OpenFolderTest, OpensTheFolderOrTheFileParent) {
  write_file(dir() / "roll/photo.jpg", "x");
  const std::string d = dir().string();
  ASSERT_OK(open_folder(d + "/roll/photo.jpg"));
  // The file's parent is opened for a file; a folder, as in the next call, is opened itself.
  EXPECT_EQ(opened(), d + "/roll");
  ASSERT_OK(open_folder(d + "/roll"));
  EXPECT_EQ(opened(), d + "/roll");

  // Relative targets reach the opener absolute, so one named like an option stays a path.
  stdfs::create_directories(dir() / "-n");
  const stdfs::path before = stdfs::current_path();
  stdfs::current_path(dir());
  ASSERT_OK(open_folder("-n"));
  EXPECT_EQ(opened(), d + "/-n");
  stdfs::current_path(before);
}

TEST_F(OpenFolderTest, ErrorCases) {
  write_file(dir() / "photo.jpg", "x");
  // Binding a Unix socket leaves an entry on disk that is neither a regular file nor a folder.
  const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socket_path = (dir() / "s").string();
  // sun_path is a small fixed array, 108 bytes on Linux, and a longer path would be cut short
  // here; the one-letter name keeps the path short.
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socket_path.c_str());
  ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  const std::string d = dir().string();
  const stdfs::path before = stdfs::current_path();
  stdfs::current_path(dir());
  struct Case {
    std::string path;
    std::string expected;
  };
  // "photo.jpg" does exist in the working directory, but a bare name has an empty parent, so the
  // error ends with an empty path. The device and the socket are not regular files, so no parent
  // is taken for them.
  const Case cases[] = {
      {d + "/missing", "Path does not exist: " + d + "/missing"},
      {"photo.jpg", "Path does not exist: "},
      {"/dev/null", "Path is not a directory: /dev/null"},
      {socket_path, "Path is not a directory: " + socket_path},
  };
  for (const auto& c : cases) EXPECT_EQ(text_of(open_folder(c.path)), c.expected) << c.path;
  stdfs::current_path(before);
  ::close(sock);

  // This replaces the whole PATH, the fake's folder included, so the opener cannot be found and
  // the start itself fails.
  testing::ScopedEnv no_opener("PATH", (env_.root() / "empty").string());
  EXPECT_ERROR_TEXT(open_folder(d),
                    "Failed to open folder: No such file or directory (os error 2)");
}

class FileStatsTest : public FilesTest {
 protected:
  // The expected offsets are those of this zone, +01:00 in winter and +02:00 in summer, whatever
  // zone the machine is set to.
  testing::ScopedEnv zone_{"TZ", "Europe/Berlin"};
};

TEST_F(FileStatsTest, ModificationTimesInTheLocalZone) {
  struct Case {
    std::int64_t seconds;
    long nanoseconds;
    const char* expected;
  };
  // 1719835200 is 12:00 UTC on 1 July, so 14:00 in summer time. 1711846800 is 01:00 UTC on 31
  // March, when local clocks go from 02:00 to 03:00: one second apart, the last two rows differ by
  // an hour and a second on the clock. Fractions grow by three digits at a time, so half a second
  // is .500.
  const Case cases[] = {
      {1704067200, 0, "2024-01-01T01:00:00+01:00"},              // winter, whole second
      {1719835200, 0, "2024-07-01T14:00:00+02:00"},              // summer time
      {1719835200, 500000000, "2024-07-01T14:00:00.500+02:00"},  // fractions: fewest digits
      {1719835200, 123456000, "2024-07-01T14:00:00.123456+02:00"},
      {1719835200, 1, "2024-07-01T14:00:00.000000001+02:00"},
      {1711846799, 0, "2024-03-31T01:59:59+01:00"},  // the second before the change
      {1711846800, 0, "2024-03-31T03:00:00+02:00"},  // and the one after it
  };
  write_file(dir() / "photo.jpg", "x");
  const std::string path = (dir() / "photo.jpg").string();
  for (const auto& c : cases) {
    // The first entry is the access time and the second the modification time. The row with one
    // nanosecond needs a file system that stores times that finely.
    timespec times[2] = {{c.seconds, c.nanoseconds}, {c.seconds, c.nanoseconds}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    auto stats = get_file_stats(path);
    ASSERT_OK(stats);
    EXPECT_EQ(stats->modified, c.expected);
  }
}

TEST_F(FileStatsTest, CreationTimeAndErrors) {
  write_file(dir() / "photo.jpg", "x");
  stdfs::create_symlink(dir() / "gone", dir() / "dangling");
  auto stats = get_file_stats((dir() / "photo.jpg").string());
  ASSERT_OK(stats);
  if (!stats->created) GTEST_SKIP() << "this file system keeps no birth times";
  // A birth time cannot be set as a modification time can, so only its form is checked: no
  // fraction or one of 3, 6 or 9 digits, and either offset, since the test may run in any season.
  const std::regex local(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d{3}|\.\d{6}|\.\d{9})?\+0[12]:00)");
  EXPECT_TRUE(std::regex_match(*stats->created, local)) << *stats->created;
  const std::string d = dir().string();
  EXPECT_ERROR_TEXT(get_file_stats(d + "/missing"), "File not found: " + d + "/missing");
  EXPECT_ERROR_TEXT(get_file_stats(d + "/dangling"), "File not found: " + d + "/dangling");
}

// /proc, like network and FUSE mounts, keeps no birth time: the rest is still answered.
TEST_F(FileStatsTest, NoBirthTimeLeavesOnlyCreatedOut) {
  struct statx probe;
  // The kernel sets the STATX_BTIME bit in the returned mask only if it filled in a birth time, so
  // the probe asks the system directly rather than the command under test.
  ASSERT_EQ(::statx(AT_FDCWD, "/proc/version", 0, STATX_BTIME, &probe), 0);
  if (probe.stx_mask & STATX_BTIME) GTEST_SKIP() << "this /proc keeps birth times";
  auto stats = get_file_stats("/proc/version");
  ASSERT_OK(stats);
  EXPECT_EQ(stats->created, std::nullopt);
  EXPECT_TRUE(std::regex_match(stats->modified, std::regex(R"(\d{4}-\d\d-\d\dT.+)")))
      << stats->modified;
  EXPECT_TRUE(stats->is_file);
  EXPECT_EQ(stats->resolved_path, "/proc/version");
  EXPECT_FALSE(stats->is_image);
}

// What a batch reads before it writes: the kind of file, whether this process may replace it,
// and the one path that several names of it share.
TEST_F(FileStatsTest, KindWritabilityAndResolvedPath) {
  write_file(dir() / "real" / "photo.jpg", "x");
  write_file(dir() / "locked" / "photo.jpg", "x");
  write_file(dir() / "real" / "protected.jpg", "x");
  stdfs::create_directory_symlink(dir() / "real", dir() / "linked");
  const std::string d = dir().string();
  // The expected path is resolved as well, because the temporary folder may itself be reached
  // through a link.
  const std::string real = stdfs::canonical(dir() / "real" / "photo.jpg").string();
  struct Case {
    std::string path;
    bool is_file;
    std::string resolved;
  };
  // The third row goes into real, back up, through the link and over a doubled slash, and must
  // still end at the same path as the first.
  const Case cases[] = {
      {d + "/real/photo.jpg", true, real},
      {d + "/linked/photo.jpg", true, real},
      {d + "/real/./../linked//photo.jpg", true, real},
      {d + "/real", false, stdfs::canonical(dir() / "real").string()},
  };
  for (const auto& c : cases) {
    auto stats = get_file_stats(c.path);
    ASSERT_OK(stats);
    EXPECT_EQ(stats->is_file, c.is_file) << c.path;
    EXPECT_TRUE(stats->writable) << c.path;
    EXPECT_EQ(stats->resolved_path, c.resolved) << c.path;
  }

  // Write protection is asked as a plain user: the tests may run as root, who passes them all.
  ::chmod((dir() / "real" / "photo.jpg").c_str(), 0666);
  ::chmod((dir() / "locked" / "photo.jpg").c_str(), 0666);
  ::chmod((dir() / "real" / "protected.jpg").c_str(), 0444);
  ::chmod((dir() / "locked").c_str(), 0555);
  ::chmod(env_.root().c_str(), 0755);
  ::chmod(d.c_str(), 0755);
  ::chmod((dir() / "real").c_str(), 0777);
  // The child changes its user for good, so the questions are asked there and the parent keeps its
  // rights.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // 90 cannot be mistaken for a result, as the three bits below add up to 7 at most. The group
    // is again changed before the user.
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(90);
    auto writable = [](const std::string& path) {
      auto stats = get_file_stats(path);
      // A failed call counts as not writable, so it shows as an error only for the first photo.
      return stats && stats->writable;
    };
    // A failed EXPECT in the child would not reach the parent, so each wrong answer sets its own
    // bit in the exit status: 6 means that both the protected photo and the one in the locked
    // folder were taken.
    int wrong = 0;
    if (!writable(d + "/real/photo.jpg")) wrong |= 1;     // a folder anyone may write to
    if (writable(d + "/real/protected.jpg")) wrong |= 2;  // the photo is write-protected
    if (writable(d + "/locked/photo.jpg")) wrong |= 4;    // its folder takes no new file
    ::_exit(wrong);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ::chmod((dir() / "locked").c_str(), 0755);
  ASSERT_TRUE(WIFEXITED(status));
  // Only a run without root may skip here; as root the change of user has to work, and a status of
  // 90 fails the check below.
  if (::geteuid() != 0 && WEXITSTATUS(status) == 90) GTEST_SKIP() << "cannot become a plain user";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: writable photo refused, 2: protected photo taken, "
                                       "4: photo in a locked folder taken";
}

TEST_F(FilesTest, CommandsThroughTheTable) {
  testing::Backend backend;
  CommandTable table;
  register_files_commands(table);
  write_file(dir() / "a.jpg", "x");
  const std::string d = dir().string();
  // Builds the JSON text of the arguments through the JSON writer, so that quotes or backslashes
  // in a path are escaped.
  auto args = [](std::initializer_list<std::pair<const char*, std::string>> pairs) {
    json::Ordered object = json::Ordered::object();
    for (const auto& [key, value] : pairs) object[key] = value;
    return json::write_compact(object);
  };
  // The next four calls depend on their order: b.jpg is copied, found, deleted and then no longer
  // found. A command with no value to return answers null.
  EXPECT_EQ(testing::call(table, backend.app, "copy_file",
                          args({{"source", d + "/a.jpg"}, {"destination", d + "/b.jpg"}})),
            "ok null");
  EXPECT_EQ(testing::call(table, backend.app, "file_exists", args({{"path", d + "/b.jpg"}})),
            "ok true");
  EXPECT_EQ(testing::call(table, backend.app, "delete_file", args({{"path", d + "/b.jpg"}})),
            "ok null");
  EXPECT_EQ(testing::call(table, backend.app, "file_exists", args({{"path", d + "/b.jpg"}})),
            "ok false");
  EXPECT_EQ(testing::call(table, backend.app, "load_image_path", args({{"path", d + "/a.jpg"}})),
            "ok \"" + d + "/a.jpg\"");
  const std::string stats =
      testing::call(table, backend.app, "get_file_stats", args({{"path", d + "/a.jpg"}}));
  // The pattern fixes the names and the order of the fields. "created" may be null, for file
  // systems without birth times, but the field itself must be there.
  EXPECT_TRUE(std::regex_match(
      stats,
      std::regex(
          R"(ok \{"created":("[^"]+"|null),"modified":"[^"]+","is_file":true,"writable":true,"resolved_path":"[^"]+","is_image":false,"image_problem":null\})")))
      << stats;
  const std::string proc =
      testing::call(table, backend.app, "get_file_stats", args({{"path", "/proc/version"}}));
  // A missing birth time must come out as null in the JSON too, with "modified" still following
  // it.
  EXPECT_TRUE(std::regex_match(proc, std::regex(R"(ok \{"created":(null|"[^"]+"),"modified":.+)")))
      << proc;
}

}  // namespace
}  // namespace gl::files
