// The backup ZIP writer (our own, on zlib, so that every entry has exactly the properties we
// promise) and the reader, which checks an archive and takes its known entries out of it.
#include "commands/backup/backup_archive.h"

#include <unistd.h>
#include <zlib.h>

#include <chrono>

#include "commands/backup/zip_reader.h"
#include "core/files/fs.h"
#include "core/os_error.h"
#include "core/text/text.h"

namespace gl::backup {

namespace {
// Builds backup archives in memory and reads them back into presets and configuration. The writer
// takes one timestamp, then add() appends compressed entries and remembers what the directory
// needs, and finish() writes that directory and gives the buffer away. The reader opens a file or
// a block of bytes as a source and checks the manifest's format and version before it touches the
// lists. A missing list or configuration is accepted, while a damaged one fails the whole parse.
constexpr const char* kOpenFailedText = "Failed to open backup file: ";
constexpr const char* kArchiveFailedText = "Failed to read backup archive: ";
constexpr const char* kNoManifestText = "Backup manifest not found";
constexpr const char* kReadManifestText = "Failed to read manifest: ";
constexpr const char* kParseManifestText = "Failed to parse manifest: ";
constexpr const char* kFormatText = "Unsupported backup format";
constexpr const char* kVersionText = "Unsupported backup version";
// The upper half of the external attributes holds the Unix mode: a regular file, readable by all
// and writable by its owner. 0100644 is 0x81a4, so the field is 0x81a40000.
constexpr std::uint32_t kUnixFileAttributes = 0100644u << 16;
constexpr std::uint16_t kVersionMadeBy = (3 << 8) | 20;  // Unix, ZIP 2.0
constexpr std::uint16_t kVersionNeeded = 20;
constexpr std::uint16_t kDeflate = 8;

// ZIP numbers are little-endian whatever the machine: 0x1234 is written as 34 12. put32() relies
// on this and writes its low half first.
void put16(std::string& out, std::uint16_t v) {
  out.push_back(static_cast<char>(v & 0xff));
  out.push_back(static_cast<char>(v >> 8));
}
void put32(std::string& out, std::uint32_t v) {
  put16(out, static_cast<std::uint16_t>(v & 0xffff));
  put16(out, static_cast<std::uint16_t>(v >> 16));
}

Result<std::string> raw_deflate(std::string_view input) {
  z_stream stream{};
  // The negative window size asks for a bare deflate stream without zlib's header and checksum, as
  // ZIP requires; the entry carries its own CRC.
  if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) !=
      Z_OK) {
    return fail("deflate initialisation failed");
  }
  // deflateBound() gives the worst-case size, so one call with Z_FINISH can complete the stream. A
  // status other than Z_STREAM_END is therefore treated as a failure.
  std::string out(deflateBound(&stream, static_cast<uLong>(input.size())), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
  stream.avail_in = static_cast<uInt>(input.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  const int status = deflate(&stream, Z_FINISH);
  // The message is copied before deflateEnd() tears the stream down.
  const std::string reason = stream.msg ? stream.msg : "deflate failed";
  deflateEnd(&stream);
  if (status != Z_STREAM_END) return fail(reason);
  out.resize(stream.total_out);
  return out;
}

// ---- reading ------------------------------------------------------------------------------

// A known entry of the archive: absent (no regular file of that name), or its bytes, or why
// they could not be had. Each entry is read on its own, so a damaged one leaves the others
// readable and is named in the answer when it is one the backup needs.
std::optional<Result<std::string>> read_known(const ZipReader& zip, std::string_view name) {
  // The first regular file of the name counts; others are never opened. An entry that is not
  // a regular file (a link named like the configuration, say) counts as absent: its
  // "contents" are a link's target text.
  for (const ZipEntry& entry : zip.entries()) {
    if (entry.name == name && entry.regular_file) return zip.read(entry, kMaxEntryBytes);
  }
  return std::nullopt;
}

template <class T>
Result<std::vector<T>> read_list(const ZipReader& zip) {
  const std::string name = preset_entry<T>();
  auto bytes = read_known(zip, name);
  // The outer optional tells whether the entry exists, the inner Result whether it could be read.
  // An absent list is simply empty, as export leaves out kinds that were not selected.
  if (!bytes) return std::vector<T>{};
  if (!*bytes) return fail("Failed to read " + name + ": " + bytes->error());
  auto list = json::from_text<std::vector<T>>(**bytes);
  if (!list) return fail("Failed to parse " + name + ": " + list.error());
  return std::move(list).value();
}

Result<ParsedBackup> parse_source(const ByteSource& source) {
  auto zip = ZipReader::open(source);
  if (!zip) return fail(kArchiveFailedText + zip.error());

  auto manifest_bytes = read_known(*zip, kManifestEntry);
  if (!manifest_bytes) return fail(kNoManifestText);
  if (!*manifest_bytes) return fail(kReadManifestText + manifest_bytes->error());
  const std::string& manifest_text = **manifest_bytes;
  // Checked before parsing, so that bad encoding is reported as a reading failure and not as a
  // JSON error.
  if (!text::is_valid_utf8(manifest_text))
    return fail(kReadManifestText + std::string(text::kNotUtf8Text));
  auto manifest = json::from_text<BackupManifest>(manifest_text);
  if (!manifest) return fail(kParseManifestText + manifest.error());
  // Format and version come before the lists, so a foreign or newer archive gets a clear refusal
  // and not a parse error from a list in another layout.
  if (manifest->format != kFormatMarker) return fail(kFormatText);
  if (manifest->version != kFormatVersion) return fail(kVersionText);
  ParsedBackup parsed;
  parsed.manifest = std::move(manifest).value();

  auto lists = storage::try_each_kind([&](auto kind) -> Result<void> {
    using T = typename decltype(kind)::type;
    auto list = read_list<T>(*zip);
    if (!list) return list.failure();
    presets_of<T>(parsed) = std::move(list).value();
    return ok();
  });
  if (!lists) return lists.failure();
  // The configuration is kept as raw bytes and is not parsed here. Without the entry parsed.config
  // stays empty, and an import then leaves the existing configuration alone.
  if (auto config = read_known(*zip, kConfigEntry)) {
    if (!*config) return fail("Failed to read " + kConfigEntry + ": " + config->error());
    parsed.config = std::move(*config).value();
  }
  return parsed;
}

}  // namespace

ZipWriter::ZipWriter(time::Timestamp modified) {
  using namespace std::chrono;
  const auto day = floor<days>(modified);
  const year_month_day date{day};
  const hh_mm_ss clock{floor<seconds>(modified - day)};
  // DOS dates count years from 1980 in seven bits; an earlier year would turn negative and spoil
  // the other fields, so it is raised to 1980.
  const int year = std::max(static_cast<int>(date.year()), 1980);
  // Hours, minutes and seconds take 5, 6 and 5 bits, hence the two-second steps. 13:45:30 gives 13
  // << 11 | 45 << 5 | 15 = 0x6daf.
  dos_time_ =
      static_cast<std::uint16_t>((clock.hours().count() << 11) | (clock.minutes().count() << 5) |
                                 (clock.seconds().count() / 2));
  // 15 March 2024 gives 44 << 9 | 3 << 5 | 15 = 0x586f.
  dos_date_ =
      static_cast<std::uint16_t>(((year - 1980) << 9) | (static_cast<unsigned>(date.month()) << 5) |
                                 static_cast<unsigned>(date.day()));
}

Result<void> ZipWriter::add(std::string_view name, std::string_view content) {
  // Compression comes before the first write to out_, so a failure leaves the archive as it was.
  // It also makes the sizes known for the header, which needs no data descriptor after the entry.
  auto compressed = raw_deflate(content);
  if (!compressed) return compressed.failure();
  // The offset must be taken before the header is appended, as it points to the header's start.
  // The CRC covers the uncompressed content. With a 6-byte name and 100 compressed bytes, the
  // first entry takes 30 + 6 + 100 bytes, so the second has offset 136.
  Central central{
      std::string(name),
      static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(content.data()),
                                       static_cast<uInt>(content.size()))),
      static_cast<std::uint32_t>(compressed->size()), static_cast<std::uint32_t>(content.size()),
      static_cast<std::uint32_t>(out_.size())};
  put32(out_, 0x04034b50);
  put16(out_, kVersionNeeded);
  put16(out_, 0);  // flags
  put16(out_, kDeflate);
  put16(out_, dos_time_);
  put16(out_, dos_date_);
  put32(out_, central.crc);
  put32(out_, central.compressed);
  put32(out_, central.size);
  put16(out_, static_cast<std::uint16_t>(name.size()));
  put16(out_, 0);  // extra field length
  out_.append(name);
  out_.append(*compressed);
  entries_.push_back(std::move(central));
  return ok();
}

// Callable only on an rvalue, because it moves the buffer out; the writer is not to be used
// afterwards.
std::string ZipWriter::finish() && {
  const std::uint32_t directory_offset = static_cast<std::uint32_t>(out_.size());
  for (const Central& e : entries_) {
    // The values repeated from the local header must agree with it, since readers find entries
    // through this directory.
    put32(out_, 0x02014b50);
    put16(out_, kVersionMadeBy);
    put16(out_, kVersionNeeded);
    put16(out_, 0);
    put16(out_, kDeflate);
    put16(out_, dos_time_);
    put16(out_, dos_date_);
    put32(out_, e.crc);
    put32(out_, e.compressed);
    put32(out_, e.size);
    put16(out_, static_cast<std::uint16_t>(e.name.size()));
    put16(out_, 0);  // extra
    put16(out_, 0);  // comment
    put16(out_, 0);  // disk
    put16(out_, 0);  // internal attributes
    put32(out_, kUnixFileAttributes);
    put32(out_, e.offset);
    out_.append(e.name);
  }
  // Measured before the end record is appended, which is not part of the directory.
  const std::uint32_t directory_size = static_cast<std::uint32_t>(out_.size()) - directory_offset;
  put32(out_, 0x06054b50);
  // An archive in one piece: both disk numbers are 0, and the entry count appears twice, for this
  // disk and in total. The last field is the length of an empty comment.
  put16(out_, 0);
  put16(out_, 0);
  put16(out_, static_cast<std::uint16_t>(entries_.size()));
  put16(out_, static_cast<std::uint16_t>(entries_.size()));
  put32(out_, directory_size);
  put32(out_, directory_offset);
  put16(out_, 0);
  return std::move(out_);
}

Result<ParsedBackup> parse_backup(const std::string& path) {
  auto opened = fs::open_regular(path);
  if (!opened) return fail(kOpenFailedText + opened.error());
  // The source works on the descriptor that opened still owns; opened lives until the parse has
  // returned.
  return parse_source(*file_source(opened->get()));
}

Result<ParsedBackup> parse_backup_bytes(std::string_view bytes) {
  return parse_source(*memory_source(bytes));
}

}  // namespace gl::backup
