// What the ZIP reader does with an end record's claims: a central directory larger than a
// backup can need is refused before any of it is read or room is made for it, however large
// the file claims to be.
#include "commands/backup/zip_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "support/expect.h"

namespace gl::backup {
namespace {

constexpr const char* kTooLarge = "central directory too large for a backup (over 4 MiB)";
constexpr std::uint64_t kMiB = 1 << 20;

void put(std::string& out, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

// An archive of `size` bytes, all zeros but for `tail` at its end, which never holds more
// than its tail in memory: the reads it is asked for are recorded instead.
class ClaimedArchive final : public ByteSource {
 public:
  ClaimedArchive(std::uint64_t size, std::string tail) : size_(size), tail_(std::move(tail)) {}
  std::uint64_t size() const override { return size_; }
  Result<std::string> read(std::uint64_t offset, std::size_t length) const override {
    largest_read = std::max<std::uint64_t>(largest_read, length);
    if (length > 64 * kMiB) return fail("the test refuses to allocate this");
    std::string bytes(length, '\0');
    const std::uint64_t tail_at = size_ - tail_.size();
    for (std::size_t i = 0; i < length; ++i) {
      if (offset + i >= tail_at) bytes[i] = tail_[offset + i - tail_at];
    }
    return bytes;
  }
  mutable std::uint64_t largest_read = 0;

 private:
  std::uint64_t size_;
  std::string tail_;
};

// The end record of an archive whose directory of `directory` bytes starts at 0 and ends
// where the record begins.
std::string end_record(std::uint64_t directory) {
  std::string out;
  put(out, 0x06054b50, 4);
  put(out, 0, 4);  // this disk, the directory's disk
  put(out, 1, 2);
  put(out, 1, 2);
  put(out, directory, 4);
  put(out, 0, 4);  // the directory's offset
  put(out, 0, 2);  // comment length
  return out;
}

// The same as a ZIP64 archive: its 32-bit fields say "see the ZIP64 record".
std::string zip64_end_records(std::uint64_t directory) {
  const std::uint64_t archive = directory + 56 + 20 + 22;
  std::string out;
  put(out, 0x06064b50, 4);
  put(out, 44, 8);  // the size of the rest of the record
  put(out, 45, 2);
  put(out, 45, 2);
  put(out, 0, 4);
  put(out, 0, 4);
  put(out, 1, 8);
  put(out, 1, 8);
  put(out, directory, 8);
  put(out, 0, 8);  // the directory's offset
  put(out, 0x07064b50, 4);
  put(out, 0, 4);
  put(out, archive - 98, 8);  // where the ZIP64 record starts
  put(out, 1, 4);
  put(out, 0x06054b50, 4);
  put(out, 0xffffffff, 4);
  put(out, 0xffff, 2);
  put(out, 0xffff, 2);
  put(out, 0xffffffff, 4);
  put(out, 0xffffffff, 4);
  put(out, 0, 2);
  return out;
}

TEST(ZipReaderTest, ADirectoryLargerThanABackupNeedsIsRefusedUnread) {
  struct Case {
    const char* name;
    std::uint64_t directory;
    bool zip64;
    const char* expected;
    std::uint64_t largest_read;  // at most
  };
  const Case cases[] = {
      {"4 MiB: within the bound, then found damaged", 4 * kMiB, false, "damaged central directory",
       4 * kMiB},
      {"a byte more", 4 * kMiB + 1, false, kTooLarge, 22 + 0xffff},
      {"1 GiB, as a sparse file can claim", 1024 * kMiB, false, kTooLarge, 22 + 0xffff},
      {"a ZIP64 record claiming a terabyte", 1024 * 1024 * kMiB, true, kTooLarge, 22 + 0xffff},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string tail = c.zip64 ? zip64_end_records(c.directory) : end_record(c.directory);
    ClaimedArchive archive(c.directory + tail.size(), tail);
    EXPECT_ERROR_TEXT(ZipReader::open(archive), c.expected);
    EXPECT_LE(archive.largest_read, c.largest_read);
  }
}

}  // namespace
}  // namespace gl::backup
