// The ZIP reader of backup archives, on zlib, libbz2 and libzstd. Only the central directory
// decides what the archive holds; a local header is read only for the entry asked for.
#include "commands/backup/zip_reader.h"

#include <bzlib.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>
#include <zstd.h>

#include <algorithm>
#include <cerrno>
#include <optional>

#include "core/os_error.h"
#include "core/text/fill.h"

namespace gl::backup {
namespace {

// Turns the bytes behind a ByteSource into checked entry contents in two phases. ZipReader::open
// looks for the end record in the archive's tail, follows it to the central directory and parses
// that into ZipEntry values. ZipReader::read then takes one entry, locates its data through the
// local header and streams it in chunks through the Decoder for its method into a Sink that holds
// the caller's limit. Size and CRC-32 are compared last, so content is returned only after both
// match. The reader keeps a pointer to the source, which therefore has to outlive both phases.
constexpr const char* kTruncatedText = "unexpected end of archive";
constexpr const char* kNoEndRecordText = "no end of central directory record";
constexpr const char* kDamagedDirectoryText = "damaged central directory";
constexpr const char* kDamagedLocalText = "damaged local header";
constexpr const char* kEncryptedText = "entry is encrypted";
constexpr const char* kSizeMismatchText = "size mismatch";
constexpr const char* kCrcMismatchText = "CRC-32 mismatch";
constexpr const char* kDirectoryTooLargeText =
    "central directory too large for a backup (over 4 MiB)";
constexpr const char* kUnsupportedMethodText = "unsupported compression method {}";
constexpr const char* kTooLargeText = "entry is larger than {} MiB uncompressed";
constexpr const char* kInflateInitText = "inflate initialisation failed";
constexpr const char* kDeflateDamagedText = "damaged deflate data";
constexpr const char* kBzip2InitText = "bzip2 initialisation failed";
constexpr const char* kBzip2DamagedText = "damaged bzip2 data";
constexpr const char* kZstdInitText = "zstd initialisation failed";

// Signatures as get32 sees them, least significant byte first: 0x04034b50 stands in the archive as
// the bytes 50 4b 03 04.
constexpr std::uint32_t kLocalSignature = 0x04034b50;
constexpr std::uint32_t kCentralSignature = 0x02014b50;
constexpr std::uint32_t kEndSignature = 0x06054b50;
constexpr std::uint32_t kZip64EndSignature = 0x06064b50;
constexpr std::uint32_t kZip64LocatorSignature = 0x07064b50;
// Sizes of the fixed parts only; names, extra fields and comments follow them, with lengths given
// inside the fixed part.
constexpr std::size_t kLocalHeaderBytes = 30;
constexpr std::size_t kCentralHeaderBytes = 46;
constexpr std::size_t kEndRecordBytes = 22;
constexpr std::size_t kZip64LocatorBytes = 20;
constexpr std::size_t kZip64EndBytes = 56;
// The comment's length is a 16-bit field, so an end record with nothing after its comment starts
// within the last 22 + 65535 = 65557 bytes.
constexpr std::size_t kMaxCommentBytes = 0xffff;
constexpr std::uint16_t kZip64ExtraId = 0x0001;
constexpr std::uint16_t kEncryptedFlag = 1 << 0;
constexpr std::uint16_t kStrongEncryptionFlag = 1 << 6;
constexpr std::uint16_t kUnixHost = 3;
constexpr std::uint32_t kDosDirectoryAttribute = 0x10;
constexpr std::size_t kChunkBytes = 64 * 1024;
// Caps the room made up front, not the content: a larger entry still grows up to the caller's
// limit.
constexpr std::uint64_t kMaxReserveBytes = 16ull << 20;
// The most central directory a backup can need. The program writes five entries, whose
// records take 46 bytes and a name of at most 25 each: under 400 bytes. 4 MiB leaves room
// for tens of thousands of entries that another tool added (each is ignored), and is read
// at once, while a crafted end record could otherwise have the reader allocate and read
// gigabytes before it finds the directory damaged.
constexpr std::uint64_t kMaxDirectoryBytes = 4ull << 20;

// kAes has no decoder; it is listed so that ZipReader::read can report such an entry as encrypted
// rather than as an unsupported method.
enum Method : std::uint16_t { kStored = 0, kDeflate = 8, kBzip2 = 12, kZstd = 93, kAes = 99 };

// Little-endian, without a bounds check: the caller makes sure that at + 1 is inside. The casts to
// unsigned char keep a byte of 0x80 or more from being sign-extended into the upper bits.
std::uint16_t get16(std::string_view bytes, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                    (static_cast<unsigned char>(bytes[at + 1]) << 8));
}
std::uint32_t get32(std::string_view bytes, std::size_t at) {
  return get16(bytes, at) | (static_cast<std::uint32_t>(get16(bytes, at + 2)) << 16);
}
std::uint64_t get64(std::string_view bytes, std::size_t at) {
  return get32(bytes, at) | (static_cast<std::uint64_t>(get32(bytes, at + 4)) << 32);
}

class MemorySource final : public ByteSource {
 public:
  explicit MemorySource(std::string_view bytes) : bytes_(bytes) {}
  std::uint64_t size() const override { return bytes_.size(); }
  Result<std::string> read(std::uint64_t offset, std::size_t length) const override {
    // The offset is compared first so that the subtraction cannot wrap, as offset + length could.
    // With 100 bytes, offset 90 and length 10 pass; length 11 fails.
    if (offset > bytes_.size() || length > bytes_.size() - offset) return fail(kTruncatedText);
    return std::string(bytes_.substr(static_cast<std::size_t>(offset), length));
  }

 private:
  std::string_view bytes_;
};

class FileSource final : public ByteSource {
 public:
  explicit FileSource(int fd) : fd_(fd) {
    struct stat info;
    // If fstat fails or the file is empty, size_ stays 0 and a read of one byte or more ends as
    // truncated.
    if (::fstat(fd, &info) == 0 && info.st_size > 0)
      size_ = static_cast<std::uint64_t>(info.st_size);
  }
  std::uint64_t size() const override { return size_; }
  Result<std::string> read(std::uint64_t offset, std::size_t length) const override {
    if (offset > size_ || length > size_ - offset) return fail(kTruncatedText);
    std::string bytes(length, '\0');
    std::size_t done = 0;
    // pread may give fewer bytes than asked, so the loop continues from what has arrived. It takes
    // its own offset and leaves the descriptor's file position alone.
    while (done < length) {
      const ssize_t got =
          ::pread(fd_, bytes.data() + done, length - done, static_cast<off_t>(offset + done));
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) return fail(last_os_error_text());
      // The range was inside the size taken at construction, so end of file here means the file
      // has shrunk since. Without this return the loop would not end.
      if (got == 0) return fail(kTruncatedText);
      done += static_cast<std::size_t>(got);
    }
    return bytes;
  }

 private:
  int fd_;
  std::uint64_t size_ = 0;
};

// ---- the end records and the central directory ----------------------------------------------

struct Directory {
  // This count, not the size in bytes, decides how many records read_directory expects.
  std::uint64_t entries = 0;
  std::uint64_t size = 0;
  std::uint64_t offset = 0;
};

// Where the end of central directory record starts in `tail`, searched from the end: the last
// signature whose record, comment included, lies within the tail.
std::optional<std::size_t> find_end_record(std::string_view tail) {
  if (tail.size() < kEndRecordBytes) return std::nullopt;
  // Starts one past the last possible position because the condition decrements before the body
  // runs. A tail of 22 bytes starts at 1 and tests position 0 alone. The length check above keeps
  // the subtraction from wrapping.
  for (std::size_t at = tail.size() - kEndRecordBytes + 1; at-- > 0;) {
    if (get32(tail, at) != kEndSignature) continue;
    // Skips signature bytes whose supposed comment would run past the tail. In a tail of 100
    // bytes, a record at 70 may have a comment of up to 8 bytes: 70 + 22 + 8 = 100. Bytes after
    // the comment are tolerated.
    if (at + kEndRecordBytes + get16(tail, at + 20) <= tail.size()) return at;
  }
  return std::nullopt;
}

Result<Directory> read_zip64_end(const ByteSource& source, std::uint64_t end_record_at) {
  if (end_record_at < kZip64LocatorBytes) return fail(kDamagedDirectoryText);
  // The locator has a fixed size and stands directly before the ordinary end record, so it is
  // found by counting back; it then gives the absolute offset of the ZIP64 record.
  auto locator = source.read(end_record_at - kZip64LocatorBytes, kZip64LocatorBytes);
  if (!locator) return locator.failure();
  if (get32(*locator, 0) != kZip64LocatorSignature) return fail(kDamagedDirectoryText);
  auto record = source.read(get64(*locator, 8), kZip64EndBytes);
  if (!record) return fail(kDamagedDirectoryText);
  if (get32(*record, 0) != kZip64EndSignature) return fail(kDamagedDirectoryText);
  return Directory{get64(*record, 32), get64(*record, 40), get64(*record, 48)};
}

Result<Directory> read_end(const ByteSource& source) {
  const std::uint64_t tail_bytes =
      std::min<std::uint64_t>(source.size(), kEndRecordBytes + kMaxCommentBytes);
  auto tail = source.read(source.size() - tail_bytes, static_cast<std::size_t>(tail_bytes));
  if (!tail) return tail.failure();
  auto at = find_end_record(*tail);
  if (!at) return fail(kNoEndRecordText);
  const std::string_view record = std::string_view(*tail).substr(*at);
  Directory directory{get16(record, 10), get32(record, 12), get32(record, 16)};
  // An all-ones field means the real value is in the ZIP64 record. One such field is enough to
  // take all three values from there.
  if (directory.entries == 0xffff || directory.size == 0xffffffff ||
      directory.offset == 0xffffffff) {
    // Turns the position within the tail into one within the source. For 100000 bytes the tail
    // starts at 34443, so a record at 65535 in it lies at 99978.
    return read_zip64_end(source, source.size() - tail_bytes + *at);
  }
  return directory;
}

// The 64-bit sizes and offset of the ZIP64 extra field, for those of the 32-bit fields that
// say they are there.
bool apply_zip64_extra(std::string_view extra, ZipEntry& entry, bool size_follows,
                       bool compressed_follows, bool offset_follows) {
  // The extra field is a run of blocks, each a 2-byte id, a 2-byte length and that many bytes.
  // Unknown ids are stepped over, and fewer than 4 bytes left at the end are ignored.
  for (std::size_t at = 0; at + 4 <= extra.size();) {
    const std::uint16_t id = get16(extra, at);
    const std::size_t length = get16(extra, at + 2);
    if (at + 4 + length > extra.size()) return false;
    if (id == kZip64ExtraId) {
      std::string_view field = extra.substr(at + 4, length);
      // The block holds just the values whose 32-bit field is all ones, in this fixed order. If
      // only the offset is marked, the first 8 bytes are the offset, so an unmarked field must not
      // consume any.
      for (auto [follows, target] : {std::pair{size_follows, &entry.size},
                                     std::pair{compressed_follows, &entry.compressed_size},
                                     std::pair{offset_follows, &entry.local_offset}}) {
        if (!follows) continue;
        if (field.size() < 8) return false;
        *target = get64(field, 0);
        field.remove_prefix(8);
      }
      return true;
    }
    at += 4 + length;
  }
  // Without a ZIP64 block the entry is good only if no field pointed to one.
  return !size_follows && !compressed_follows && !offset_follows;
}

bool is_regular(std::uint16_t made_by, std::uint32_t external, std::string_view name) {
  if (name.ends_with('/')) return false;
  if ((made_by >> 8) == kUnixHost) {
    // The upper 16 bits hold the Unix mode. Mode 0100644 gives S_IFREG and passes, a symbolic
    // link's 0120777 does not, and type 0 means the writing tool recorded no file type.
    const std::uint32_t type = (external >> 16) & S_IFMT;
    return type == 0 || type == S_IFREG;
  }
  return (external & kDosDirectoryAttribute) == 0;
}

Result<std::vector<ZipEntry>> read_directory(std::string_view bytes, std::uint64_t count) {
  std::vector<ZipEntry> entries;
  std::size_t at = 0;
  // The count comes from the archive, so no room is reserved for it. Each pass consumes at least
  // 46 bytes, so a count too high for the bytes ends in the damaged error.
  for (std::uint64_t i = 0; i < count; ++i) {
    if (bytes.size() - at < kCentralHeaderBytes || get32(bytes, at) != kCentralSignature) {
      return fail(kDamagedDirectoryText);
    }
    const std::string_view header = bytes.substr(at, kCentralHeaderBytes);
    const std::size_t name_length = get16(header, 28);
    const std::size_t extra_length = get16(header, 30);
    const std::size_t comment_length = get16(header, 32);
    // `at` stays within bytes.size(), which keeps the subtraction from wrapping; the three 16-bit
    // lengths add up to 196605 at most.
    if (bytes.size() - at - kCentralHeaderBytes < name_length + extra_length + comment_length) {
      return fail(kDamagedDirectoryText);
    }
    ZipEntry entry;
    entry.name = std::string(bytes.substr(at + kCentralHeaderBytes, name_length));
    entry.flags = get16(header, 8);
    entry.method = get16(header, 10);
    entry.crc = get32(header, 16);
    entry.compressed_size = get32(header, 20);
    entry.size = get32(header, 24);
    entry.local_offset = get32(header, 42);
    entry.regular_file = is_regular(get16(header, 4), get32(header, 38), entry.name);
    const std::string_view extra =
        bytes.substr(at + kCentralHeaderBytes + name_length, extra_length);
    // The markers are evaluated before the call, while the entry still holds the 32-bit values
    // that the call may overwrite.
    if (!apply_zip64_extra(extra, entry, entry.size == 0xffffffff,
                           entry.compressed_size == 0xffffffff, entry.local_offset == 0xffffffff)) {
      return fail(kDamagedDirectoryText);
    }
    entries.push_back(std::move(entry));
    at += kCentralHeaderBytes + name_length + extra_length + comment_length;
  }
  return entries;
}

// ---- decompression --------------------------------------------------------------------------

// Output grows by what a decoder gives, refused once past the limit.
class Sink {
 public:
  explicit Sink(std::uint64_t limit) : limit_(limit) {}
  bool add(const char* data, std::size_t length) {
    // A piece is taken whole or not at all, and output of exactly the limit is still accepted.
    if (out_.size() + length > limit_) return false;
    out_.append(data, length);
    return true;
  }
  void reserve(std::uint64_t bytes) { out_.reserve(static_cast<std::size_t>(bytes)); }
  std::string take() && { return std::move(out_); }

 private:
  std::uint64_t limit_;
  std::string out_;
};

std::string too_large_text(std::uint64_t limit) {
  // Whole MiB, rounded down: 67108864 >> 20 is 64.
  return fill(kTooLargeText, std::to_string(limit >> 20));
}

// One streaming decoder: takes compressed chunks in order, answers false with its reason in
// `error` on damage or past the limit, and tells whether its stream has ended.
class Decoder {
 public:
  virtual ~Decoder() = default;
  virtual bool feed(std::string_view chunk, Sink& sink) = 0;
  // True once the compressed stream has ended.
  virtual bool finished() const { return ended_; }
  // Stays empty when feed answers false because the sink refused the output; ZipReader::read tells
  // the limit from damage by that.
  std::string error;

 protected:
  bool failed(const char* why) {
    error = why;
    return false;
  }
  bool ended_ = false;
};

class StoredDecoder final : public Decoder {
 public:
  bool feed(std::string_view chunk, Sink& sink) override {
    return sink.add(chunk.data(), chunk.size());
  }
  // Stored data has no end mark of its own, so a wrong length shows in the size comparison of
  // ZipReader::read instead.
  bool finished() const override { return true; }
};

class InflateDecoder final : public Decoder {
 public:
  // Negative window bits select raw Deflate: ZIP entries carry no zlib header or checksum.
  InflateDecoder() { ready_ = inflateInit2(&stream_, -MAX_WBITS) == Z_OK; }
  ~InflateDecoder() override {
    if (ready_) inflateEnd(&stream_);
  }
  bool feed(std::string_view chunk, Sink& sink) override {
    if (!ready_) return failed(kInflateInitText);
    stream_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(chunk.data()));
    stream_.avail_in = static_cast<uInt>(chunk.size());
    char buffer[kChunkBytes];
    // Until the input is used up and the output no longer fills the buffer: zlib may hold
    // output back while the buffer is full.
    while (!ended_) {
      stream_.next_out = reinterpret_cast<Bytef*>(buffer);
      stream_.avail_out = sizeof buffer;
      const int status = inflate(&stream_, Z_NO_FLUSH);
      // Z_BUF_ERROR only means that no progress was possible, as when the previous pass used up
      // the input while exactly filling the buffer. It ends this feed, and the next chunk carries
      // on.
      if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR) {
        return failed(stream_.msg ? stream_.msg : kDeflateDamagedText);
      }
      if (!sink.add(buffer, sizeof buffer - stream_.avail_out)) return false;
      ended_ = status == Z_STREAM_END;
      // If a chunk expands to 102400 bytes, the first pass fills the buffer with 65536 and the
      // second gives 36864, leaving room, which shows that nothing is held back.
      if (status == Z_BUF_ERROR || (stream_.avail_in == 0 && stream_.avail_out > 0)) break;
    }
    return true;
  }

 private:
  z_stream stream_{};
  bool ready_ = false;
};

class Bzip2Decoder final : public Decoder {
 public:
  Bzip2Decoder() { ready_ = BZ2_bzDecompressInit(&stream_, 0, 0) == BZ_OK; }
  ~Bzip2Decoder() override {
    if (ready_) BZ2_bzDecompressEnd(&stream_);
  }
  bool feed(std::string_view chunk, Sink& sink) override {
    if (!ready_) return failed(kBzip2InitText);
    stream_.next_in = const_cast<char*>(chunk.data());
    stream_.avail_in = static_cast<unsigned>(chunk.size());
    char buffer[kChunkBytes];
    while (!ended_) {
      stream_.next_out = buffer;
      stream_.avail_out = sizeof buffer;
      const int status = BZ2_bzDecompress(&stream_);
      if (status != BZ_OK && status != BZ_STREAM_END) return failed(kBzip2DamagedText);
      if (!sink.add(buffer, sizeof buffer - stream_.avail_out)) return false;
      ended_ = status == BZ_STREAM_END;
      // Needs no counterpart to Z_BUF_ERROR: a call without input or pending output gives BZ_OK
      // and an untouched buffer, which ends the loop here.
      if (stream_.avail_in == 0 && stream_.avail_out > 0) break;
    }
    return true;
  }

 private:
  bz_stream stream_{};
  bool ready_ = false;
};

class ZstdDecoder final : public Decoder {
 public:
  ZstdDecoder() : stream_(ZSTD_createDStream()) {}
  ~ZstdDecoder() override { ZSTD_freeDStream(stream_); }
  bool feed(std::string_view chunk, Sink& sink) override {
    if (!stream_) return failed(kZstdInitText);
    ZSTD_inBuffer in{chunk.data(), chunk.size(), 0};
    char buffer[kChunkBytes];
    for (;;) {
      // Made anew for each pass, so out.pos counts this pass's bytes alone, while `in` keeps its
      // position across passes.
      ZSTD_outBuffer out{buffer, sizeof buffer, 0};
      const std::size_t status = ZSTD_decompressStream(stream_, &out, &in);
      if (ZSTD_isError(status)) {
        error = ZSTD_getErrorName(status);
        return false;
      }
      if (!sink.add(buffer, out.pos)) return false;
      ended_ = status == 0;  // a frame ended; another may follow
      if (in.pos == in.size && out.pos < out.size) break;
    }
    return true;
  }

 private:
  ZSTD_DStream* stream_;
};

std::unique_ptr<Decoder> decoder_for(std::uint16_t method) {
  switch (method) {
    case kStored:
      return std::make_unique<StoredDecoder>();
    case kDeflate:
      return std::make_unique<InflateDecoder>();
    case kBzip2:
      return std::make_unique<Bzip2Decoder>();
    case kZstd:
      return std::make_unique<ZstdDecoder>();
    default:
      return nullptr;
  }
}

}  // namespace

std::unique_ptr<ByteSource> memory_source(std::string_view bytes) {
  return std::make_unique<MemorySource>(bytes);
}

std::unique_ptr<ByteSource> file_source(int fd) { return std::make_unique<FileSource>(fd); }

Result<ZipReader> ZipReader::open(const ByteSource& source) {
  auto end = read_end(source);
  if (!end) return end.failure();
  // Both values come from the archive, up to 64 bits wide; comparing the offset first keeps the
  // subtraction from wrapping.
  if (end->offset > source.size() || end->size > source.size() - end->offset) {
    return fail(kDamagedDirectoryText);
  }
  // Refused before a byte of it is read or room is made for it.
  if (end->size > kMaxDirectoryBytes) return fail(kDirectoryTooLargeText);
  auto bytes = source.read(end->offset, static_cast<std::size_t>(end->size));
  if (!bytes) return bytes.failure();
  auto entries = read_directory(*bytes, end->entries);
  if (!entries) return entries.failure();
  ZipReader reader(source);
  reader.entries_ = std::move(entries).value();
  return reader;
}

Result<std::string> ZipReader::read(const ZipEntry& entry, std::uint64_t limit) const {
  // Tested ahead of the decoder lookup, which would otherwise report method 99 as unsupported.
  if ((entry.flags & (kEncryptedFlag | kStrongEncryptionFlag)) || entry.method == kAes) {
    return fail(kEncryptedText);
  }
  std::unique_ptr<Decoder> decoder = decoder_for(entry.method);
  if (!decoder) return fail(fill(kUnsupportedMethodText, std::to_string(entry.method)));
  // Refuses early by the declared size; the sink applies the same limit to what really comes out.
  if (entry.size > limit) return fail(too_large_text(limit));

  auto local = source_->read(entry.local_offset, kLocalHeaderBytes);
  if (!local || get32(*local, 0) != kLocalSignature) return fail(kDamagedLocalText);
  // The name and extra lengths are taken from the local header because its extra field may differ
  // from the directory's. A header at 1000 with the 13-byte name "manifest.json" and no extra
  // field puts the data at 1043.
  const std::uint64_t data_at =
      entry.local_offset + kLocalHeaderBytes + get16(*local, 26) + get16(*local, 28);
  if (data_at > source_->size() || entry.compressed_size > source_->size() - data_at) {
    return fail(kTruncatedText);
  }

  Sink sink(limit);
  // The size the directory gives, within reason: it may lie.
  sink.reserve(std::min<std::uint64_t>(entry.size, kMaxReserveBytes));
  // 150000 compressed bytes are fed as 65536, 65536 and 18928. With none the loop is skipped: a
  // stored entry yields empty content, while the other methods end as truncated below.
  for (std::uint64_t done = 0; done < entry.compressed_size;) {
    const auto length = static_cast<std::size_t>(
        std::min<std::uint64_t>(kChunkBytes, entry.compressed_size - done));
    auto chunk = source_->read(data_at + done, length);
    if (!chunk) return chunk.failure();
    if (!decoder->feed(*chunk, sink)) {
      return fail(decoder->error.empty() ? too_large_text(limit) : decoder->error);
    }
    done += length;
  }
  // The compressed bytes ran out before the stream reached its end.
  if (!decoder->finished()) return fail(kTruncatedText);
  std::string content = std::move(sink).take();
  if (content.size() != entry.size) return fail(kSizeMismatchText);
  std::uint32_t crc = 0;
  // zlib's crc32 takes its length as uInt, hence the pieces; passing the running value back in
  // gives the same result as one call over the whole. Empty content leaves 0.
  for (std::size_t at = 0; at < content.size(); at += kChunkBytes) {
    const std::size_t length = std::min(kChunkBytes, content.size() - at);
    crc = static_cast<std::uint32_t>(
        crc32(crc, reinterpret_cast<const Bytef*>(content.data() + at), static_cast<uInt>(length)));
  }
  if (crc != entry.crc) return fail(kCrcMismatchText);
  return content;
}

}  // namespace gl::backup
