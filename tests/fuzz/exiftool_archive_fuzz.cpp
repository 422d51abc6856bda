// Fuzz target for the ExifTool release archive: any bytes, in a file, unpacked by unpack_release
// into an install folder that already holds an installed script and library, inside a sandbox
// folder, with small caps. Invariants, whether the archive is taken or refused: nothing
// appears or changes in the sandbox outside the install folder, nothing in the install folder
// is a link or other than a folder or a regular file (lstat, never followed), no staging
// folder is left, the installed script and library keep their bytes and modes, and an error
// is a text; a refused archive leaves the install folder exactly as it was, and a taken one
// brings in only names the answer lists.
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "commands/exiftool/tar_unpack.h"
#include "core/files/temporary_names.h"
#include "fuzz/fuzz_support.h"
#include "support/temp_home.h"

namespace {

namespace stdfs = std::filesystem;

constexpr std::string_view kScript = "#!/bin/sh\n# installed earlier\nexit 1\n";
constexpr std::string_view kModule = "package Image::ExifTool; 1;\n";
constexpr std::string_view kOutside = "the user's own\n";

// Every entry below `folder` (links not followed), relative to it by name alone: a link is
// named where it is, never where it points.
std::vector<std::string> names_below(const stdfs::path& folder) {
  std::vector<std::string> names;
  std::error_code error;
  for (auto it = stdfs::recursive_directory_iterator(folder, error);
       !error && it != stdfs::recursive_directory_iterator(); it.increment(error)) {
    names.push_back(it->path().lexically_relative(folder).string());
  }
  return names;
}

// Every entry below `folder`, links not followed: "d" for a folder, "l" for a link, "?" for
// anything else, else the file's mode and bytes.
std::map<std::string, std::string> state_of(const stdfs::path& folder) {
  std::map<std::string, std::string> state;
  for (const auto& name : names_below(folder)) {
    struct stat info {};
    const stdfs::path path = folder / name;
    GL_FUZZ_CHECK(::lstat(path.c_str(), &info) == 0, name);
    if (S_ISDIR(info.st_mode)) {
      state[name] = "d";
    } else if (S_ISLNK(info.st_mode)) {
      state[name] = "l";
    } else if (!S_ISREG(info.st_mode)) {
      state[name] = "?";
    } else {
      state[name] = std::to_string(info.st_mode & 07777) + " " + gl::fuzz::read_bytes(path);
    }
  }
  return state;
}

bool is_installed_copy(const std::string& name) {
  return name == "exiftool" || name == "lib" || name.starts_with("lib/");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static gl::testing::TempHome home;
  const stdfs::path archive = home.root() / "exiftool.tar.gz";
  const stdfs::path sandbox = home.root() / "sandbox";
  const stdfs::path install = sandbox / "install";
  std::error_code ignored;
  stdfs::remove_all(sandbox, ignored);
  stdfs::create_directories(install / "lib" / "Image");
  gl::fuzz::write_bytes(install / "exiftool", kScript);
  stdfs::permissions(install / "exiftool", stdfs::perms(0755));
  gl::fuzz::write_bytes(install / "lib" / "Image" / "ExifTool.pm", kModule);
  gl::fuzz::write_bytes(sandbox / "outside.txt", kOutside);
  gl::fuzz::write_bytes(archive, gl::fuzz::text_of(data, size));
  const auto before = state_of(install);

  const gl::exiftool::TarLimits limits{.max_entries = 64, .max_total_bytes = 1 << 20};
  auto moved = gl::exiftool::unpack_release(archive, install, {"exiftool", "lib"}, limits);
  GL_FUZZ_CHECK(moved.ok() || !moved.error().empty(), "an empty error");

  for (const auto& name : names_below(sandbox)) {
    GL_FUZZ_CHECK(name == "outside.txt" || name == "install" || name.starts_with("install/"), name);
  }
  GL_FUZZ_CHECK(gl::fuzz::read_bytes(sandbox / "outside.txt") == kOutside, "outside.txt changed");

  const auto after = state_of(install);
  for (const auto& [name, state] : after) {
    GL_FUZZ_CHECK(state != "l" && state != "?", name + " is neither a folder nor a file");
    // A staging folder is one at the top of the install folder by the unpack's own name; the
    // archive's names may hold those letters anywhere.
    const std::string top = stdfs::path(name).begin()->string();
    GL_FUZZ_CHECK(!gl::fs::is_mkdtemp_name(top, ".grainledger-unpack-"), name + " was left");
  }
  // The installed copy, entry by entry, as it was: nothing of it replaced, added or removed.
  std::map<std::string, std::string> copy_before, copy_after;
  for (const auto& [name, state] : before) {
    if (is_installed_copy(name)) copy_before[name] = state;
  }
  for (const auto& [name, state] : after) {
    if (is_installed_copy(name)) copy_after[name] = state;
  }
  GL_FUZZ_CHECK(copy_after == copy_before, "the installed script or library changed");

  if (!moved) {
    GL_FUZZ_CHECK(after == before,
                  "a refused archive changed the install folder: " + moved.error());
    return 0;
  }
  for (const auto& [name, state] : after) {
    if (before.count(name)) continue;
    const std::string top = name.substr(0, name.find('/'));
    GL_FUZZ_CHECK(moved->count(top) == 1, name + " came in unlisted");
  }
  return 0;
}
