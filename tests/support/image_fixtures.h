// Tiny stand-ins for photo files: a format's first bytes, then filler up to a size, enough
// for the image check (image::judge), which reads the first bytes and the size only.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace gl::testing {

/// The size the checks take as a camera raw's least.
inline constexpr std::size_t kRawBytes = 64 * 1024;

/// `head` followed by '.' up to `size` bytes (`head` alone when it is as long already).
inline std::string image_bytes(std::string_view head, std::size_t size) {
  std::string bytes(head);
  if (bytes.size() < size) bytes.append(size - bytes.size(), '.');
  return bytes;
}

}  // namespace gl::testing
