// Which file a write replaces: plain files, new names, links of every shape, what is refused,
// and every link on the way judged by one rule, as another user than root sees it too.
#include "core/safe_write/write_target.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "core/files/fs.h"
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
    EXPECT_EQ(chosen->target.path, c.chosen);
    EXPECT_EQ(chosen->target.exists, c.exists);
    if (c.exists) {
      struct stat info;
      ASSERT_EQ(::stat(c.chosen.c_str(), &info), 0);
      EXPECT_EQ(chosen->target.device, static_cast<std::uint64_t>(info.st_dev));
      EXPECT_EQ(chosen->target.inode, static_cast<std::uint64_t>(info.st_ino));
    }
  }
  // A relative path is taken from the current folder, and the choice is a whole path.
  const stdfs::path previous = stdfs::current_path();
  stdfs::current_path(work_ / "roll");
  auto relative = write_target("relative.jpg");
  auto bare = write_target("new.jpg");
  stdfs::current_path(previous);
  ASSERT_OK(relative);
  EXPECT_EQ(relative->target.path, frame);
  ASSERT_OK(bare);
  EXPECT_EQ(bare->target.path, work_ / "roll/new.jpg");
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

// ---- every link on the path, judged by one rule --------------------------------------------

constexpr uid_t kCaller = 4343;  // the user who writes, neither root nor the other user
constexpr uid_t kOther = 4242;   // someone else sharing the folders

// What `look` answers when run by `uid`: a child process takes that user's identity alone.
std::string as_user(uid_t uid, const std::function<std::string()>& look) {
  int report[2];
  if (::pipe(report) != 0) return "(no pipe)";
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(report[0]);
    std::string answer = "(could not become the user)";
    if (::setgroups(0, nullptr) == 0 && ::setresgid(uid, uid, uid) == 0 &&
        ::setresuid(uid, uid, uid) == 0) {
      answer = look();
    }
    for (std::size_t sent = 0; sent < answer.size();) {
      const ssize_t put = ::write(report[1], answer.data() + sent, answer.size() - sent);
      if (put <= 0) break;
      sent += static_cast<std::size_t>(put);
    }
    ::_exit(0);
  }
  ::close(report[1]);
  std::string answer;
  char buffer[512];
  for (ssize_t got; (got = ::read(report[0], buffer, sizeof buffer)) > 0;)
    answer.append(buffer, got);
  ::close(report[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  return answer;
}

// The choice, as text: "{path}" of the file chosen, or "error {text}".
std::string chosen_text(const Result<HeldTarget>& chosen) {
  return chosen ? chosen->target.path.string() : "error " + chosen.error();
}

std::string opened_text(const Result<OpenedPhoto>& opened) {
  if (!opened) return "error " + opened.error();
  char first = 0;
  if (!opened->file || ::pread(opened->file.get(), &first, 1, 0) != 1) return "(not held)";
  return opened->target.path.string();
}

// The folders made, as text: "{path}" of the folder the descriptor holds, "refused {text}" for
// a link refused, "error {text}" otherwise.
std::string made_text(const Result<UniqueFd, FolderFailure>& made) {
  if (!made) return (made.failure().link ? "refused " : "error ") + made.error();
  std::error_code error;
  const stdfs::path held = stdfs::read_symlink(descriptor_path(made->get()), error);
  return error ? "(not held)" : held.string();
}

// Folders a write makes: each one missing, in the folder before it; an existing one walked
// through; a file on the way as mkdir names it; a link that names nothing refused.
TEST_F(WriteTargetTest, MakesTheFoldersOnTheWayOneAtATime) {
  testing::write_file(work_ / "plain", "a file");
  stdfs::create_directories(work_ / "there");
  stdfs::create_directory_symlink("there", work_ / "to-there");
  stdfs::create_directory_symlink("gone", work_ / "to-nothing");
  struct Case {
    const char* path;  // in the work folder
    std::string answer;
  };
  const Case cases[] = {
      {"a/b/c", (work_ / "a/b/c").string()},
      {"there/./new/../made", (work_ / "there/made").string()},
      {"to-there/through", (work_ / "there/through").string()},
      {"there", (work_ / "there").string()},
      {"plain/inside", "error File exists (os error 17)"},
      {"to-nothing/new", "refused " + dangling_link_text(work_ / "to-nothing/new")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(made_text(make_folders(work_ / c.path)), c.answer);
  }
  EXPECT_FALSE(stdfs::exists(work_ / "gone"));
}

class LinksOnThePathTest : public WriteTargetTest {
 protected:
  void SetUp() override {
    WriteTargetTest::SetUp();
    if (::geteuid() != 0) GTEST_SKIP() << "three users need root here";
    // The caller reaches the work folder; nobody else writes on the way to it.
    for (stdfs::path at = work_; at != at.root_path(); at = at.parent_path()) {
      struct stat info {};
      if (::stat(at.c_str(), &info) == 0 && (info.st_mode & 0111) != 0111) {
        ::chmod(at.c_str(), (info.st_mode & 07777) | 0111);
      }
    }
  }

  // A folder of `owner` with `mode`, its group the other user's.
  stdfs::path folder(const stdfs::path& path, mode_t mode, uid_t owner = kCaller) {
    stdfs::create_directories(path);
    EXPECT_EQ(::chown(path.c_str(), owner, kOther), 0);
    EXPECT_EQ(::chmod(path.c_str(), mode), 0);
    return path;
  }

  // The caller's private photo, in a folder of its own only the caller may enter.
  stdfs::path private_photo(const stdfs::path& in) {
    folder(in, 0700);
    const stdfs::path photo = in / "private.jpg";
    testing::write_file(photo, "the caller's private photo");
    EXPECT_EQ(::chown(photo.c_str(), kCaller, kCaller), 0);
    EXPECT_EQ(::chmod(photo.c_str(), 0600), 0);
    return photo;
  }
};

// Owner of the link × the folder it is in × where on the path it is, for both the choice of a
// write's target and the photo opened for a write that reads it: only another user's link in
// a folder someone else than the caller (and root) may write is refused, named; every other is
// followed, a folder's link as the file's own.
TEST_F(LinksOnThePathTest, AnotherUsersLinkIsRefusedWhereverItIsOnThePath) {
  struct Owner {
    const char* name;
    uid_t uid;
  };
  const Owner owners[] = {{"caller", kCaller}, {"root", 0}, {"other", kOther}};
  struct Folder {
    const char* name;
    mode_t mode;
    uid_t owner;
    bool shared;  // someone else than the caller and root may write in it
  };
  const Folder folders[] = {
      {"0755", 0755, kCaller, false},  {"0775 group-shared", 0775, kCaller, true},
      {"0777", 0777, kCaller, true},   {"1777", 01777, kCaller, true},
      {"root's 0755", 0755, 0, false}, {"another user's 0755", 0755, kOther, true},
  };
  int run = 0;
  for (const Owner& owner : owners) {
    for (const Folder& shape : folders) {
      for (const bool on_the_way : {false, true}) {
        SCOPED_TRACE(std::string(owner.name) + "'s link " +
                     (on_the_way ? "to a folder on the way" : "at the name") + " in a " +
                     shape.name + " folder");
        const stdfs::path base = folder(work_ / ("run " + std::to_string(++run)), 0755);
        const stdfs::path victim = private_photo(base / "mine");
        const stdfs::path shared = folder(base / "shared", shape.mode, shape.owner);
        const stdfs::path link = shared / (on_the_way ? "roll" : "frame.jpg");
        stdfs::create_symlink(on_the_way ? victim.parent_path() : victim, link);
        ASSERT_EQ(::lchown(link.c_str(), owner.uid, owner.uid), 0);
        const stdfs::path path = on_the_way ? link / "private.jpg" : link;
        const bool refused = owner.uid == kOther && shape.shared;
        const std::string expected =
            refused ? "error " + untrusted_link_text(link) : victim.string();
        EXPECT_EQ(as_user(kCaller, [&] { return chosen_text(write_target(path)); }), expected);
        EXPECT_EQ(as_user(kCaller, [&] { return opened_text(open_photo(path)); }), expected);
        if (on_the_way) {
          // Folders not there yet, made under the link or refused before any is made.
          const stdfs::path made = victim.parent_path() / "new" / "deeper";
          EXPECT_EQ(as_user(kCaller, [&] { return made_text(make_folders(link / "new/deeper")); }),
                    refused ? "refused " + untrusted_link_text(link) : made.string());
          EXPECT_EQ(stdfs::exists(victim.parent_path() / "new"), !refused);
        }
        EXPECT_EQ(testing::read_file(victim), "the caller's private photo");
      }
    }
  }
  // A chain: the caller's own link, in a private folder, to another user's in a shared one.
  const stdfs::path base = folder(work_ / "chain", 0755);
  const stdfs::path victim = private_photo(base / "mine");
  const stdfs::path shared = folder(base / "shared", 0777);
  stdfs::create_directory_symlink(victim.parent_path(), shared / "roll");
  ASSERT_EQ(::lchown((shared / "roll").c_str(), kOther, kOther), 0);
  stdfs::create_directory_symlink(shared / "roll", base / "mine too");
  ASSERT_EQ(::lchown((base / "mine too").c_str(), kCaller, kCaller), 0);
  EXPECT_EQ(
      as_user(kCaller, [&] { return chosen_text(write_target(base / "mine too/private.jpg")); }),
      "error " + untrusted_link_text(shared / "roll"));
}

// The caller's own link is judged; just then another user renames a link of theirs, to the
// caller's private photo, onto its name. What is followed is the link that was judged.
TEST_F(LinksOnThePathTest, ALinkSwappedOnceJudgedIsNotTheOneFollowed) {
  const stdfs::path victim = private_photo(work_ / "mine");
  const stdfs::path shared = folder(work_ / "shared", 0777);
  const stdfs::path harmless = shared / "harmless.jpg";
  testing::write_file(harmless, "a photo the caller chose");
  ASSERT_EQ(::chown(harmless.c_str(), kCaller, kCaller), 0);
  const stdfs::path name = shared / "frame.jpg", theirs = shared / "theirs.jpg";
  struct Restore {
    ~Restore() { set_link_judged_for_testing({}); }
  } restore;
  for (const bool open : {true, false}) {
    SCOPED_TRACE(open ? "open_photo" : "write_target");
    stdfs::remove(name);
    stdfs::remove(theirs);
    stdfs::create_symlink(harmless, name);
    ASSERT_EQ(::lchown(name.c_str(), kCaller, kCaller), 0);
    stdfs::create_symlink(victim, theirs);
    ASSERT_EQ(::lchown(theirs.c_str(), kOther, kOther), 0);
    set_link_judged_for_testing([&](const stdfs::path& link) {
      if (link == name) stdfs::rename(theirs, name);
    });
    const std::string answer = as_user(kCaller, [&] {
      return open ? opened_text(open_photo(name)) : chosen_text(write_target(name));
    });
    set_link_judged_for_testing({});
    EXPECT_EQ(answer, harmless.string());
    EXPECT_FALSE(stdfs::exists(theirs)) << "the swap never happened";
  }
  EXPECT_EQ(testing::read_file(victim), "the caller's private photo");
}

}  // namespace
}  // namespace gl::fs
