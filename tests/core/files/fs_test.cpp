// File-system helpers: creating folder trees, reading, writing and atomic replacement.
#include "core/files/fs.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

#include "support/expect.h"
#include "support/file_size_limit.h"
#include "support/temp_home.h"
#include "support/test_files.h"

namespace gl::fs {
namespace {

namespace stdfs = std::filesystem;

// Asks lstat, so a link at the path shows its own mode and not its target's. The mask 07777 drops
// the file type and keeps the permission, set-id and sticky bits, so the result compares directly
// with a value such as 0600.
unsigned mode_of(const stdfs::path& path) {
  struct stat info;
  EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

// Sets the process umask for one test and puts the old one back.
class Umask {
 public:
  // umask() returns the mask it replaces, so one call both applies the new mask and saves what the
  // destructor restores.
  explicit Umask(mode_t mask) : previous_(::umask(mask)) {}
  ~Umask() { ::umask(previous_); }

 private:
  mode_t previous_;
};

class FsTest : public ::testing::Test {
 protected:
  // An empty argument gives the work folder itself. The argument must be relative: joining an
  // absolute path would drop the temporary root and reach outside it.
  stdfs::path at(const std::string& relative) const { return env_.root() / "work" / relative; }
  void SetUp() override { stdfs::create_directories(env_.root() / "work"); }
  testing::TempHome env_;
};

TEST_F(FsTest, CreateDirAllMakesTreesAndNamesAFileInTheWay) {
  struct Case {
    const char* name;
    std::function<void(const stdfs::path& work)> setup;
    const char* path;
    const char* error;  // nullptr: success, and the path is a folder afterwards
  };
  const Case cases[] = {
      {"new nested folders", nullptr, "a/b/c", nullptr},
      {"existing folder", [](const stdfs::path& w) { stdfs::create_directories(w / "a/b"); }, "a/b",
       nullptr},
      {"trailing slash", nullptr, "a/b/", nullptr},
      {"dot components", nullptr, "a/./b/../c", nullptr},
      {"non-ASCII and spaces", nullptr, "Fotos 2024/Ünïcode ✓", nullptr},
      {"through a link to a folder",
       [](const stdfs::path& w) {
         stdfs::create_directories(w / "real");
         stdfs::create_directory_symlink(w / "real", w / "link");
       },
       "link/sub", nullptr},
      {"a file at the path", [](const stdfs::path& w) { testing::write_file(w / "file", "x"); },
       "file", "File exists (os error 17)"},
      {"a file as the parent", [](const stdfs::path& w) { testing::write_file(w / "file", "x"); },
       "file/sub", "File exists (os error 17)"},
      {"a file further up", [](const stdfs::path& w) { testing::write_file(w / "file", "x"); },
       "file/sub/deeper/yet", "File exists (os error 17)"},
      {"a dangling link at the path",
       [](const stdfs::path& w) { stdfs::create_symlink(w / "nowhere", w / "dangling"); },
       "dangling", "File exists (os error 17)"},
  };
  // Each case starts from an empty work folder, or the "a/b" of one case and the "file" of another
  // would decide the outcome of those after them.
  for (const auto& c : cases) {
    stdfs::remove_all(at(""));
    stdfs::create_directories(at(""));
    if (c.setup) c.setup(at(""));
    auto made = create_dir_all(at(c.path));
    if (c.error) {
      EXPECT_ERROR_TEXT(made, c.error);
    } else {
      EXPECT_TRUE(made.ok()) << c.name << ": " << (made.ok() ? "" : made.error());
      // The path is looked up as written, so for "a/./b/../c" the system has to pass through b:
      // the case holds only if a/b was made as well as a/c.
      EXPECT_TRUE(stdfs::is_directory(at(c.path))) << c.name;
    }
  }
  // An empty path is a success with nothing to make. It is also what parent_path() gives for a
  // bare file name.
  EXPECT_TRUE(create_dir_all("").ok());
}

TEST_F(FsTest, CreateDirAllUsesMode0777BeforeTheUmask) {
  {
    // With no mask, the mode read back is the mode asked for. Under a mask of 022, a request for
    // 0777 and one for 0755 would both end as 0755.
    Umask mask(0);
    ASSERT_TRUE(create_dir_all(at("open/inner")).ok());
  }
  EXPECT_EQ(mode_of(at("open")), 0777u);
  EXPECT_EQ(mode_of(at("open/inner")), 0777u);
  {
    // 0777 & ~027 is 0750: the group loses write and others lose everything, so the caller's umask
    // still counts.
    Umask mask(027);
    ASSERT_TRUE(create_dir_all(at("masked/inner")).ok());
  }
  EXPECT_EQ(mode_of(at("masked/inner")), 0750u);
}

// The threads race over the same five levels, so one may find a folder that another has just made.
// That has to count as success, not as "File exists".
TEST_F(FsTest, ConcurrentCreatorsAllSucceed) {
  std::vector<std::thread> threads;
  // One int per thread, not vector<bool>: packed bits share a byte, and threads writing
  // neighbouring flags would race. The vector has its full size before the first thread starts, so
  // no element moves.
  std::vector<int> ok_flags(16, 0);
  for (size_t i = 0; i < ok_flags.size(); ++i) {
    // The index is captured by value because the loop goes on changing it while the thread runs.
    threads.emplace_back([&, i] { ok_flags[i] = create_dir_all(at("x/y/z/w/v")).ok(); });
  }
  for (auto& thread : threads) thread.join();
  for (int ok_flag : ok_flags) EXPECT_TRUE(ok_flag);
  EXPECT_TRUE(stdfs::is_directory(at("x/y/z/w/v")));
}

TEST_F(FsTest, ReadAndWriteKeepEveryByte) {
  // The length 15 is 3 + 1 + 6 + 2 + 2 written bytes and the literal's closing null. Without a
  // length the string would end after "nul", and the embedded null would go untested.
  const std::string bytes = std::string("nul\0inside\r\n\xff\xfe", 15) + std::string(200000, 'z');
  ASSERT_TRUE(write_file(at("data.bin"), bytes).ok());
  auto read = read_file(at("data.bin"));
  ASSERT_TRUE(read.ok());
  EXPECT_EQ(*read, bytes);

  // Writing again truncates what was longer.
  ASSERT_TRUE(write_file(at("data.bin"), "short").ok());
  EXPECT_EQ(*read_file(at("data.bin")), "short");
  ASSERT_TRUE(write_file(at("empty"), "").ok());
  EXPECT_EQ(*read_file(at("empty")), "");
}

TEST_F(FsTest, ReadAndWriteFailWithTheOsText) {
  stdfs::create_directories(at("folder"));
  EXPECT_ERROR_TEXT(read_file(at("missing")), "No such file or directory (os error 2)");
  // On Linux a folder can be opened for reading and it is the read that fails, while opening one
  // for writing fails at once. Both give the same text.
  EXPECT_ERROR_TEXT(read_file(at("folder")), "Is a directory (os error 21)");
  EXPECT_ERROR_TEXT(write_file(at("no/parent"), "x"), "No such file or directory (os error 2)");
  EXPECT_ERROR_TEXT(write_file(at("folder"), "x"), "Is a directory (os error 21)");
  testing::write_file(at("file"), "x");
  EXPECT_ERROR_TEXT(read_file(at("file/below")), "Not a directory (os error 20)");
}

// A full disk's text names the target only where the caller gives one; a write cut short
// (here at a size limit) goes on with the rest, whose write then fails.
TEST_F(FsTest, WriteAllWritesOnAfterAShortWriteAndFailsWithTheOsText) {
  const stdfs::path target = at("кадр 01.jpg");
  struct Case {
    const char* what;
    const char* file;  // written to; the size-limited cases write to the target
    bool named;
    // A std::string and not a pointer, since the first expected text is put together at run time
    // from the target's path.
    std::string expected_error;
  };
  // The third case passes a target and still expects no path in the text: the name is added for a
  // full disk, not for every failed write.
  const Case cases[] = {
      {"a full disk, named", "/dev/full", true,
       "No space left on device (os error 28): " + target.string()},
      {"a full disk, unnamed", "/dev/full", false, "No space left on device (os error 28)"},
      {"a size limit, named", nullptr, true, "File too large (os error 27)"},
      {"a size limit, unnamed", nullptr, false, "File too large (os error 27)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const stdfs::path file = c.file ? stdfs::path(c.file) : target;
    // O_TRUNC gives the second size-limited case an empty file again, as the target stays from the
    // one before. /dev/full can be opened for writing, and each write to it then fails with
    // ENOSPC.
    UniqueFd fd(::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    ASSERT_TRUE(fd);
    // Of the ten bytes, the first write stores "01234" and comes back short. The next starts at
    // the limit, stores nothing and fails with EFBIG, number 27.
    testing::WriteSizeLimit limit(5);
    const std::string bytes = "0123456789";
    EXPECT_ERROR_TEXT(c.named ? write_all(fd.get(), bytes, target) : write_all(fd.get(), bytes),
                      c.expected_error);
    // Only the target is read back: /dev/full gives endless zeros to a reader.
    if (!c.file) {
      EXPECT_EQ(testing::read_file(target), "01234");
    }
  }
}

TEST_F(FsTest, WriteAtomicReplacesTheTargetWithTheMode) {
  // The old contents are longer than the new "{}", so a write over them in place without
  // truncating would leave a visible tail.
  testing::write_file(at("state.json"), "old contents that are longer");
  {
    // The mask is cleared so that 0600 on the target can come only from the mode argument, not
    // from a umask that happens to strip the other bits.
    Umask mask(0);
    ASSERT_TRUE(write_atomic(at("state.json"), at("state.json.tmp"), "{}", 0600).ok());
  }
  EXPECT_EQ(testing::read_file(at("state.json")), "{}");
  EXPECT_EQ(mode_of(at("state.json")), 0600u);
  EXPECT_FALSE(stdfs::exists(at("state.json.tmp")));
}

TEST_F(FsTest, WriteAtomicRemovesALeftoverAndNeverFollowsALink) {
  testing::write_file(at("victim"), "must stay");
  testing::write_file(at("stale.tmp"), "left by a crash");
  ASSERT_TRUE(write_atomic(at("a.json"), at("stale.tmp"), "fresh").ok());
  EXPECT_EQ(testing::read_file(at("a.json")), "fresh");

  // If the temporary were opened without removing the link first, "fresh" would land in the
  // victim, and the rename would then make b.json the link. The last two checks below catch one
  // effect each.
  stdfs::create_symlink(at("victim"), at("linked.tmp"));
  ASSERT_TRUE(write_atomic(at("b.json"), at("linked.tmp"), "fresh").ok());
  EXPECT_EQ(testing::read_file(at("b.json")), "fresh");
  EXPECT_EQ(testing::read_file(at("victim")), "must stay");
  EXPECT_FALSE(stdfs::is_symlink(at("b.json")));
}

TEST_F(FsTest, WriteAtomicFailureLeavesTargetAndNoTemporary) {
  // A target that is a non-empty folder makes the final rename fail.
  stdfs::create_directories(at("target/inside"));
  EXPECT_ERROR_TEXT(write_atomic(at("target"), at("target.tmp"), "x"),
                    "Is a directory (os error 21)");
  EXPECT_FALSE(stdfs::exists(at("target.tmp")));
  EXPECT_TRUE(stdfs::is_directory(at("target/inside")));

  EXPECT_ERROR_TEXT(write_atomic(at("gone/x"), at("gone/x.tmp"), "x"),
                    "No such file or directory (os error 2)");
  // A folder in the temporary's place cannot be removed as a leftover.
  stdfs::create_directories(at("busy.tmp"));
  // The folder is empty and still stays, since unlinking does not remove folders. The temporary's
  // name is then taken, hence EEXIST.
  EXPECT_ERROR_TEXT(write_atomic(at("busy"), at("busy.tmp"), "x"), "File exists (os error 17)");
}

TEST_F(FsTest, UnsyncedWritesAndTheFileSystemSync) {
  testing::write_file(at("victim"), "must stay");
  stdfs::create_symlink(at("victim"), at("linked.tmp"));
  // The contents are read back under the temporary name: this call writes and stops there, without
  // the rename that write_atomic goes on to.
  ASSERT_TRUE(write_unsynced(at("linked"), at("linked.tmp"), "fresh", 0600).ok());
  EXPECT_EQ(testing::read_file(at("linked.tmp")), "fresh");
  // Only the group and other bits are checked, as no umask is set here. A link still at the name
  // would fail this too, because lstat reports links as 0777 on Linux.
  EXPECT_EQ(mode_of(at("linked.tmp")) & 0077u, 0u);
  EXPECT_EQ(testing::read_file(at("victim")), "must stay");
  EXPECT_ERROR_TEXT(write_unsynced(at("gone/x"), at("gone/x.tmp"), "x"),
                    "No such file or directory (os error 2)");

  EXPECT_TRUE(sync_file_system(at("")).ok());
  EXPECT_ERROR_TEXT(sync_file_system(at("gone")), "No such file or directory (os error 2)");
  EXPECT_ERROR_TEXT(sync_file_system(at("victim")), "Not a directory (os error 20)");
}

TEST_F(FsTest, ReplaceFileLeavesOnlyTheTarget) {
  testing::write_file(at("usage.json"), "old");
  ASSERT_TRUE(replace_file(at("usage.json"), "new").ok());
  ASSERT_TRUE(replace_file(at("usage.json"), "newer").ok());
  EXPECT_EQ(testing::read_file(at("usage.json")), "newer");
  std::vector<std::string> names;
  // Listing the whole folder finds a leftover temporary under whatever name replace_file gave it,
  // which a check for one fixed name could miss.
  for (const auto& entry : stdfs::directory_iterator(at(""))) {
    names.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(names, std::vector<std::string>{"usage.json"});
  EXPECT_ERROR_TEXT(replace_file(at("gone/usage.json"), "x"),
                    "No such file or directory (os error 2)");
}

TEST_F(FsTest, AFailedReadOrAtomicWriteNamesItsStep) {
  stdfs::create_directories(at("folder/inside"));
  stdfs::create_directories(at("busy.tmp"));
  testing::write_file(at("big"), std::string(10, 'x'));
  struct Case {
    const char* label;
    std::function<FileResult<void>()> run;
    FileStep step;
  };
  // Makes a run function for one read. The inner lambda copies name and limit because the outer
  // one's parameters are gone by the time it runs, and it drops the contents so that reads and
  // writes share one result type while the failure keeps its step.
  auto reading = [this](const char* name, std::uint64_t limit = kMaxReadBytes) {
    return [this, name, limit]() -> FileResult<void> {
      auto read = read_file(at(name), limit);
      if (!read) return read.failure();
      return {};
    };
  };
  // A folder as the target is reported under kOpen, so it is refused before any rename. kRename
  // needs a temporary that can be written, hence x.tmp in the work folder with only the target's
  // parent missing.
  const Case cases[] = {
      {"read of a missing file", reading("missing"), FileStep::kOpen},
      {"read of a folder", reading("folder"), FileStep::kRead},
      {"read past the limit", reading("big", 4), FileStep::kRead},
      {"write over a folder", [this] { return write_atomic(at("folder"), at("f.tmp"), "x"); },
       FileStep::kOpen},
      {"temporary that cannot be made",
       [this] { return write_atomic(at("busy"), at("busy.tmp"), "x"); }, FileStep::kOpen},
      {"rename into a missing folder",
       [this] { return write_atomic(at("gone/x"), at("x.tmp"), "x"); }, FileStep::kRename},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const FileResult<void> result = c.run();
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.failure().step, c.step);
  }
  // Here the temporary had been made before the rename failed, so its absence shows that it was
  // removed again.
  EXPECT_FALSE(stdfs::exists(at("x.tmp")));
}

class FsRegularTest : public FsTest {};

TEST_F(FsRegularTest, OnlyRegularFilesAreReadAndNothingWaitsOnAFifo) {
  // Nobody writes to this FIFO, so a plain blocking open for reading would hang the test instead
  // of failing it.
  ASSERT_EQ(::mkfifo(at("fifo").c_str(), 0600), 0);
  // The link is followed to the device, whose data has no end, but the expected text names the
  // link's path, the one the caller gave.
  stdfs::create_symlink("/dev/zero", at("zero"));
  stdfs::create_directories(at("folder"));
  testing::write_file(at("plain"), "text");
  struct Case {
    const char* name;
    std::string error;  // empty: read whole
  };
  const Case cases[] = {
      {"plain", ""},
      {"fifo", "Not a regular file: " + at("fifo").string()},
      {"zero", "Not a regular file: " + at("zero").string()},
      {"folder", "Is a directory (os error 21)"},
      {"missing", "No such file or directory (os error 2)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto read = read_file(at(c.name));
    if (c.error.empty()) {
      ASSERT_TRUE(read.ok()) << read.error();
      EXPECT_EQ(*read, "text");
    } else {
      EXPECT_ERROR_TEXT(read, c.error);
      EXPECT_ERROR_TEXT(open_regular(at(c.name)), c.error);
    }
  }
}

// The limit is inclusive: 4097 bytes fail against 4096 and pass against 4097.
TEST_F(FsRegularTest, ReadingStopsAtTheLimit) {
  testing::write_file(at("big"), std::string(4097, 'x'));
  EXPECT_ERROR_TEXT(read_file(at("big"), 4096), "File is too large to read: " + at("big").string());
  ASSERT_TRUE(read_file(at("big"), 4097).ok());
}

TEST_F(FsRegularTest, AtomicWritesNeverReplaceADeviceOrAFifo) {
  ASSERT_EQ(::mkfifo(at("fifo").c_str(), 0600), 0);
  stdfs::create_symlink("/dev/null", at("null"));
  // A rename would succeed over a FIFO or a link and put a plain file in its place, so the refusal
  // has to come from a check of what the target is.
  EXPECT_ERROR_TEXT(replace_file(at("fifo"), "x"), "Not a regular file: " + at("fifo").string());
  EXPECT_ERROR_TEXT(replace_file(at("null"), "x"), "Not a regular file: " + at("null").string());
  EXPECT_TRUE(stdfs::is_fifo(at("fifo")));
  EXPECT_TRUE(stdfs::is_symlink(at("null")));
  // Two entries are the FIFO and the link, so the refused writes left no temporary.
  EXPECT_EQ(std::distance(stdfs::directory_iterator(at("")), {}), 2);
}

TEST_F(FsRegularTest, ANewFileTakesTheFirstFreeNameOfItsSeries) {
  testing::write_file(at("report.txt"), "first");
  stdfs::create_symlink("nowhere", at("report_2.txt"));  // a dangling link holds its name too
  // The series runs report.txt, report_2.txt, report_3.txt: the first name has no number and the
  // count goes on from 2. A test that follows links would take the dangling report_2.txt for a
  // free name.
  auto placed = create_under_first_free_name(NameSeries{at(""), "report", ".txt"}, "third");
  ASSERT_TRUE(placed.ok());
  EXPECT_EQ(*placed, at("report_3.txt"));
  EXPECT_EQ(testing::read_file(at("report.txt")), "first");
  EXPECT_TRUE(stdfs::is_symlink(at("report_2.txt")));
  EXPECT_EQ(testing::read_file(at("report_3.txt")), "third");
  EXPECT_EQ(std::distance(stdfs::directory_iterator(at("")), {}), 3);  // no temporary left
  // A series may start further on, where the caller knows the earlier names are taken.
  placed = create_under_first_free_name(NameSeries{at(""), "report", ".txt", 5}, "fifth");
  ASSERT_TRUE(placed.ok());
  // report_4.txt is free as well, but a series told to start at 5 does not look at it.
  EXPECT_EQ(*placed, at("report_5.txt"));
  EXPECT_ERROR_TEXT(create_under_first_free_name(NameSeries{at("missing"), "report", ".txt"}, "x"),
                    "No such file or directory (os error 2)");
}

}  // namespace
}  // namespace gl::fs
