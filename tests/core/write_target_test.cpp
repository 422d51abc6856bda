// Which file a write replaces: plain files, new names, links of every shape, and what is
// refused, with the kernel following the links.
#include "core/write_target.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "core/fs.h"
#include "support/expect.h"
#include "support/temp_home.h"
#include "support/test_files.h"

namespace gl::fs {
namespace {

namespace stdfs = std::filesystem;

class WriteTargetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    stdfs::create_directories(env_.root() / "work");
    work_ = stdfs::canonical(env_.root() / "work");
  }
  testing::TempHome env_;
  stdfs::path work_;
};

TEST_F(WriteTargetTest, ChoosesTheFileAWriteReplaces) {
  testing::write_file(work_ / "library/frame.jpg", "the user's photo");
  testing::write_file(work_ / "roll/plain.jpg", "a photo");
  stdfs::create_symlink("../library/frame.jpg", work_ / "roll/relative.jpg");
  stdfs::create_symlink(work_ / "roll/relative.jpg", work_ / "chained.jpg");
  stdfs::create_directory_symlink("library", work_ / "linked");
  stdfs::create_symlink("../library/gone.jpg", work_ / "roll/dangling.jpg");
  stdfs::create_symlink(work_ / "nowhere/new.jpg", work_ / "roll/into-nothing.jpg");
  stdfs::create_symlink("b.jpg", work_ / "roll/a.jpg");
  stdfs::create_symlink("a.jpg", work_ / "roll/b.jpg");
  stdfs::create_symlink("self.jpg", work_ / "roll/self.jpg");
  stdfs::create_directory_symlink("loop-b", work_ / "loop-a");
  stdfs::create_directory_symlink("loop-a", work_ / "loop-b");
  stdfs::create_directories(work_ / "folder.jpg");
  stdfs::create_directory_symlink(work_ / "folder.jpg", work_ / "roll/to-folder.jpg");
  ASSERT_EQ(::mkfifo((work_ / "fifo.jpg").c_str(), 0600), 0);
  stdfs::create_symlink(work_ / "fifo.jpg", work_ / "roll/to-fifo.jpg");

  struct Case {
    const char* path;  // in the work folder
    stdfs::path chosen;
    bool exists;
    std::string error;  // set: refused with this text
  };
  const stdfs::path frame = work_ / "library/frame.jpg";
  const auto at = [&](const char* name) { return work_ / name; };
  const Case cases[] = {
      {"roll/plain.jpg", at("roll/plain.jpg"), true, ""},
      {"roll/new.jpg", at("roll/new.jpg"), false, ""},
      {"roll/./../roll/new.jpg", at("roll/new.jpg"), false, ""},
      {"missing/folder/new.jpg", at("missing/folder/new.jpg"), false, ""},
      {"roll/relative.jpg", frame, true, ""},
      {"chained.jpg", frame, true, ""},
      {"linked/frame.jpg", frame, true, ""},
      {"linked/new.jpg", at("library/new.jpg"), false, ""},
      {"roll/dangling.jpg", {}, false, dangling_link_text(at("roll/dangling.jpg"))},
      {"roll/into-nothing.jpg", {}, false, dangling_link_text(at("roll/into-nothing.jpg"))},
      {"roll/a.jpg", {}, false, link_loop_text(at("roll/a.jpg"))},
      {"roll/self.jpg", {}, false, link_loop_text(at("roll/self.jpg"))},
      {"loop-a/new.jpg", {}, false, link_loop_text(at("loop-a/new.jpg"))},
      {"folder.jpg", {}, false, "Is a directory (os error 21)"},
      {"roll/to-folder.jpg", {}, false, "Is a directory (os error 21)"},
      {"fifo.jpg", {}, false, not_regular_text(at("fifo.jpg"))},
      {"roll/to-fifo.jpg", {}, false, not_regular_text(at("roll/to-fifo.jpg"))},
      {"roll/plain.jpg/x.jpg", {}, false, "Not a directory (os error 20)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    auto chosen = write_target(work_ / c.path);
    if (!c.error.empty()) {
      EXPECT_ERROR_TEXT(chosen, c.error);
      continue;
    }
    ASSERT_OK(chosen);
    EXPECT_EQ(chosen->path, c.chosen);
    EXPECT_EQ(chosen->exists, c.exists);
    if (c.exists) {
      struct stat info;
      ASSERT_EQ(::stat(c.chosen.c_str(), &info), 0);
      EXPECT_EQ(chosen->device, static_cast<std::uint64_t>(info.st_dev));
      EXPECT_EQ(chosen->inode, static_cast<std::uint64_t>(info.st_ino));
    }
  }
  // A relative path is taken from the current folder, and the choice is a whole path.
  const stdfs::path previous = stdfs::current_path();
  stdfs::current_path(work_ / "roll");
  auto relative = write_target("relative.jpg");
  auto bare = write_target("new.jpg");
  stdfs::current_path(previous);
  ASSERT_OK(relative);
  EXPECT_EQ(relative->path, frame);
  ASSERT_OK(bare);
  EXPECT_EQ(bare->path, work_ / "roll/new.jpg");
}

// fs.protected_symlinks: a link that another user made in a shared sticky folder is not
// followed, not even by root; the kernel's refusal is the answer.
TEST_F(WriteTargetTest, TheKernelsRuleOnLinksInSharedFoldersHolds) {
  std::ifstream setting("/proc/sys/fs/protected_symlinks");
  int enabled = 0;
  if (!(setting >> enabled) || enabled == 0) {
    GTEST_SKIP() << "fs.protected_symlinks is off on this machine";
  }
  if (::geteuid() != 0) GTEST_SKIP() << "making a link of another user needs root";
  const stdfs::path shared = work_ / "shared";
  stdfs::create_directories(shared);
  ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
  testing::write_file(work_ / "victim.desktop", "the user's file");
  stdfs::create_symlink(work_ / "victim.desktop", shared / "002.jpg");
  ASSERT_EQ(::lchown((shared / "002.jpg").c_str(), 4242, 4242), 0);
  EXPECT_ERROR_TEXT(write_target(shared / "002.jpg"), "Permission denied (os error 13)");
}

// A photo opened for a write that reads it: links are followed hop by hop, each refused where
// another user could have put it (their link in a folder anyone may write, sticky or not),
// whatever the kernel's own rule says; the file is held from then on.
TEST_F(WriteTargetTest, APhotoIsOpenedOnceAndALinkSomeoneElsePutInASharedFolderIsRefused) {
  const bool root = ::geteuid() == 0;
  const stdfs::path victim = work_ / "private/private.jpg";
  testing::write_file(victim, "the user's private photo");
  ::chmod(victim.c_str(), 0600);
  const auto folder = [&](const char* name, mode_t mode) {
    stdfs::create_directories(work_ / name);
    ::chmod((work_ / name).c_str(), mode);
    return work_ / name;
  };
  const stdfs::path open = folder("open", 0777), sticky = folder("sticky", 01777),
                    closed = folder("closed", 0755);
  // A link at `at` to `to`, of `owner` (-1: the caller's).
  const auto link = [&](const stdfs::path& to, const stdfs::path& at, int owner) {
    stdfs::create_symlink(to, at);
    if (owner >= 0) {
      EXPECT_EQ(::lchown(at.c_str(), owner, owner), 0) << at;
    }
    return at;
  };
  struct Case {
    stdfs::path path;
    stdfs::path refused;  // the link named in the refusal; empty: the victim is opened
  };
  std::vector<Case> cases = {
      {link(victim, open / "mine.jpg", -1), ""},
      {link(victim, sticky / "mine.jpg", -1), ""},
      {link(victim, closed / "mine.jpg", -1), ""},
  };
  if (root) {
    cases.push_back({link(victim, open / "theirs.jpg", 4242), open / "theirs.jpg"});
    cases.push_back({link(victim, sticky / "theirs.jpg", 4242), sticky / "theirs.jpg"});
    cases.push_back({link(victim, closed / "theirs.jpg", 4242), ""});  // not shared
    cases.push_back({link(victim, open / "roots.jpg", 0), ""});
    // A link of the user's own leading to one of theirs: the second hop is refused, by name.
    const stdfs::path second = link(victim, open / "second.jpg", 4242);
    cases.push_back({link(second, closed / "chain.jpg", -1), second});
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path.string());
    auto opened = open_photo(c.path);
    if (!c.refused.empty()) {
      EXPECT_ERROR_TEXT(opened, untrusted_link_text(c.refused));
      continue;
    }
    ASSERT_OK(opened);
    EXPECT_EQ(opened->target.path, victim);
    EXPECT_TRUE(opened->target.exists);
    char first = 0;
    EXPECT_EQ(::pread(opened->file.get(), &first, 1, 0), 1);
    EXPECT_EQ(first, 't');
  }
  if (!root) std::cout << "[ NOTE ] links of another user need root; the caller's own only\n";

  // What was opened stays held when another file is renamed onto the name.
  testing::write_file(closed / "frame.jpg", "the photo that was checked");
  auto held = open_photo(closed / "frame.jpg");
  ASSERT_OK(held);
  testing::write_file(closed / "other.jpg", "put there since");
  stdfs::rename(closed / "other.jpg", closed / "frame.jpg");
  char bytes[9] = {};
  EXPECT_EQ(::pread(held->file.get(), bytes, 8, 0), 8);
  EXPECT_STREQ(bytes, "the phot");

  // Nothing there: the folder is held and the file is none; no folder: neither.
  auto missing = open_photo(closed / "new.jpg");
  ASSERT_OK(missing);
  EXPECT_FALSE(missing->target.exists);
  EXPECT_TRUE(missing->folder);
  EXPECT_FALSE(missing->file);
  auto nowhere = open_photo(work_ / "not yet/new.jpg");
  ASSERT_OK(nowhere);
  EXPECT_EQ(nowhere->target.path, work_ / "not yet/new.jpg");
  EXPECT_FALSE(nowhere->folder);
  // A dangling link, a loop and a folder are refused as write_target refuses them.
  link(work_ / "gone.jpg", closed / "dangling.jpg", -1);
  EXPECT_ERROR_TEXT(open_photo(closed / "dangling.jpg"),
                    dangling_link_text(closed / "dangling.jpg"));
  link("loop.jpg", closed / "loop.jpg", -1);
  EXPECT_ERROR_TEXT(open_photo(closed / "loop.jpg"), link_loop_text(closed / "loop.jpg"));
  EXPECT_ERROR_TEXT(open_photo(closed), "Is a directory (os error 21)");
}

}  // namespace
}  // namespace gl::fs
