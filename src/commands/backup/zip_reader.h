// Reading a ZIP archive through its central directory: each entry is found by its name and
// read from its own offset, so a damaged entry spoils itself and no other.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"

namespace gl::backup {

/// Where an archive's bytes come from: an open file read by offset, or bytes in memory.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual std::uint64_t size() const = 0;
  /// Exactly `length` bytes from `offset` on. Error: the OS text of a failed read, or
  /// "unexpected end of archive".
  virtual Result<std::string> read(std::uint64_t offset, std::size_t length) const = 0;
};

/// `bytes`, which must outlive the source.
std::unique_ptr<ByteSource> memory_source(std::string_view bytes);

/// The open file `fd`, which the caller closes after the source is gone.
std::unique_ptr<ByteSource> file_source(int fd);

/// One entry as the central directory describes it.
struct ZipEntry {
  std::string name;
  std::uint16_t flags = 0;
  std::uint16_t method = 0;
  std::uint32_t crc = 0;
  std::uint64_t compressed_size = 0;
  std::uint64_t size = 0;
  std::uint64_t local_offset = 0;
  /// False for a folder, a symbolic link or another special file.
  bool regular_file = true;
};

class ZipReader {
 public:
  /// Reads the end record (ZIP64 as well) and the whole central directory of `source`, which
  /// must outlive the reader. A directory larger than a backup can need is refused before it
  /// is read. Error: what is wrong with them ("no end of central directory record", "damaged
  /// central directory", "central directory too large for a backup (over 4 MiB)", …) or the
  /// source's read error.
  static Result<ZipReader> open(const ByteSource& source);

  /// The entries in the central directory's order.
  const std::vector<ZipEntry>& entries() const { return entries_; }

  /// The entry's whole content: stored, Deflate, bzip2 or zstd, checked against its size and
  /// CRC-32. Errors: "entry is encrypted", "unsupported compression method {n}", "damaged
  /// local header", "entry is larger than {n} MiB uncompressed" past `limit`, the
  /// decompressor's text, "size mismatch", "CRC-32 mismatch", the source's read error.
  Result<std::string> read(const ZipEntry& entry, std::uint64_t limit) const;

 private:
  explicit ZipReader(const ByteSource& source) : source_(&source) {}
  const ByteSource* source_;
  std::vector<ZipEntry> entries_;
};

}  // namespace gl::backup
