// The backup ZIP writer (our own, on zlib, so that every entry has exactly the properties we
// promise) and the reader (libarchive: stored, Deflate, bzip2 and zstd entries).
#include "commands/backup/backup_archive.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <map>
#include <memory>

#include "core/fs.h"
#include "core/os_error.h"
#include "core/text.h"

namespace gl::backup {

namespace {
constexpr const char* kOpenFailedText = "Failed to open backup file: ";
constexpr const char* kArchiveFailedText = "Failed to read backup archive: ";
constexpr const char* kNoManifestText = "Backup manifest not found";
constexpr const char* kReadManifestText = "Failed to read manifest: ";
constexpr const char* kParseManifestText = "Failed to parse manifest: ";
constexpr const char* kFormatText = "Unsupported backup format";
constexpr const char* kVersionText = "Unsupported backup version";
constexpr const char* kEncryptedText = "entry is encrypted";
constexpr const char* kTooLargeText = "entry is larger than 64 MiB uncompressed";
constexpr std::uint32_t kUnixFileAttributes = 0100644u << 16;
constexpr std::uint16_t kVersionMadeBy = (3 << 8) | 20;  // Unix, ZIP 2.0
constexpr std::uint16_t kVersionNeeded = 20;
constexpr std::uint16_t kDeflate = 8;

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
  if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) !=
      Z_OK) {
    return fail("deflate initialisation failed");
  }
  std::string out(deflateBound(&stream, static_cast<uLong>(input.size())), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
  stream.avail_in = static_cast<uInt>(input.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  const int status = deflate(&stream, Z_FINISH);
  const std::string reason = stream.msg ? stream.msg : "deflate failed";
  deflateEnd(&stream);
  if (status != Z_STREAM_END) return fail(reason);
  out.resize(stream.total_out);
  return out;
}

// ---- reading ------------------------------------------------------------------------------

struct ArchiveCloser {
  void operator()(archive* a) const { archive_read_free(a); }
};

// A known entry: its bytes, or why they could not be had.
using EntryRead = Result<std::string>;

std::string archive_text(archive* a) {
  const char* text = archive_error_string(a);
  return text ? text : "unknown error";
}

EntryRead read_entry(archive* a, archive_entry* entry) {
  if (archive_entry_is_encrypted(entry)) return fail(kEncryptedText);
  std::string bytes;
  char buffer[65536];
  for (;;) {
    const la_ssize_t got = archive_read_data(a, buffer, sizeof buffer);
    if (got == 0) break;
    if (got < 0) return fail(archive_text(a));
    if (bytes.size() + static_cast<std::uint64_t>(got) > kMaxEntryBytes) return fail(kTooLargeText);
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
  return bytes;
}

bool is_known(std::string_view name) {
  bool preset_entry_name = false;
  storage::for_each_kind([&](auto kind) {
    preset_entry_name = preset_entry_name || name == preset_entry<typename decltype(kind)::type>();
  });
  return preset_entry_name || name == kConfigEntry || name == kManifestEntry;
}

template <class T>
Result<std::vector<T>> read_list(const std::map<std::string, EntryRead>& entries) {
  const std::string name = preset_entry<T>();
  auto found = entries.find(name);
  if (found == entries.end()) return std::vector<T>{};
  if (!found->second) return fail("Failed to read " + name + ": " + found->second.error());
  auto list = json::from_text<std::vector<T>>(*found->second);
  if (!list) return fail("Failed to parse " + name + ": " + list.error());
  return std::move(list).value();
}

Result<ParsedBackup> parse_opened(archive* a, int open_status) {
  if (open_status != ARCHIVE_OK) return fail(kArchiveFailedText + archive_text(a));
  std::map<std::string, EntryRead> entries;
  for (;;) {
    archive_entry* entry = nullptr;
    const int status = archive_read_next_header(a, &entry);
    if (status == ARCHIVE_EOF) break;
    if (status != ARCHIVE_OK && status != ARCHIVE_WARN) {
      if (entries.empty()) return fail(kArchiveFailedText + archive_text(a));
      break;  // a damaged tail: what was read so far still counts
    }
    const char* raw_name = archive_entry_pathname(entry);
    const std::string name = raw_name ? raw_name : "";
    // The first entry of a name counts; others are never opened. An entry that is not a
    // regular file (a link named like the configuration, say) counts as absent, as if the
    // archive held nothing of that name: its "contents" are a link's target text.
    if (!is_known(name) || entries.count(name)) continue;
    if (archive_entry_filetype(entry) != AE_IFREG) continue;
    entries.emplace(name, read_entry(a, entry));
  }

  ParsedBackup parsed;
  auto manifest_entry = entries.find(kManifestEntry);
  if (manifest_entry == entries.end()) return fail(kNoManifestText);
  if (!manifest_entry->second) return fail(kReadManifestText + manifest_entry->second.error());
  const std::string& manifest_text = *manifest_entry->second;
  if (!text::is_valid_utf8(manifest_text))
    return fail(kReadManifestText + std::string(text::kNotUtf8Text));
  auto manifest = json::from_text<BackupManifest>(manifest_text);
  if (!manifest) return fail(kParseManifestText + manifest.error());
  if (manifest->format != kFormatMarker) return fail(kFormatText);
  if (manifest->version != kFormatVersion) return fail(kVersionText);
  parsed.manifest = std::move(manifest).value();

  auto lists = storage::try_each_kind([&](auto kind) -> Result<void> {
    using T = typename decltype(kind)::type;
    auto list = read_list<T>(entries);
    if (!list) return list.failure();
    presets_of<T>(parsed) = std::move(list).value();
    return ok();
  });
  if (!lists) return lists.failure();
  if (auto config = entries.find(kConfigEntry); config != entries.end()) {
    if (!config->second) {
      return fail("Failed to read " + std::string(kConfigEntry) + ": " + config->second.error());
    }
    parsed.config = std::move(config->second).value();
  }
  return parsed;
}

std::unique_ptr<archive, ArchiveCloser> new_reader() {
  std::unique_ptr<archive, ArchiveCloser> a(archive_read_new());
  archive_read_support_format_zip_seekable(a.get());
  archive_read_support_filter_none(a.get());
  return a;
}

}  // namespace

ZipWriter::ZipWriter(time::Timestamp modified) {
  using namespace std::chrono;
  const auto day = floor<days>(modified);
  const year_month_day date{day};
  const hh_mm_ss clock{floor<seconds>(modified - day)};
  const int year = std::max(static_cast<int>(date.year()), 1980);
  dos_time_ =
      static_cast<std::uint16_t>((clock.hours().count() << 11) | (clock.minutes().count() << 5) |
                                 (clock.seconds().count() / 2));
  dos_date_ =
      static_cast<std::uint16_t>(((year - 1980) << 9) | (static_cast<unsigned>(date.month()) << 5) |
                                 static_cast<unsigned>(date.day()));
}

Result<void> ZipWriter::add(std::string_view name, std::string_view content) {
  auto compressed = raw_deflate(content);
  if (!compressed) return compressed.failure();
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

std::string ZipWriter::finish() && {
  const std::uint32_t directory_offset = static_cast<std::uint32_t>(out_.size());
  for (const Central& e : entries_) {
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
  const std::uint32_t directory_size = static_cast<std::uint32_t>(out_.size()) - directory_offset;
  put32(out_, 0x06054b50);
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
  const int fd = *opened;
  auto a = new_reader();
  const int status = archive_read_open_fd(a.get(), fd, 65536);
  auto parsed = parse_opened(a.get(), status);
  a.reset();
  ::close(fd);
  return parsed;
}

Result<ParsedBackup> parse_backup_bytes(std::string_view bytes) {
  auto a = new_reader();
  return parse_opened(a.get(), archive_read_open_memory(a.get(), bytes.data(), bytes.size()));
}

}  // namespace gl::backup
