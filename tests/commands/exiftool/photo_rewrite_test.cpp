// A photo rewritten whole by the real ExifTool: it keeps its file-manager tags, ratings and
// ACL, and every one of its names shows the tagged photo; the new file is synced before it
// replaces the photo; a link put at the new file's name in a shared folder is never written
// through; an argument list that cannot be written whole is refused.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vips/vips.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "commands/exiftool/exiftool.h"
#include "core/files/file_sync.h"
#include "core/files/fs.h"
#include "core/files/temporary_names.h"
#include "core/safe_write/copy_in_place.h"
#include "core/safe_write/pending_journal.h"
#include "core/safe_write/temporary_file.h"
#include "core/safe_write/write_target.h"
#include "support/expect.h"
#include "support/swapped_temporary.h"
#include "support/temp_home.h"
#include "support/test_files.h"
#include "support/touched_copy.h"
#include "support/xattr_folder.h"

namespace gl::exiftool {
namespace {

namespace fs = std::filesystem;

constexpr const char* kExifTool = "/usr/bin/exiftool";

void make_jpeg(const fs::path& path) {
  static const bool ready = VIPS_INIT("grainledger_tests") == 0;
  ASSERT_TRUE(ready);
  VipsImage* image = nullptr;
  ASSERT_EQ(vips_black(&image, 8, 6, "bands", 3, nullptr), 0);
  const int saved = vips_image_write_to_file(image, path.c_str(), nullptr);
  g_object_unref(image);
  ASSERT_EQ(saved, 0) << vips_error_buffer();
}

struct stat stat_of(const fs::path& path) {
  struct stat info {};
  ::stat(path.c_str(), &info);
  return info;
}

// Writes `tag` into `photo` as the writing commands do: a new file beside it, which replaces
// the photo once whole.
Result<bool> rewrite(const fs::path& photo, const std::string& tag) {
  auto opened = gl::fs::open_photo(photo);
  if (!opened) return opened.failure();
  PhotoRewrite rewrite(std::move(opened).value());
  if (auto made = rewrite.create_new_file(); !made) return made.failure();
  auto args = rewrite.args({"-overwrite_original", "-P", tag, photo.string()});
  if (!args) return args.failure();
  auto output = run(kExifTool, *args, Folder::kProgram, rewrite.descriptors());
  if (!output) return output.failure();
  return rewrite.commit_if_whole(*output, *args);
}

std::string artist_of(const fs::path& photo) {
  auto output = run(kExifTool, {"-s3", "-Artist", photo.string()});
  return output && output->ok() ? output->stdout_text() : "(unreadable)";
}

class PhotoRewriteTest : public ::testing::Test {
 protected:
  PhotoRewriteTest() { home_.set("PATH", fs::path("/usr/bin:/bin")); }
  testing::TempHome home_;
};

TEST_F(PhotoRewriteTest, ThePhotoKeepsItsExtendedAttributesAndIsSyncedBeforeItIsReplaced) {
  testing::XattrFolder folder(home_.root());
  if (folder.path().empty()) GTEST_SKIP() << folder.why_not();
  const fs::path roll = folder.path() / "roll 1";
  fs::create_directories(roll);
  const fs::path photo = roll / "Frame \xC3\xA9 01.jpg";
  make_jpeg(photo);
  ::chmod(photo.c_str(), 0640);
  ASSERT_TRUE(testing::set_attribute(photo, "user.xdg.tags", "roll 12,keeper"));
  ASSERT_TRUE(testing::set_attribute(photo, "user.baloo.rating", "8"));
  const bool acls =
      testing::set_attribute(photo, "system.posix_acl_access", testing::access_acl_with_user(4242));
  if (!acls) std::cout << "[ NOTE ] this file system keeps no ACLs; tags and ratings only\n";
  const auto attributes = testing::attributes_of(photo);
  const std::string untagged = testing::read_file(photo);

  std::vector<std::pair<ino_t, std::string>> synced;  // each file synced, and the photo then
  gl::fs::set_sync_for_testing([&](int fd) {
    struct stat info {};
    ::fstat(fd, &info);
    synced.emplace_back(info.st_ino, testing::read_file(photo));
    return ::fsync(fd);
  });
  auto written = rewrite(photo, "-Artist=Ansel");
  gl::fs::set_sync_for_testing({});
  ASSERT_OK(written);
  EXPECT_TRUE(*written);

  EXPECT_EQ(artist_of(photo), "Ansel\n");
  EXPECT_EQ(testing::attributes_of(photo), attributes);
  if (acls) {
    EXPECT_TRUE(testing::attributes_of(photo).contains("system.posix_acl_access"));
  }
  EXPECT_EQ(stat_of(photo).st_mode & 07777, 0640u);
  // ExifTool's new file, now the photo, reached the disk while the untagged photo was there.
  ASSERT_EQ(synced.size(), 1u);
  EXPECT_EQ(synced[0].first, stat_of(photo).st_ino);
  EXPECT_EQ(synced[0].second, untagged);
  EXPECT_EQ(testing::names_in(roll), std::vector<std::string>{photo.filename().string()});
}

// A scan with a second name (a hard link in an album folder): both names show the tagged
// photo, which is still one file.
TEST_F(PhotoRewriteTest, EveryNameOfAPhotoShowsTheTaggedPhoto) {
  const fs::path photo = home_.home() / "roll 1" / "frame 1.jpg";
  const fs::path other = home_.home() / "album" / "best of 1.jpg";
  fs::create_directories(photo.parent_path());
  fs::create_directories(other.parent_path());
  make_jpeg(photo);
  fs::create_hard_link(photo, other);
  ::chmod(photo.c_str(), 0604);
  const ino_t inode = stat_of(photo).st_ino;

  auto written = rewrite(photo, "-Artist=Vivian");
  ASSERT_OK(written);
  EXPECT_TRUE(*written);
  EXPECT_EQ(artist_of(photo), "Vivian\n");
  EXPECT_EQ(artist_of(other), "Vivian\n");
  EXPECT_EQ(stat_of(photo).st_ino, inode);
  EXPECT_EQ(stat_of(other).st_ino, inode);
  EXPECT_EQ(stat_of(photo).st_nlink, 2u);
  EXPECT_EQ(stat_of(photo).st_mode & 07777, 0604u);
  EXPECT_EQ(testing::names_in(photo.parent_path()), std::vector<std::string>{"frame 1.jpg"});
  EXPECT_TRUE(fs::is_empty(home_.app_data() / "pending_writes"));

  // A value ExifTool refuses leaves both names as they were.
  const std::string tagged = testing::read_file(photo);
  auto refused = rewrite(photo, "-ISO=many");
  ASSERT_OK(refused);
  EXPECT_FALSE(*refused);
  EXPECT_EQ(testing::read_file(other), tagged);
}

// Hands `bytes` to a rewrite of `photo` as ExifTool's new file and commits it.
Result<bool> commit_bytes(const fs::path& photo, const std::string& bytes) {
  auto opened = gl::fs::open_photo(photo);
  if (!opened) return opened.failure();
  PhotoRewrite rewrite(std::move(opened).value());
  if (auto made = rewrite.create_new_file(); !made) return made.failure();
  auto args = rewrite.args({"-overwrite_original", photo.string()});
  if (!args) return args.failure();
  if (auto put = gl::fs::write_all(rewrite.descriptors().output, bytes); !put) {
    return put.failure();
  }
  RunOutput output;
  output.exit_code = 0;
  return rewrite.commit_if_whole(output, *args);
}

// A write of a photo with other names that failed part way leaves the photo part new and its
// whole copy for the next start: a second write of the photo, under any name, is refused and
// leaves it as it stands. Once the user edited it and a start kept both, the next write names
// the copy, and the write after it goes ahead.
TEST_F(PhotoRewriteTest, AWriteOfAPhotoLeftPartlyRewrittenIsRefusedNamingIt) {
  constexpr std::size_t kChunk = 1 << 20;  // what a copy in place writes at a time
  const fs::path photo = home_.home() / "roll 1" / "frame 1.jpg";
  const fs::path other = home_.home() / "album" / "best of 1.jpg";
  fs::create_directories(photo.parent_path());
  fs::create_directories(other.parent_path());
  testing::write_file(photo, std::string(2 * kChunk + 5, 'a'));
  fs::create_hard_link(photo, other);
  const std::string written(3 * kChunk, 'K');

  gl::fs::set_copy_steps_for_testing([&](gl::fs::CopyStep step, off_t at) {
    return step == gl::fs::CopyStep::kHead && at == static_cast<off_t>(kChunk) ? EIO : 0;
  });
  auto first = commit_bytes(photo, written);
  gl::fs::set_copy_steps_for_testing({});
  ASSERT_FALSE(first.ok());
  const std::vector<std::string> beside = testing::names_in(photo.parent_path());
  ASSERT_EQ(beside.size(), 2u) << "the photo and its whole copy";
  const fs::path copy = photo.parent_path() / (beside[0] == "frame 1.jpg" ? beside[1] : beside[0]);
  const std::string part_new = testing::read_file(photo);

  EXPECT_ERROR_TEXT(commit_bytes(other, std::string(10, 'x')),
                    "Failed to replace " + other.string() +
                        ": it is left partly rewritten by an earlier write: the next start "
                        "writes into it the whole new file kept at " +
                        copy.string() + ", and it is not written before that");
  EXPECT_TRUE(testing::read_file(other) == part_new);
  EXPECT_EQ(testing::names_in(photo.parent_path()), beside);

  // The user mends the photo in place, and the next start keeps both.
  struct stat left = stat_of(photo);
  for (int round = 0; stat_of(photo).st_ctim.tv_nsec == left.st_ctim.tv_nsec &&
                      stat_of(photo).st_ctim.tv_sec == left.st_ctim.tv_sec;
       ++round) {
    testing::write_file(photo, "mended " + std::to_string(round));
  }
  const std::string mended = testing::read_file(photo);
  gl::fs::remove_journaled_temporaries(home_.app_data() / "pending_writes");
  EXPECT_TRUE(testing::read_file(other) == mended);
  EXPECT_ERROR_TEXT(commit_bytes(photo, "tagged"),
                    "Failed to replace " + photo.string() +
                        ": it changed after an earlier write into it was cut short: the whole "
                        "new file of that write is kept at " +
                        copy.string());
  EXPECT_TRUE(testing::read_file(copy) == written) << "the copy is the user's";
  ASSERT_OK(commit_bytes(photo, "tagged"));
  EXPECT_EQ(testing::read_file(other), "tagged");
}

// A JPEG of `width`×`height` pixels that tell one place from another and compress badly, so
// that it is several megabytes: a copy into it writes more than one chunk.
void make_large_jpeg(const fs::path& path, int width, int height) {
  static const bool ready = VIPS_INIT("grainledger_tests") == 0;
  ASSERT_TRUE(ready);
  std::string pixels(static_cast<std::size_t>(width) * height * 3, '\0');
  std::uint32_t state = 12345;
  for (char& value : pixels) {
    state = state * 1664525u + 1013904223u;
    value = static_cast<char>(state >> 24);
  }
  VipsImage* image =
      vips_image_new_from_memory(pixels.data(), pixels.size(), width, height, 3, VIPS_FORMAT_UCHAR);
  ASSERT_NE(image, nullptr) << vips_error_buffer();
  const int saved = vips_jpegsave(image, path.c_str(), "Q", 98, nullptr);
  g_object_unref(image);
  ASSERT_EQ(saved, 0) << vips_error_buffer();
}

// The decoded pixels of the image at `path`; empty when it does not decode.
std::string pixels_of(const fs::path& path) {
  VipsImage* image = vips_image_new_from_file(path.c_str(), "fail", TRUE, nullptr);
  if (image == nullptr) return {};
  std::size_t size = 0;
  void* memory = vips_image_write_to_memory(image, &size);
  g_object_unref(image);
  if (memory == nullptr) return {};
  std::string pixels(static_cast<const char*>(memory), size);
  g_free(memory);
  return pixels;
}

// A child writes ExifTool's new file of a photo with another name into it, and is killed part
// way through; the whole new file left beside the photo is then touched by someone else (a
// hard-link backup links it, a chmod moves its change time) or removed. After a start, the
// write of the photo by the real ExifTool is refused naming the photo and where it stands,
// and the photo is left as it is on every name, until the user restores it: then a write
// goes ahead (once the copy kept is named) and every name shows the whole image.
TEST_F(PhotoRewriteTest, AWriteAfterAKilledCopyInWhoseCopyWasTouchedOrRemovedIsRefused) {
  constexpr off_t kChunk = 1 << 20;  // what a copy in place writes at a time
  struct Case {
    const char* name;
    testing::CopyTouch after;
  };
  const Case cases[] = {
      {"a hard link of the copy made", testing::CopyTouch::kLinked},
      {"the copy's mode changed", testing::CopyTouch::kModeChanged},
      {"the copy removed", testing::CopyTouch::kRemoved},
  };
  const fs::path photo = home_.home() / "roll 1" / "frame 1.jpg";
  const fs::path other = home_.home() / "album" / "best of 1.jpg";
  const fs::path backup = home_.home() / "backup";
  const fs::path journal = home_.app_data() / "pending_writes";
  fs::create_directories(photo.parent_path());
  fs::create_directories(other.parent_path());
  make_large_jpeg(photo, 1600, 1200);
  const std::string original = testing::read_file(photo);
  const std::string pixels = pixels_of(photo);
  ASSERT_FALSE(pixels.empty());
  // ExifTool's new file for the first write, as it makes it of a photo with one name.
  const fs::path alone = home_.home() / "alone.jpg";
  testing::write_file(alone, original);
  ASSERT_OK(rewrite(alone, "-Artist=First"));
  const std::string tagged = testing::read_file(alone);
  ASSERT_GT(std::min(original.size(), tagged.size()), static_cast<std::size_t>(2 * kChunk));

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(photo);
    fs::remove(other);
    testing::write_file(photo, original);
    fs::create_hard_link(photo, other);
    const pid_t child = ::fork();
    if (child == 0) {
      gl::fs::set_copy_steps_for_testing([&](gl::fs::CopyStep step, off_t at) {
        if (step == gl::fs::CopyStep::kHead && at == kChunk) ::kill(::getpid(), SIGKILL);
        return 0;
      });
      (void)commit_bytes(photo, tagged);
      ::_exit(1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "killed part way";
    const std::vector<std::string> beside = testing::names_in(photo.parent_path());
    ASSERT_EQ(beside.size(), 2u) << "the photo and its whole copy";
    const fs::path copy =
        photo.parent_path() / (beside[0] == "frame 1.jpg" ? beside[1] : beside[0]);
    ASSERT_TRUE(testing::read_file(copy) == tagged);
    const std::string part_new = testing::read_file(photo);
    ASSERT_FALSE(part_new == original || part_new == tagged);

    fs::remove_all(backup);
    fs::create_directories(backup);
    testing::touch_copy(copy, c.after, backup);
    const bool copy_stays = testing::copy_stays(c.after);

    gl::fs::remove_journaled_temporaries(journal);
    const std::string stands =
        copy_stays ? "the whole new file of that write is kept at " + copy.string() +
                         ", and it is not written before it is replaced or restored"
                   : "the whole new file of that write, kept at " + copy.string() +
                         ", is gone, and it is not written before it is replaced or restored";
    for (const auto& name : {other, photo}) {
      EXPECT_ERROR_TEXT(rewrite(name, "-Artist=Second"),
                        "Failed to replace " + name.string() +
                            ": it is left partly rewritten by an earlier write: " + stands);
      EXPECT_TRUE(testing::read_file(name) == part_new) << "left as it stands: " << name;
    }
    if (copy_stays) {
      EXPECT_TRUE(testing::read_file(copy) == tagged) << "the whole new file is kept";
    }

    // The user puts the photo back: from the whole new file, or from a backup of their own.
    testing::until_change_time_moves(
        photo, [&](int) { testing::write_file(photo, copy_stays ? tagged : original); });
    if (copy_stays) {
      EXPECT_ERROR_TEXT(rewrite(other, "-Artist=Second"),
                        "Failed to replace " + other.string() +
                            ": it changed after an earlier write into it was cut short: the "
                            "whole new file of that write is kept at " +
                            copy.string());
      fs::remove(copy);
    }
    ASSERT_OK(rewrite(other, "-Artist=Second"));
    for (const auto& name : {photo, other}) {
      EXPECT_TRUE(pixels_of(name) == pixels) << "the whole image: " << name;
      EXPECT_EQ(artist_of(name), "Second\n") << name;
    }
    EXPECT_EQ(testing::names_in(photo.parent_path()), std::vector<std::string>{"frame 1.jpg"});
    gl::fs::remove_journaled_temporaries(journal);
    EXPECT_TRUE(fs::is_empty(journal));
  }
}

TEST_F(PhotoRewriteTest, AnArgumentListThatWouldNotWriteTheNewFileIsRefused) {
  const fs::path photo = home_.home() / "frame.jpg";
  const std::string refusal =
      "Cannot write the photo through a new file: the arguments do not begin with "
      "\"-overwrite_original\" and end with the photo";
  const std::vector<std::vector<std::string>> lists = {
      {},
      {photo.string()},
      {"-P", "-Artist=x", photo.string()},
      {"-overwrite_original", "-Artist=x"},
      {"-overwrite_original", photo.string(), "-Artist=x"},
  };
  make_jpeg(photo);
  PhotoRewrite rewrite(gl::fs::open_photo(photo).value());
  for (const auto& list : lists) {
    SCOPED_TRACE(::testing::PrintToString(list));
    EXPECT_ERROR_TEXT(rewrite.args(list), refusal);
  }
  // ExifTool is given neither the photo's name nor the new file's: it reads its standard
  // input and writes its standard output.
  auto written = rewrite.args({"-overwrite_original", "-Artist=x", photo.string()});
  ASSERT_OK(written);
  EXPECT_EQ(*written, (std::vector<std::string>{"-o", "-", "-Artist=x", "/dev/stdin"}));
}

// In a folder that others may write and that has no sticky bit, someone swaps ExifTool's new
// file, once written, for a link to a private file of another's, a FIFO or a file of their own.
// Nothing reaches the private file: not the photo's owner or mode, not its attributes, not its
// bytes; nothing waits on the FIFO; nothing put there replaces the photo; and the write fails
// saying why.
struct SwapCase {
  gl::fs::CommitStep step;
  testing::SwapKind kind;
};

class SwappedTemporaryTest : public PhotoRewriteTest,
                             public ::testing::WithParamInterface<SwapCase> {};

TEST_P(SwappedTemporaryTest, TheVictimFileIsUntouchedAndTheWriteFails) {
  const auto [step, kind] = GetParam();
  testing::XattrFolder folder(home_.root());
  if (folder.path().empty()) GTEST_SKIP() << folder.why_not();
  const fs::path shared = folder.path() / "общая папка";
  fs::create_directories(shared);
  ::chmod(shared.c_str(), 0777);
  const fs::path photo = shared / "Фото 01.jpg";
  make_jpeg(photo);
  ::chmod(photo.c_str(), 0644);
  // Run as root the photo keeps another owner, which a chown by name would hand the victim.
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown(photo.c_str(), 4242, 4242), 0);
  }
  const fs::path victim = testing::make_victim(folder.path() / "private");
  const auto victim_before = testing::FileState::of(victim);

  testing::SwapTemporary swap(step, kind, victim);
  auto written = rewrite(photo, "-Artist=Ansel");
  ASSERT_EQ(swap.swaps(), 1);
  EXPECT_EQ(testing::FileState::of(victim), victim_before) << testing::swap_name(kind);
  if (step == gl::fs::CommitStep::kOpenChildFile) {
    EXPECT_ERROR_TEXT(written, "Failed to replace " + photo.string() + ": " +
                                   gl::fs::swapped_text(swap.temporary()));
    // The photo is as it was, and what was put at the name is left to its owner.
    EXPECT_EQ(artist_of(photo), "");
    EXPECT_TRUE(fs::is_symlink(swap.temporary()) || fs::exists(swap.temporary()));
  } else {
    EXPECT_ERROR_TEXT(written, "Failed to replace " + photo.string() + ": " +
                                   gl::fs::renamed_other_text(photo, swap.temporary()));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Swaps, SwappedTemporaryTest,
    ::testing::Values(SwapCase{gl::fs::CommitStep::kOpenChildFile, testing::SwapKind::kSymlink},
                      SwapCase{gl::fs::CommitStep::kOpenChildFile, testing::SwapKind::kHardLink},
                      SwapCase{gl::fs::CommitStep::kOpenChildFile, testing::SwapKind::kFifo},
                      SwapCase{gl::fs::CommitStep::kOpenChildFile, testing::SwapKind::kFile},
                      SwapCase{gl::fs::CommitStep::kRename, testing::SwapKind::kSymlink},
                      SwapCase{gl::fs::CommitStep::kRename, testing::SwapKind::kHardLink}),
    [](const auto& info) {
      return std::string(info.param.step == gl::fs::CommitStep::kRename ? "BeforeRename"
                                                                        : "AfterExifTool") +
             std::string(info.param.kind == testing::SwapKind::kSymlink    ? "Symlink"
                         : info.param.kind == testing::SwapKind::kHardLink ? "HardLink"
                         : info.param.kind == testing::SwapKind::kFifo     ? "Fifo"
                                                                           : "File");
    });

}  // namespace
}  // namespace gl::exiftool
