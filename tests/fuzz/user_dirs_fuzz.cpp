// Fuzz target for the desktop's user-dirs.dirs: the input as that file in the temporary
// home's configuration folder → downloads_dir. Invariants, against a plain reading of the
// same lines (the last XDG_DOWNLOAD_DIR="…" line whose value is "$HOME", "$HOME/…" or an
// absolute path, and holds no NUL, wins; backslash escapes read as the shell reads them in
// double quotes; else ~/Downloads): the folder is that one, an absolute path, and holds no
// NUL (a path cut short there would name another folder).
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "platform/folders.h"
#include "support/temp_home.h"

namespace {

namespace stdfs = std::filesystem;

std::optional<stdfs::path> value_of(std::string_view raw, const stdfs::path& home) {
  if (raw.size() < 2 || raw.front() != '"') return std::nullopt;
  const std::size_t close = raw.rfind('"');
  if (close == 0) return std::nullopt;
  std::string value;
  for (std::size_t i = 1; i < close; ++i) {
    if (raw[i] == '\\' && i + 1 < close) ++i;
    value += raw[i];
  }
  if (value.find('\0') != std::string::npos) return std::nullopt;
  if (value == "$HOME") return home;
  if (value.starts_with("$HOME/")) return home / value.substr(6);
  if (value.starts_with('/')) return stdfs::path(value);
  return std::nullopt;
}

stdfs::path plain_reading(std::string_view text, const stdfs::path& home) {
  std::optional<stdfs::path> found;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    if (!line.starts_with("XDG_DOWNLOAD_DIR=")) continue;
    line.remove_prefix(17);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r'))
      line.remove_suffix(1);
    if (auto value = value_of(line, home)) found = value;
  }
  return found.value_or(home / "Downloads");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static gl::testing::TempHome home;
  const std::string_view text = gl::fuzz::text_of(data, size);
  stdfs::create_directories(home.config());
  gl::fuzz::write_bytes(home.config() / "user-dirs.dirs", text);

  const auto folder = gl::platform::downloads_dir();
  GL_FUZZ_CHECK(folder.has_value(), "no Downloads folder");
  const std::string name = folder->string();
  GL_FUZZ_CHECK(folder->is_absolute(), name);
  GL_FUZZ_CHECK(name.find('\0') == std::string::npos, "a NUL in " + name);
  const stdfs::path expected = plain_reading(text, home.home());
  GL_FUZZ_CHECK(*folder == expected, name + " != " + expected.string());
  return 0;
}
