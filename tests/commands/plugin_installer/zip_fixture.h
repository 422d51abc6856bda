// Builds small ZIP archives for the tests: stored, Deflate, bzip2 and zstd entries, folders,
// symbolic links and crafted names.
#pragma once

#include <sys/stat.h>
#include <zlib.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/process/process.h"

namespace gl::testing {

// Assembles a ZIP archive in memory, taking names and modes as given and without checking them.
// build_zip packs the data of an entry by its method, through zlib or an outside program, and
// writes its local record while collecting the matching central record in a second string. That
// string and the end record follow the last entry. The enum values go into the method fields as
// they are, so they must stay the numbers the format defines.
enum class ZipMethod : std::uint16_t { kStored = 0, kDeflate = 8, kBzip2 = 12, kZstd = 93 };

struct ZipEntry {
  std::string name;
  std::string data;
  ZipMethod method = ZipMethod::kStored;
  std::uint32_t unix_mode = S_IFREG | 0644;  // S_IFLNK for a link (data: its target)
};

// Feeds the data to the tool's standard input and takes the packed bytes from its standard output.
// A tool that cannot be run or that ends in failure throws, so no archive is built from partial
// output.
inline std::string compress_with(const char* tool, const std::string& data) {
  process::Command command;
  command.program = tool;
  command.args = {"-c"};
  command.stdin_data = data;
  auto output = process::run(command);
  if (!output || !output->success()) throw std::runtime_error(std::string(tool) + " failed");
  return output->stdout_text;
}

inline std::string raw_deflate(const std::string& data) {
  z_stream stream{};
  // Negative window bits make zlib write a bare Deflate stream, without its own header and
  // checksum, which is the form a ZIP entry holds.
  deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
  // Room for the worst case, so that the single deflate call below can finish the stream; the
  // string is then cut to the bytes written.
  std::string out(deflateBound(&stream, data.size()) + 16, '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

/// The bytes of a ZIP archive holding `entries` in this order.
inline std::string build_zip(const std::vector<ZipEntry>& entries) {
  std::string out, central;
  auto u16 = [](std::string& s, std::uint32_t v) {
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>((v >> 8) & 0xFF);
  };
  auto u32 = [&](std::string& s, std::uint32_t v) {
    u16(s, v & 0xFFFF);
    u16(s, v >> 16);
  };
  for (const auto& entry : entries) {
    std::string packed;
    switch (entry.method) {
      case ZipMethod::kStored:
        packed = entry.data;
        break;
      case ZipMethod::kDeflate:
        packed = raw_deflate(entry.data);
        break;
      case ZipMethod::kBzip2:
        packed = compress_with("bzip2", entry.data);
        break;
      case ZipMethod::kZstd:
        packed = compress_with("zstd", entry.data);
        break;
    }
    // The checksum is of the unpacked data, whatever the method, because a reader checks it after
    // unpacking.
    auto crc = static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(entry.data.data()), entry.data.size()));
    std::uint16_t needed = entry.method == ZipMethod::kZstd    ? 63
                           : entry.method == ZipMethod::kBzip2 ? 46
                                                               : 20;
    // Taken before the local record is written, as the central record must point at its first
    // byte: 0 for the first entry.
    auto offset = static_cast<std::uint32_t>(out.size());
    u32(out, 0x04034b50);
    u16(out, needed);
    u16(out, 0);  // flags
    u16(out, static_cast<std::uint16_t>(entry.method));
    u16(out, 0);     // time
    u16(out, 0x21);  // date: 1980-01-01
    u32(out, crc);
    u32(out, static_cast<std::uint32_t>(packed.size()));
    u32(out, static_cast<std::uint32_t>(entry.data.size()));
    u16(out, static_cast<std::uint32_t>(entry.name.size()));
    u16(out, 0);
    out += entry.name;
    out += packed;

    u32(central, 0x02014b50);
    u16(central, (3 << 8) | 63);  // made by Unix
    u16(central, needed);
    u16(central, 0);
    u16(central, static_cast<std::uint16_t>(entry.method));
    u16(central, 0);
    u16(central, 0x21);
    u32(central, crc);
    u32(central, static_cast<std::uint32_t>(packed.size()));
    u32(central, static_cast<std::uint32_t>(entry.data.size()));
    u16(central, static_cast<std::uint32_t>(entry.name.size()));
    u16(central, 0);  // extra
    u16(central, 0);  // comment
    u16(central, 0);  // disk
    u16(central, 0);  // internal attributes
    // The mode sits in the upper half of the external attributes: octal 0100644 becomes
    // 0x81A40000. This is where a reader finds that an entry is a link.
    u32(central, entry.unix_mode << 16);
    u32(central, offset);
    central += entry.name;
  }
  auto central_offset = static_cast<std::uint32_t>(out.size());
  out += central;
  u32(out, 0x06054b50);
  u16(out, 0);
  u16(out, 0);
  u16(out, static_cast<std::uint32_t>(entries.size()));
  u16(out, static_cast<std::uint32_t>(entries.size()));
  u32(out, static_cast<std::uint32_t>(central.size()));
  u32(out, central_offset);
  u16(out, 0);
  return out;
}

}  // namespace gl::testing
