// The journal of pending writes and the start-up tidy: a start removes only the program's own
// temporaries that the journal names as they were recorded, of writers whose lock is gone, and
// nothing else is ever removed.
#include "core/safe_write/pending_journal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/safe_write/temporary_file.h"
#include "support/expect.h"
#include "support/pending_entries.h"
#include "support/test_files.h"

namespace gl::fs {
namespace {

namespace stdfs = std::filesystem;
using testing::entry_text;
using testing::temporary_name;

// A process that holds the lock of a file until released: another writer, on this machine
// or (by its pid) on any other.
class LockHolder {
 public:
  explicit LockHolder(const stdfs::path& file) {
    int ready[2], release[2];
    EXPECT_EQ(::pipe(ready), 0);
    EXPECT_EQ(::pipe(release), 0);
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(ready[0]);
      ::close(release[1]);  // so that the parent's close is an end of file here
      const int fd = ::open(file.c_str(), O_RDWR);
      char done = ::flock(fd, LOCK_EX) == 0 ? 'y' : 'n';
      (void)!::write(ready[1], &done, 1);
      (void)!::read(release[0], &done, 1);
      ::_exit(0);
    }
    ::close(ready[1]);
    ::close(release[0]);
    char got = 0;
    EXPECT_EQ(::read(ready[0], &got, 1), 1);
    EXPECT_EQ(got, 'y');
    ::close(ready[0]);
    release_ = release[1];
  }
  ~LockHolder() { release(); }
  void release() {
    if (pid_ <= 0) return;
    ::close(release_);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  int release_ = -1;
};

using PendingJournalTest = testing::JournalTest;

// A start after a kill: journal entries that nobody holds, some of which a synced or restored
// data folder, another machine or a hand could have brought. Only the program's own
// temporaries, as they were recorded and reached without a link, go.
TEST_F(PendingJournalTest, AStartRemovesOnlyOurOwnTemporariesAsTheyWereRecorded) {
  const stdfs::path home = home_.home();
  const stdfs::path modules = home / "Modules";
  const stdfs::path notes = home / "notes.txt";
  const stdfs::path documents = home / "Documents";
  const stdfs::path linked = home / "linked";
  testing::write_file(notes, "the user's notes");
  testing::write_file(documents / "thesis.txt", "the user's thesis");
  stdfs::create_directories(roll());
  stdfs::create_directories(modules);
  stdfs::create_directory_symlink(roll(), linked);

  const std::string ours = temporary_name("a.jpg", gone_);
  const std::string reserved = temporary_name("b.jpg", gone_);
  const std::string recycled = temporary_name("c.jpg", running_);
  const std::string dotted = temporary_name("d.jpg", gone_);
  const std::string through_link = temporary_name("e.jpg", gone_);
  const std::string a_link = temporary_name("f.jpg", gone_);
  const std::string replaced = temporary_name("g.jpg", gone_);
  const std::string moved = temporary_name("h.jpg", gone_);
  const std::string a_folder = temporary_name("i.jpg", gone_);
  const std::string earlier = temporary_name("j.jpg", gone_);
  const std::string as_folder = temporary_name("k.jpg", gone_);
  for (const auto& name :
       {ours, reserved, recycled, dotted, through_link, replaced, moved, earlier, as_folder}) {
    testing::write_file(roll() / name, "partial");
  }
  stdfs::create_symlink(notes, roll() / a_link);
  stdfs::create_directories(roll() / a_folder);
  const stdfs::path download = home / "tmp" / "grainledger-plugin-Ab12Cd";
  const stdfs::path staging = modules / ".GrainLedger_LR_Plugin.lrdevplugin.new-Xy9Zw0";
  const stdfs::path unknown_folder = modules / "grainledger-plugin-Qw12Er";
  testing::write_file(download / "grainledger_plugin.zip", "zip");
  testing::write_file(staging / "GrainLedger_LR_Plugin.lrdevplugin" / "Info.lua", "x");
  stdfs::create_symlink(documents, staging / "GrainLedger_LR_Plugin.lrdevplugin" / "docs");
  stdfs::create_symlink(notes, download / "notes link");
  testing::write_file(unknown_folder / "Info.lua", "x");

  struct Case {
    const char* what;
    std::string recorded;  // the entry
    stdfs::path path;      // what it names
    bool removed;
  };
  const auto at = [&](const std::string& name) { return roll() / name; };
  const Case cases[] = {
      {"a temporary of ours", entry_text("file", roll(), at(ours), at(ours)), at(ours), true},
      {"a name reserved for a child, which wrote it", entry_text("file", roll(), at(reserved)),
       at(reserved), true},
      {"a writer whose pid is alive (another's now) but whose lock is gone",
       entry_text("file", roll(), at(recycled), at(recycled)), at(recycled), true},
      {"the plug-in's download folder, links inside it removed, not followed",
       entry_text("folder", download.parent_path(), download, download), download, true},
      {"the plug-in's staging folder", entry_text("folder", modules, staging, staging), staging,
       true},
      {"a file of the user's", entry_text("file", home, notes, notes), notes, false},
      {"a folder of the user's", entry_text("folder", home, documents, documents), documents,
       false},
      {"a path through \"..\"",
       entry_text("file", roll(), (roll() / ".." / "roll 1" / dotted).string(), at(dotted)),
       at(dotted), false},
      {"a path through a linked folder",
       entry_text("file", roll(), (linked / through_link).string(), at(through_link)),
       at(through_link), false},
      {"a link of our name, to the user's file", entry_text("file", roll(), at(a_link)), at(a_link),
       false},
      {"our name, another inode", entry_text("file", roll(), at(replaced), notes), at(replaced),
       false},
      {"our name, another folder", entry_text("file", home, at(moved)), at(moved), false},
      {"a folder of a file's name", entry_text("file", roll(), at(a_folder)), at(a_folder), false},
      {"an entry of an earlier version, which records no folder", "file\n" + at(earlier).string(),
       at(earlier), false},
      {"such an entry naming a file of the user's", "file\n" + notes.string(), notes, false},
      {"such an entry naming a folder of the user's", "folder\n" + documents.string(), documents,
       false},
      {"a file named as a folder", entry_text("folder", roll(), at(as_folder)), at(as_folder),
       false},
      {"the plug-in's form, another folder's inode",
       entry_text("folder", modules, unknown_folder, documents), unknown_folder, false},
  };
  stdfs::create_directories(journal());
  int serial = 0;
  for (const Case& c : cases) {
    testing::write_file(journal() / temporary_name("entry" + std::to_string(serial++), gone_),
                        c.recorded);
  }
  remove_journaled_temporaries(journal());
  for (const Case& c : cases) {
    EXPECT_EQ(stdfs::exists(stdfs::symlink_status(c.path)), !c.removed) << c.what;
  }
  EXPECT_TRUE(stdfs::is_empty(journal())) << "every entry that nobody holds goes";
  EXPECT_EQ(testing::read_file(notes), "the user's notes");
  EXPECT_EQ(testing::read_file(documents / "thesis.txt"), "the user's thesis");
  EXPECT_TRUE(stdfs::exists(unknown_folder / "Info.lua"));
}

// Another machine sharing the home, or a writer in another PID namespace: its pid names no
// process here, but it holds its entry's lock while it writes.
TEST_F(PendingJournalTest, AWriterThatHoldsItsEntrysLockKeepsItWhateverItsPid) {
  constexpr long kForeignPid = 999999999;  // above any pid_max: no process here has it
  const std::string name = temporary_name("frame.jpg", kForeignPid);
  testing::write_file(roll() / name, "half written elsewhere");
  stdfs::create_directories(journal());
  testing::write_file(journal() / name,
                      entry_text("file", roll(), (roll() / name).string(), roll() / name));
  {
    LockHolder writer(journal() / name);
    remove_journaled_temporaries(journal());
    EXPECT_EQ(testing::read_file(roll() / name), "half written elsewhere");
    EXPECT_TRUE(stdfs::exists(journal() / name));
  }
  remove_journaled_temporaries(journal());  // its writer has let go: abandoned
  EXPECT_FALSE(stdfs::exists(roll() / name));
  EXPECT_TRUE(stdfs::is_empty(journal()));
}

// Stale entries (a kill, a restored backup, a hand) that name what a writer at work still
// needs: the temporary of a save under way, an entry of the journal itself. A start takes
// neither, and the save ends as it should.
TEST_F(PendingJournalTest, NothingALiveEntryNamesOrTheJournalHoldsIsTaken) {
  const stdfs::path photo = roll() / "кадр 3.jpg";
  testing::write_file(photo, "earlier");
  TemporaryFile save(photo, journal());
  ASSERT_OK(save.create(0644));
  ASSERT_EQ(::write(save.fd(), "tagged", 6), 6);

  const std::string held = temporary_name("frame.jpg", gone_);
  stdfs::create_directories(journal());
  testing::write_file(journal() / held, entry_text("file", roll(), (roll() / "x").string()));
  LockHolder writer(journal() / held);

  struct Case {
    const char* what;
    std::string recorded;
  };
  const Case cases[] = {
      {"the save's own temporary", entry_text("file", roll(), save.path().string(), save.path())},
      {"an entry in the journal whose writer is at work",
       entry_text("file", journal(), (journal() / held).string(), journal() / held)},
  };
  int serial = 0;
  for (const Case& c : cases) {
    testing::write_file(journal() / temporary_name("stale" + std::to_string(serial++), gone_),
                        c.recorded);
  }
  remove_journaled_temporaries(journal());
  EXPECT_TRUE(stdfs::exists(journal() / held));
  EXPECT_EQ(testing::names_in(journal()).size(), 2u) << "the two live entries stay, no stale one";
  ASSERT_OK(save.commit());
  EXPECT_EQ(testing::read_file(photo), "tagged");

  // Nor does an entry name anything there.
  const auto before = testing::names_in(journal());
  PendingEntry inside(journal(), journal() / temporary_name("y.jpg", gone_),
                      PendingEntry::Kind::kFile);
  EXPECT_EQ(testing::names_in(journal()), before);
}

TEST_F(PendingJournalTest, PendingFilesAndFoldersOfAWriterThatIsGoneAreRemovedAtStart) {
  const stdfs::path part = home_.home() / "Downloads" / temporary_name("GrainLedger.tar.gz", 7);
  const stdfs::path folder = home_.home() / "tmp" / "grainledger-plugin-Ab12Cd";
  const stdfs::path kept = home_.home() / "tmp" / "grainledger-plugin-Ef34Gh";
  testing::write_file(part, "half a download");
  testing::write_file(folder / "GrainLedger.lrdevplugin" / "Info.lua", "x");
  testing::write_file(kept / "Info.lua", "x");
  // Entries made by a child that is then killed, as a kill in the middle of a download leaves.
  const pid_t child = ::fork();
  if (child == 0) {
    PendingEntry file(journal(), part, PendingEntry::Kind::kFile);
    PendingEntry tree(journal(), folder, PendingEntry::Kind::kFolder);
    ::kill(::getpid(), SIGKILL);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_EQ(testing::names_in(journal()).size(), 2u);
  {
    PendingEntry running(journal(), kept, PendingEntry::Kind::kFolder);
    remove_journaled_temporaries(journal());
    EXPECT_TRUE(stdfs::exists(kept / "Info.lua"));  // this process's entry: still in use
    EXPECT_EQ(testing::names_in(journal()).size(), 1u);
  }
  EXPECT_FALSE(stdfs::exists(part));
  EXPECT_FALSE(stdfs::exists(folder));
  EXPECT_TRUE(stdfs::is_empty(journal()));
}

TEST(TemporaryFolderNameTest, OnlyTheProgramsMkdtempFormsCount) {
  struct Case {
    const char* name;
    bool ours;
  };
  const Case cases[] = {
      {"grainledger-plugin-Ab12Cd", true},
      {"grainledger-stdin-0f9a3c", true},  // the name leading ExifTool to its standard input
      {"grainledger-stdin-0f9a3", false},
      {"grainledger-0f9a3c", false},
      {".GrainLedger_LR_Plugin.lrdevplugin.new-zZ09aA", true},
      {"grainledger-plugin-Ab12C", false},    // five letters
      {"grainledger-plugin-Ab12Cde", false},  // seven
      {"grainledger-plugin-Ab.2Cd", false},
      {".GrainLedger_LR_Plugin.lrdevplugin.old-Ab12Cd", false},  // not journalled
      {"GrainLedger_LR_Plugin.lrdevplugin", false},              // the plug-in itself
      {"Documents", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(is_temporary_folder_name(c.name), c.ours) << c.name;
}

TEST_F(PendingJournalTest, AnEntryEndsWithItsOwnerOrWhenDone) {
  const stdfs::path part = home_.home() / "Downloads" / "x.part";
  stdfs::create_directories(part.parent_path());
  {
    PendingEntry entry(journal(), part, PendingEntry::Kind::kFile);
    EXPECT_EQ(testing::names_in(journal()).size(), 1u);
    entry.done();
    EXPECT_TRUE(stdfs::is_empty(journal()));
  }
  { PendingEntry entry(journal(), part, PendingEntry::Kind::kFile); }
  EXPECT_TRUE(stdfs::is_empty(journal()));
  PendingEntry unrecorded({}, part, PendingEntry::Kind::kFile);  // no journal: nothing to do
}

}  // namespace
}  // namespace gl::fs
