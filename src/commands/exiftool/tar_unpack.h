// Unpacking the release archive (gzip-compressed tar) into a staging folder, refusing every
// entry that could land outside it or make something other than a plain file or folder, and
// moving what it holds into the install folder only once the whole archive was taken.
#pragma once

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>

#include "core/result.h"

namespace gl::exiftool {

/// What one release archive may unpack to: far above a real release (about 1,000 files and
/// 30 MB), so that only an archive built to fill the disk meets it.
struct TarLimits {
  std::size_t max_entries = 20000;
  std::uint64_t max_total_bytes = 512ull * 1024 * 1024;
};

/// Unpacks `archive` into the existing folder `destination`; files of the same name are
/// overwritten. Refused (the unpacking stops there, what came before stays): absolute names,
/// ".." components, symbolic and hard links, devices, FIFOs and sockets, and any entry whose
/// way passes through, or ends at, an existing link. The first component of every entry's
/// name goes into `top_level`. Errors: "Unsafe entry in the ExifTool archive: {name}", "The
/// ExifTool archive holds too many entries", "The ExifTool archive unpacks to more than the
/// allowed size", the archive reader's text ("The ExifTool archive is damaged or cut short"
/// where it gives none), or the OS text of a failed write.
Result<void> unpack_tar_gz(const std::filesystem::path& archive,
                           const std::filesystem::path& destination,
                           std::set<std::string>* top_level, const TarLimits& limits = {});

/// Unpacks `archive` (unpack_tar_gz) into a fresh staging folder inside `install_dir` and,
/// only once the whole archive was taken, moves its top-level entries into `install_dir`:
/// a folder of the same name is replaced whole, in one step (swap_folders), while the names in
/// `kept` (the installed script and library) and those of the program's own temporary files are
/// never replaced; the archive's entries of those names go with the staging folder. A refused
/// archive leaves `install_dir` as it was. The staging folder is removed however the call ends, and
/// one left by a killed install is removed by the next call: call it holding the install lock.
/// Answers the top-level names moved in. Errors: those of unpack_tar_gz, "Unsafe entry in the
/// ExifTool archive: {name}" for a link in the install folder at an entry's name (which stays),
/// or the OS text of a failed step.
Result<std::set<std::string>> unpack_release(const std::filesystem::path& archive,
                                             const std::filesystem::path& install_dir,
                                             const std::set<std::string>& kept,
                                             const TarLimits& limits = {});

/// Gives the folders `a` and `b` (on one file system) each other's names in one step
/// (renameat2's RENAME_EXCHANGE), so that a kill leaves each name holding one of the two whole.
/// On a file system without it, in three renames through `aside` (a free name, or an empty
/// folder, on the same file system): `b` to `aside`, `a` to `b`, `aside` to `a`. Between the
/// first two `b` is missing and its folder is at `aside`, a name the caller chooses so that
/// what it does after a kill there can put that folder back. Error: the OS text; when the
/// second rename fails, `b` is put back first.
Result<void> swap_folders(const std::filesystem::path& a, const std::filesystem::path& b,
                          const std::filesystem::path& aside);

}  // namespace gl::exiftool
