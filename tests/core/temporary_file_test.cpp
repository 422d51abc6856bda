// Temporary files beside their targets and the journal that outlives a kill: a start removes
// only what the journal names, of writers that are gone, and nothing else is ever removed.
#include "core/temporary_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/expect.h"
#include "support/temp_home.h"
#include "support/test_files.h"

namespace gl::fs {
namespace {

namespace stdfs = std::filesystem;

// The id of a process that has ended (and been reaped).
long ended_process() {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  int status = 0;
  ::waitpid(child, &status, 0);
  return child;
}

std::string temporary_name(const std::string& target, long pid) {
  return "." + target + ".grainledger-" + std::to_string(pid) + "-0123456789abcdef.tmp";
}

class TemporaryFileTest : public ::testing::Test {
 protected:
  stdfs::path roll() const { return home_.home() / "roll 1"; }
  stdfs::path journal() const { return home_.app_data() / "pending_writes"; }

  testing::TempHome home_;
  const long gone_ = ended_process();
  const long running_ = static_cast<long>(::getppid());
};

TEST_F(TemporaryFileTest, ACommittedFileReplacesTheTargetAndLeavesNoEntry) {
  testing::write_file(roll() / "frame.jpg", "earlier");
  TemporaryFile file(roll() / "frame.jpg", journal());
  ASSERT_OK(file.create(0644));
  EXPECT_TRUE(stdfs::exists(journal() / file.path().filename()));
  ASSERT_EQ(::write(file.fd(), "new", 3), 3);
  ASSERT_OK(file.commit());
  EXPECT_EQ(testing::read_file(roll() / "frame.jpg"), "new");
  EXPECT_EQ(testing::names_in(roll()), std::vector<std::string>{"frame.jpg"});
  EXPECT_TRUE(stdfs::is_empty(journal()));
}

// A reserved name is journalled before the writer (a child process) creates the file, and a
// write that ends without a commit leaves neither the file nor its entry.
TEST_F(TemporaryFileTest, AReservedNameIsJournalledAndWhatAChildWroteThereGoesUnlessCommitted) {
  testing::write_file(roll() / "frame.jpg", "earlier");
  {
    TemporaryFile dropped(roll() / "frame.jpg", journal());
    dropped.reserve();
    EXPECT_FALSE(stdfs::exists(dropped.path())) << "left for the child to create";
    EXPECT_EQ(testing::read_file(journal() / dropped.path().filename()),
              "file\n" + stdfs::absolute(dropped.path()).string());
    testing::write_file(dropped.path(), "refused copy");
  }
  EXPECT_EQ(testing::names_in(roll()), std::vector<std::string>{"frame.jpg"});
  EXPECT_TRUE(stdfs::is_empty(journal()));
  EXPECT_EQ(testing::read_file(roll() / "frame.jpg"), "earlier");

  TemporaryFile kept(roll() / "frame.jpg", journal());
  kept.reserve();
  testing::write_file(kept.path(), "whole copy");
  ASSERT_OK(kept.commit());
  EXPECT_EQ(testing::read_file(roll() / "frame.jpg"), "whole copy");
  EXPECT_EQ(testing::names_in(roll()), std::vector<std::string>{"frame.jpg"});
  EXPECT_TRUE(stdfs::is_empty(journal()));
}

TEST_F(TemporaryFileTest, AStartRemovesOnlyWhatTheJournalRecordsOfWritersThatAreGone) {
  struct Case {
    const char* what;
    std::string name;      // the temporary file's (and its entry's) name
    std::string recorded;  // what the entry holds
    bool removed;
  };
  const std::string dead = temporary_name("a.jpg", gone_);
  const std::string alive = temporary_name("b.jpg", running_);
  const std::string elsewhere = temporary_name("c.jpg", gone_);
  const Case cases[] = {
      {"a writer that is gone", dead, (roll() / dead).string(), true},
      {"a writer still running", alive, (roll() / alive).string(), false},
      {"an entry naming another file", elsewhere, (roll() / "c.jpg").string(), false},
  };
  stdfs::create_directories(journal());
  for (const Case& c : cases) {
    testing::write_file(roll() / c.name, "partial");
    testing::write_file(journal() / c.name, c.recorded);
  }
  testing::write_file(roll() / "c.jpg", "the user's photo");

  remove_journaled_temporaries(journal());
  for (const Case& c : cases) {
    EXPECT_EQ(stdfs::exists(roll() / c.name), !c.removed) << c.what;
  }
  EXPECT_EQ(testing::read_file(roll() / "c.jpg"), "the user's photo");
  // Entries of ended writers go whatever they held; a running writer's stays.
  EXPECT_EQ(testing::names_in(journal()), std::vector<std::string>{alive});
}

TEST_F(TemporaryFileTest, WritingATargetLeavesEveryOtherFileOfItsFolder) {
  const std::vector<std::string> kept = {
      temporary_name("frame.jpg", running_),           // a copy in progress
      temporary_name("frame.jpg", gone_),              // ours in form, but in no journal of ours
      ".frame.jpg." + std::to_string(gone_) + ".tmp",  // a form of earlier versions
      ".frame.jpg.20240101.tmp",                       // the user's own
      ".frame.jpg.backup",
      "frame.jpg",
  };
  for (const auto& name : kept) testing::write_file(roll() / name, "kept: " + name);

  TemporaryFile file(roll() / "frame.jpg", journal());
  ASSERT_OK(file.create(0644));
  ASSERT_OK(file.commit());
  EXPECT_EQ(testing::names_in(roll()).size(), kept.size());
  for (const auto& name : kept) {
    if (name != "frame.jpg") {
      EXPECT_EQ(testing::read_file(roll() / name), "kept: " + name);
    }
  }
}

TEST_F(TemporaryFileTest, PendingFilesAndFoldersOfAWriterThatIsGoneAreRemovedAtStart) {
  const stdfs::path part = home_.home() / "Downloads" / "GrainLedger-0.2.0.tar.gz.part";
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

TEST_F(TemporaryFileTest, AnEntryEndsWithItsOwnerOrWhenDone) {
  const stdfs::path part = home_.home() / "Downloads" / "x.part";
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
