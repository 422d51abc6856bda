// Unpacking the release archive (gzip-compressed tar) into the install folder, refusing every
// entry that could land outside it or make something other than a plain file or folder.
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
/// allowed size", the archive reader's text, or the OS text of a failed write.
Result<void> unpack_tar_gz(const std::filesystem::path& archive,
                           const std::filesystem::path& destination,
                           std::set<std::string>* top_level, const TarLimits& limits = {});

}  // namespace gl::exiftool
