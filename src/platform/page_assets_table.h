// The compressed table of the page's files, generated at build time from the built page.
#pragma once

#include <cstddef>

namespace gl::page::detail {

struct PackedFile {
  const char* path;           // "index.html", "assets/index-XXXXXXXX.js", ...
  const unsigned char* data;  // brotli stream
  std::size_t size;
  std::size_t original_size;
};

extern const PackedFile kPackedFiles[];
extern const std::size_t kPackedFileCount;

}  // namespace gl::page::detail
