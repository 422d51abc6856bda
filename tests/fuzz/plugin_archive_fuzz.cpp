// Fuzz target for the plug-in archive: any bytes, in a file, unpacked into a fresh folder
// inside a sandbox folder, with small caps; then the version read from the unpacked Info.lua
// (and from the input read as an Info.lua). Invariants, whether the unpack succeeds or not:
// nothing appears in the sandbox outside the destination, nothing unpacked is a link or other
// than a folder or a regular file, the files and bytes stay within the caps,
// and a version is a non-empty text of one line; after a finished unpack every file has
// mode 0755.
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "commands/plugin_installer/plugin_archive.h"
#include "commands/plugin_installer/plugin_installer.h"
#include "fuzz/fuzz_support.h"
#include "support/temp_home.h"

namespace {

void check_version(std::string_view info) {
  const std::string version = gl::plugin_installer::version_from_info(info);
  GL_FUZZ_CHECK(!version.empty() && version.find('\n') == std::string::npos, version);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static gl::testing::TempHome home;
  const std::string_view bytes = gl::fuzz::text_of(data, size);
  check_version(bytes);

  const std::filesystem::path archive = home.root() / "plugin.zip";
  const std::filesystem::path sandbox = home.root() / "sandbox";
  const std::filesystem::path destination = sandbox / "destination";
  std::filesystem::remove_all(sandbox);
  std::filesystem::create_directories(destination);
  gl::fuzz::write_bytes(archive, bytes);

  const gl::plugin_installer::UnpackLimits limits{.max_entries = 64, .max_total_bytes = 1 << 20};
  auto unpacked = gl::plugin_installer::unpack_plugin_archive(archive, destination, limits);
  GL_FUZZ_CHECK(unpacked.ok() || !unpacked.error().empty(), "an empty error");

  for (const auto& name : gl::fuzz::tree_of(sandbox)) {
    GL_FUZZ_CHECK(name == "destination" || name.starts_with("destination/"), name);
  }
  // Folders made as parents of a file are not entries of their own: only files are counted.
  std::size_t files = 0;
  std::uintmax_t total = 0;
  for (const auto& name : gl::fuzz::tree_of(destination)) {
    struct stat info {};
    const std::filesystem::path path = destination / name;
    GL_FUZZ_CHECK(::lstat(path.c_str(), &info) == 0, name);
    GL_FUZZ_CHECK(S_ISDIR(info.st_mode) || S_ISREG(info.st_mode), name + " is neither");
    if (S_ISREG(info.st_mode)) {
      // A file cut short by a failed unpack is left as made (0600) in the staging folder the
      // installer removes; a finished one has its mode.
      GL_FUZZ_CHECK(!unpacked.ok() || (info.st_mode & 07777) == 0755, name);
      total += static_cast<std::uintmax_t>(info.st_size);
      ++files;
    }
  }
  GL_FUZZ_CHECK(files <= limits.max_entries, std::to_string(files) + " files");
  GL_FUZZ_CHECK(total <= limits.max_total_bytes, std::to_string(total) + " bytes");

  const std::filesystem::path info = destination / gl::plugin_installer::kVersionFile;
  if (std::filesystem::is_regular_file(info)) check_version(gl::fuzz::read_bytes(info));
  return 0;
}
