// Small gzip-compressed tar archives built in the test, with any entry names and types.
#pragma once

#include <archive.h>
#include <archive_entry.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/sha256.h"

namespace gl::testing {

struct TarEntry {
  enum Kind { kFile, kFolder, kSymlink, kHardlink, kFifo };
  std::string name;
  Kind kind = kFile;
  std::string content{};  // file contents, or the link target
  unsigned mode = 0644;
};

/// The tar dialects the fixtures are written in.
enum class TarFormat { kPaxRestricted, kPax, kGnu, kUstar };

/// The bytes of an uncompressed tar holding `entries` in order, in 512-byte blocks (so that
/// a test can cut it at a header).
inline std::string make_tar(const std::vector<TarEntry>& entries,
                            TarFormat format = TarFormat::kPaxRestricted) {
  std::unique_ptr<archive, decltype(&archive_write_free)> writer(archive_write_new(),
                                                                 archive_write_free);
  switch (format) {
    case TarFormat::kPaxRestricted:
      archive_write_set_format_pax_restricted(writer.get());
      break;
    case TarFormat::kPax:
      archive_write_set_format_pax(writer.get());
      break;
    case TarFormat::kGnu:
      archive_write_set_format_gnutar(writer.get());
      break;
    case TarFormat::kUstar:
      archive_write_set_format_ustar(writer.get());
      break;
  }
  archive_write_set_bytes_per_block(writer.get(), 512);
  archive_write_set_bytes_in_last_block(writer.get(), 1);
  std::vector<char> buffer(1 << 20);
  size_t used = 0;
  if (archive_write_open_memory(writer.get(), buffer.data(), buffer.size(), &used) != ARCHIVE_OK) {
    throw std::runtime_error("tar fixture: cannot open");
  }
  for (const auto& item : entries) {
    archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname(entry, item.name.c_str());
    archive_entry_set_perm(entry, item.mode);
    switch (item.kind) {
      case TarEntry::kFile:
        archive_entry_set_filetype(entry, AE_IFREG);
        archive_entry_set_size(entry, static_cast<la_int64_t>(item.content.size()));
        break;
      case TarEntry::kFolder:
        archive_entry_set_filetype(entry, AE_IFDIR);
        break;
      case TarEntry::kSymlink:
        archive_entry_set_filetype(entry, AE_IFLNK);
        archive_entry_set_symlink(entry, item.content.c_str());
        break;
      case TarEntry::kHardlink:
        archive_entry_set_filetype(entry, AE_IFREG);
        archive_entry_set_hardlink(entry, item.content.c_str());
        break;
      case TarEntry::kFifo:
        archive_entry_set_filetype(entry, AE_IFIFO);
        break;
    }
    archive_write_header(writer.get(), entry);
    if (item.kind == TarEntry::kFile && !item.content.empty()) {
      archive_write_data(writer.get(), item.content.data(), item.content.size());
    }
    archive_entry_free(entry);
  }
  archive_write_close(writer.get());
  return std::string(buffer.data(), used);
}

/// `bytes` gzip-compressed, whatever they hold (a tar cut short included).
inline std::string gzip(const std::string& bytes) {
  std::unique_ptr<archive, decltype(&archive_write_free)> writer(archive_write_new(),
                                                                 archive_write_free);
  archive_write_add_filter_gzip(writer.get());
  archive_write_set_format_raw(writer.get());
  std::vector<char> buffer(bytes.size() + (1 << 16));
  size_t used = 0;
  if (archive_write_open_memory(writer.get(), buffer.data(), buffer.size(), &used) != ARCHIVE_OK) {
    throw std::runtime_error("gzip fixture: cannot open");
  }
  archive_entry* entry = archive_entry_new();
  archive_entry_set_pathname(entry, "data");
  archive_entry_set_filetype(entry, AE_IFREG);
  archive_write_header(writer.get(), entry);
  archive_entry_free(entry);
  if (!bytes.empty()) archive_write_data(writer.get(), bytes.data(), bytes.size());
  archive_write_close(writer.get());
  return std::string(buffer.data(), used);
}

/// The bytes of a .tar.gz holding `entries` in order.
inline std::string make_tar_gz(const std::vector<TarEntry>& entries,
                               TarFormat format = TarFormat::kPaxRestricted) {
  return gzip(make_tar(entries, format));
}

/// A GNU tar of `entries` followed by an entry whose long name (`long_name`, 101 to 511
/// bytes) is cut short: the archive stops half-way through the long-name record's name.
inline std::string tar_cut_after_long_name(std::vector<TarEntry> entries,
                                           const std::string& long_name) {
  entries.push_back({long_name, TarEntry::kFile, "x"});
  const std::string whole = make_tar(entries, TarFormat::kGnu);
  const auto record = whole.find("././@LongLink");
  if (record == std::string::npos) throw std::runtime_error("tar fixture: no long-name record");
  // The record's header and half of the one block its name fills.
  return whole.substr(0, record + 512 + 256);
}

/// SHA-256 of `bytes` as 64 lower-case hex digits.
inline std::string sha256_hex(const std::string& bytes) { return sha256::hex_of(bytes); }

}  // namespace gl::testing
