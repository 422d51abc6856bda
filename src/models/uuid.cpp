// Version-4 UUIDs from the kernel's random numbers: one getrandom call per id (libuuid's
// generator adds five more system calls to each, which a restore of a thousand presets felt).
#include "models/uuid.h"

#include <sys/random.h>

#include <cerrno>
#include <cstdint>
#include <random>

namespace gl::models {
namespace {

// 16 random bytes. getrandom blocks only before the kernel's pool is first seeded, and is
// not cut short for requests this small; std::random_device stands in should it fail.
void random_bytes(std::uint8_t (&bytes)[16]) {
  std::size_t done = 0;
  while (done < sizeof bytes) {
    const ssize_t got = ::getrandom(bytes + done, sizeof bytes - done, 0);
    if (got > 0) {
      done += static_cast<std::size_t>(got);
      continue;
    }
    if (got < 0 && errno == EINTR) continue;
    std::random_device device;
    for (; done < sizeof bytes; ++done) bytes[done] = static_cast<std::uint8_t>(device());
  }
}

}  // namespace

std::string random_uuid_v4() {
  std::uint8_t bytes[16];
  random_bytes(bytes);
  bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0f) | 0x40);  // version 4
  bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3f) | 0x80);  // RFC 4122 variant
  constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  text.reserve(36);
  for (int i = 0; i < 16; ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) text.push_back('-');
    text.push_back(kHex[bytes[i] >> 4]);
    text.push_back(kHex[bytes[i] & 0x0f]);
  }
  return text;
}

}  // namespace gl::models
