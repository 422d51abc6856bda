// What the fuzz targets share: a failed invariant that stops the run with a readable line, the
// input split into parts, the position every reader's syntax error ends with, file and folder
// helpers, and a wait on a socket that a signal does not cut short.
#pragma once

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace gl::fuzz {

/// Prints the broken invariant and aborts, which libFuzzer reports as a crash with the input.
[[noreturn]] inline void invariant_failed(const char* what, std::string_view detail) {
  std::fprintf(stderr, "fuzz invariant failed: %s\n  %.*s\n", what, static_cast<int>(detail.size()),
               detail.data());
  std::abort();
}

#define GL_FUZZ_CHECK(condition, detail) \
  ((condition) ? void() : ::gl::fuzz::invariant_failed(#condition, (detail)))

inline std::string_view text_of(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

/// The parts of `text` between the separator lines "\n--\n" (a text without one is one part).
inline std::vector<std::string_view> split_parts(std::string_view text) {
  constexpr std::string_view kSeparator = "\n--\n";
  std::vector<std::string_view> parts;
  for (;;) {
    const auto at = text.find(kSeparator);
    if (at == std::string_view::npos) break;
    parts.push_back(text.substr(0, at));
    text.remove_prefix(at + kSeparator.size());
  }
  parts.push_back(text);
  return parts;
}

/// Whether `error` ends with " at line L column C" naming a place inside `text` (a line that
/// exists, a column no further than one past the text's length).
inline bool ends_with_position(std::string_view error, std::string_view text) {
  const auto at = error.rfind(" at line ");
  if (at == std::string_view::npos) return false;
  unsigned long long line = 0, column = 0;
  char rest = 0;
  const std::string tail(error.substr(at));
  if (std::sscanf(tail.c_str(), " at line %llu column %llu%c", &line, &column, &rest) != 2) {
    return false;
  }
  std::size_t lines = 1;
  for (char c : text) lines += c == '\n';
  return line >= 1 && line <= lines && column <= text.size() + 1;
}

/// Whether `fd` becomes readable (or reaches its end) within `timeout`. A signal does not end
/// the wait: libFuzzer's per-input timer is a SIGALRM every few seconds, and a wait it cut
/// short read as a server that never answered.
inline bool wait_readable(int fd, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd waiting{fd, POLLIN, 0};
    const int ready = ::poll(&waiting, 1, static_cast<int>(std::max<long long>(left.count(), 0)));
    if (ready > 0) return true;
    if (ready == 0 || errno != EINTR) return false;
  }
}

inline void write_bytes(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string read_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

/// Every entry below `folder`, as paths relative to it, sorted. A link is listed by its own
/// name and not followed: the name is taken apart from the path as it was walked, since
/// std::filesystem::relative resolves links (a link to a file would be listed as that file).
inline std::vector<std::string> tree_of(const std::filesystem::path& folder) {
  std::vector<std::string> out;
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    out.push_back(it->path().lexically_relative(folder).string());
  }
  std::sort(out.begin(), out.end());
  return out;
}

/// Empties `folder`, keeping the folder itself.
inline void empty_folder(const std::filesystem::path& folder) {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    std::filesystem::remove_all(entry.path(), ec);
  }
}

}  // namespace gl::fuzz
