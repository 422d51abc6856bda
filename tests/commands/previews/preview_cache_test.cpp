// The preview cache: key and name vectors, listing, the two cache commands and the start-up
// prune with an injected clock.
#include "commands/previews/preview_cache.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "commands/previews/previews.h"
#include "core/files/fs.h"
#include "platform/debug_logger.h"
#include "platform/folders.h"
#include "support/dispatch_harness.h"
#include "support/expect.h"

namespace gl::previews {
namespace {

namespace stdfs = std::filesystem;
using std::chrono::seconds;

// Rows two to four each change one input of the first row (px, size, then modified) and expect a
// different key, so a field left out of the hash shows up at once. The later rows take the edges:
// an empty path with zero numbers, a non-ASCII relative path with the largest 32-bit px, and a
// path of exactly eight bytes, the word size SipHash reads at a time.
TEST(PreviewCacheKey, VectorsAndNames) {
  // Reference digests: SipHash-1-3 with zero keys over the same bytes, computed apart.
  struct Case {
    const char* path;
    std::uint64_t size, modified;
    std::uint32_t px;
    std::uint64_t key;
  };
  const Case cases[] = {
      {"/photos/roll 1/frame 01.jpg", 123456u, 1700000000u, 800u, 0xb4fe472e1e57c821ull},
      {"/photos/roll 1/frame 01.jpg", 123456u, 1700000000u, 1600u, 0xe4258c2939bd3eb3ull},
      {"/photos/roll 1/frame 01.jpg", 123457u, 1700000000u, 800u, 0x457e101b732d8e5full},
      {"/photos/roll 1/frame 01.jpg", 123456u, 1700000001u, 800u, 0x55a416a93318468aull},
      {"", 0u, 0u, 0u, 0xce1f23fb69ea8da3ull},
      {"relative/фото кадр.tif", 1u, 0u, 4294967295u, 0x1384dd433da42d06ull},
      {"12345678", 8u, 8u, 8u, 0xdfbed8c6422b966eull},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(cache_key(c.path, c.size, c.modified, c.px), c.key) << c.path << " " << c.px;
  }
  // The key is written as 16 lowercase hex digits padded with zeros, the pixel size as plain
  // decimal without padding: 31 and 800 give 000000000000001f_800. The three arrays run in
  // parallel, so a new entry needs a line in each and a higher loop bound.
  const std::pair<std::uint64_t, std::uint32_t> names[] = {
      {31, 800}, {0xb4fe472e1e57c821ull, 1600}, {0, 0}};
  const char* finished[] = {"000000000000001f_800.jpg", "b4fe472e1e57c821_1600.jpg",
                            "0000000000000000_0.jpg"};
  const char* partial[] = {"000000000000001f_800.part", "b4fe472e1e57c821_1600.part",
                           "0000000000000000_0.part"};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(finished_name(names[i].first, names[i].second), finished[i]);
    EXPECT_EQ(partial_name(names[i].first, names[i].second), partial[i]);
  }
}

// Replaces any existing file. The parent folder must already exist, because the stream is not
// checked and a failed open leaves no file behind.
void write(const stdfs::path& path, std::size_t bytes) {
  std::ofstream(path, std::ios::binary) << std::string(bytes, 'p');
}

// A file of `bytes` apparent size that takes no disk space.
void sparse(const stdfs::path& path, std::uint64_t bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  // Growing an empty file by truncation leaves a hole, so the size reads as requested while no
  // data is written. The size limit can thus be tested with hundreds of MiB.
  ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(bytes)), 0);
  ::close(fd);
}

// Sets the modification time to the nanosecond and the access time to the same whole second. A
// failed assertion here leaves only this helper; the calling test runs on.
void set_mtime(const stdfs::path& path, time::Timestamp t) {
  const auto since = t.time_since_epoch();
  // Rounding down keeps the nanosecond part within 0 to 999999999, as utimensat requires. One
  // nanosecond before second 1747408000 becomes 1747407999 s and 999999999 ns.
  const auto whole = std::chrono::floor<seconds>(since);
  const timespec times[2] = {
      {static_cast<time_t>(whole.count()), 0},
      {static_cast<time_t>(whole.count()),
       static_cast<long>(
           std::chrono::duration_cast<std::chrono::nanoseconds>(since - whole).count())}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
}

class PreviewCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The tests read their results back from the log file, so logging must be on before any
    // command runs.
    ASSERT_OK((*backend_.logger.try_lock_quietly())->set_enabled(true));
    time::set_clock_for_testing([this] { return now_; });
  }
  // The clock function captures this fixture, so it must be removed before the fixture is
  // destroyed.
  void TearDown() override { time::set_clock_for_testing({}); }

  stdfs::path cache() const { return backend_.home.cache() / kAppIdentifier / "previews"; }

  // Returns the message part of the INFO lines tagged Previews, in file order. An unreadable log
  // gives an empty list, so callers that use back() rely on at least one such line having been
  // written.
  std::vector<std::string> log_lines() {
    std::vector<std::string> lines;
    auto text = fs::read_file((*backend_.logger.try_lock_quietly())->log_path());
    std::istringstream in(text ? *text : "");
    const std::regex line(R"(\[[^\]]+\] \[INFO\] \[Previews\] (.*))");
    for (std::string l; std::getline(in, l);) {
      std::smatch m;
      if (std::regex_match(l, m, line)) lines.push_back(m[1].str());
    }
    return lines;
  }

  testing::Backend backend_;
  time::Timestamp now_ = time::Timestamp{seconds(1750000000)};
};

TEST_F(PreviewCacheTest, InfoCreatesTheFolderAndCountsFilesOnly) {
  auto empty = get_preview_cache_info(backend_.app);
  ASSERT_OK(empty);
  EXPECT_EQ(json::write_compact(json::to_json(*empty)),
            R"({"files":0,"bytes":0,"path":")" + cache().string() + R"("})");
  EXPECT_TRUE(stdfs::is_directory(cache()));

  // The expected total is 100 + 20 + 7 = 127 bytes. A link counts with the size of its target,
  // here 7; the folder, the link to it and the dangling link do not count, nor do the 1000 bytes
  // inside the subfolder.
  write(cache() / "a_800.jpg", 100);
  write(cache() / "b_800.part", 20);
  stdfs::create_directories(cache() / "sub");
  write(cache() / "sub/inside.jpg", 1000);
  write(backend_.home.home() / "outside.jpg", 7);
  stdfs::create_symlink(backend_.home.home() / "outside.jpg", cache() / "link.jpg");
  stdfs::create_symlink(cache() / "sub", cache() / "dirlink");
  stdfs::create_symlink(cache() / "gone.jpg", cache() / "dangling.jpg");
  auto info = get_preview_cache_info(backend_.app);
  ASSERT_OK(info);
  EXPECT_EQ(info->files, 3u);  // two files and the link that leads to one
  EXPECT_EQ(info->bytes, 127u);

  auto cleared = clear_preview_cache(backend_.app);
  ASSERT_OK(cleared);
  EXPECT_EQ(cleared->files, 3u);
  EXPECT_EQ(cleared->bytes, 127u);
  EXPECT_TRUE(
      stdfs::exists(backend_.home.home() / "outside.jpg"));  // the link went, not its target
  EXPECT_TRUE(stdfs::exists(cache() / "sub/inside.jpg"));
  EXPECT_EQ(log_lines().back(), "Cleared preview cache: 3 files, 127 bytes");
}

TEST_F(PreviewCacheTest, ClearingSparesTheWorkOfARunningGeneration) {
  ASSERT_OK(cache_dir(backend_.app));
  write(cache() / "0000000000000001_800.part", 5);
  write(cache() / "0000000000000002_800.part", 6);
  // The claim is held for the lifetime of this object and is keyed by the full path string, so it
  // has to be built exactly as the cache builds it. Only the unclaimed 6-byte file may go.
  Generations::Claim running(Generations::instance(),
                             (cache() / "0000000000000001_800.part").string());
  auto cleared = clear_preview_cache(backend_.app);
  ASSERT_OK(cleared);
  EXPECT_EQ(cleared->files, 1u);
  EXPECT_EQ(cleared->bytes, 6u);
  EXPECT_TRUE(stdfs::exists(cache() / "0000000000000001_800.part"));
}

TEST_F(PreviewCacheTest, FolderErrors) {
  write(backend_.home.home() / "a file", 1);
  // With a regular file as the cache root, the folders below it cannot be created.
  backend_.home.set("XDG_CACHE_HOME", backend_.home.home() / "a file");
  EXPECT_ERROR_TEXT(clear_preview_cache(backend_.app),
                    "Failed to create preview cache: File exists (os error 17)");
  // Prune reports the same failure through the log instead of a result, with "Prune skipped: " in
  // front.
  prune_preview_cache(backend_.app);
  EXPECT_EQ(log_lines().back(),
            "Prune skipped: Failed to create preview cache: File exists (os error 17)");
}

TEST_F(PreviewCacheTest, WithoutAPerUserCacheFolder) {
  backend_.home.set("XDG_CACHE_HOME", std::nullopt);
  backend_.home.set("HOME", std::nullopt);
  testing::NoAccountHome no_home;
  // Checks the premise: if a cache folder could still be resolved, the expectations below would
  // exercise another path.
  ASSERT_FALSE(platform::cache_dir());
  EXPECT_ERROR_TEXT(get_preview_cache_info(backend_.app),
                    "Failed to resolve cache directory: unknown path");
  prune_preview_cache(backend_.app);
  EXPECT_EQ(log_lines().back(), "Prune skipped: Failed to resolve cache directory: unknown path");
}

TEST_F(PreviewCacheTest, PruneRemovesStaleFilesByAgeAndPartialName) {
  ASSERT_OK(cache_dir(backend_.app));
  const auto day = seconds(86400);
  struct Case {
    const char* name;
    time::Timestamp modified;
    bool kept;
  };
  // The limit is 30 days, 30 * 86400 = 2592000 seconds, and only files strictly older go: one
  // nanosecond more is enough. A lowercase .part ending is removed at any age unless claimed.
  const Case cases[] = {
      {"0000000000000001_800.part", now_, false},                   // any partial file
      {"0000000000000002_800.PART", now_ - 40 * day, false},        // old, not for its name
      {"0000000000000003_800.PART", now_, true},                    // capitals: no partial
      {"0000000000000004_800.jpg", now_ - 31 * day, false},         // unused for 31 days
      {"0000000000000005_800.jpg", now_ - seconds(2592000), true},  // exactly 30 days
      {"0000000000000006_800.jpg", now_ - seconds(2592000) - std::chrono::nanoseconds(1), false},
      {"0000000000000007_800.jpg", now_ + day, true},  // from the future
      {"0000000000000008_800.jpg.part", now_ - 2 * day, false},
  };
  for (const auto& c : cases) {
    write(cache() / c.name, 10);
    set_mtime(cache() / c.name, c.modified);
  }
  write(cache() / "0000000000000009_800.part", 3);  // a generation is writing it
  Generations::Claim running(Generations::instance(),
                             (cache() / "0000000000000009_800.part").string());
  stdfs::create_directories(cache().parent_path() / "thumbnails/deep");
  write(cache().parent_path() / "thumbnails/deep/old.png", 10);

  prune_preview_cache(backend_.app);
  for (const auto& c : cases) EXPECT_EQ(stdfs::exists(cache() / c.name), c.kept) << c.name;
  EXPECT_TRUE(stdfs::exists(cache() / "0000000000000009_800.part"));
  EXPECT_FALSE(stdfs::exists(cache().parent_path() / "thumbnails"));
  const auto lines = log_lines();
  // Keeps the index size() - 2 below from wrapping around.
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[lines.size() - 2],
            "Removed legacy cache: " + (cache().parent_path() / "thumbnails").string());
  // Five rows are marked as not kept. The three that stay hold 10 bytes each, giving 30; the
  // claimed 3-byte partial file survives but is not part of the total.
  EXPECT_EQ(lines.back(), "Prune complete: removed 5 stale, 0 over-size; cache now 30 bytes");
}

TEST_F(PreviewCacheTest, PruneTrimsTheOldestFilesDownTo300MiB) {
  ASSERT_OK(cache_dir(backend_.app));
  const std::uint64_t mib = 1 << 20;
  // 32 MiB each: ten make 320 MiB; the two oldest must go (and the equal pair in list order).
  for (int i = 0; i < 10; ++i) {
    const auto path = cache() / ("00000000000000" + std::to_string(10 + i) + "_800.jpg");
    sparse(path, 32 * mib);
    // Ages run from 1000 seconds for file 10 down to 910 for file 19, far below 30 days, so only
    // the size rule can remove anything.
    set_mtime(path, now_ - seconds(1000 - i * 10));
  }
  // Trimming stops as soon as the total fits: 320 - 32 = 288 MiB is within 300, so one file goes
  // and file 11 stays.
  prune_preview_cache(backend_.app);
  EXPECT_FALSE(stdfs::exists(cache() / "0000000000000010_800.jpg"));
  EXPECT_TRUE(stdfs::exists(cache() / "0000000000000011_800.jpg"));
  EXPECT_EQ(log_lines().back(), "Prune complete: removed 0 stale, 1 over-size; cache now " +
                                    std::to_string(288 * mib) + " bytes");

  // Exactly 300 MiB stays as it is.
  sparse(cache() / "0000000000000030_800.jpg", 12 * mib);
  // 288 + 12 = 300 MiB, so the limit itself is allowed.
  prune_preview_cache(backend_.app);
  EXPECT_EQ(log_lines().back(), "Prune complete: removed 0 stale, 0 over-size; cache now " +
                                    std::to_string(300 * mib) + " bytes");
}

TEST_F(PreviewCacheTest, PruneOfAnEmptyCache) {
  // The folder has not been created beforehand; prune still ends with its normal summary.
  prune_preview_cache(backend_.app);
  EXPECT_EQ(log_lines().back(), "Prune complete: removed 0 stale, 0 over-size; cache now 0 bytes");
}

TEST_F(PreviewCacheTest, RenewalSetsTheModificationTimeOnly) {
  ASSERT_OK(cache_dir(backend_.app));
  const auto file = cache() / "0000000000000001_800.jpg";
  write(file, 4);
  // Puts both times at 1749995000, so a change to either one is visible after the renewal.
  set_mtime(file, now_ - seconds(5000));
  struct stat before;
  ASSERT_EQ(::stat(file.c_str(), &before), 0);
  renew(file);
  struct stat after;
  ASSERT_EQ(::stat(file.c_str(), &after), 0);
  // The new time comes from the test clock, not the system clock. Prune judges age by this time,
  // so a renewed file counts as fresh.
  EXPECT_EQ(after.st_mtim.tv_sec, 1750000000);
  EXPECT_EQ(after.st_atim.tv_sec, before.st_atim.tv_sec);
  renew(cache() / "missing.jpg");  // ignored
}

}  // namespace
}  // namespace gl::previews
