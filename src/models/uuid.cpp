// Version-4 UUIDs from the kernel's random numbers: one getrandom call per id (libuuid's
// generator adds five more system calls to each, which a restore of a thousand presets felt).
#include "models/uuid.h"

#include <cstdint>

#include "core/random.h"

namespace gl::models {

std::string random_uuid_v4() {
  std::uint8_t bytes[16];
  random::fill(bytes);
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
