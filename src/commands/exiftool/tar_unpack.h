// Unpacking the release archive (gzip-compressed tar) into the install folder, refusing every
// entry that could land outside it or make something other than a plain file or folder.
#pragma once

#include <filesystem>
#include <set>
#include <string>

#include "core/result.h"

namespace gl::exiftool {

/// Unpacks `archive` into the existing folder `destination`; files of the same name are
/// overwritten. Refused (the unpacking stops there, what came before stays): absolute names,
/// ".." components, symbolic and hard links, devices, FIFOs and sockets, and any entry whose
/// way passes through, or ends at, an existing link. The first component of every entry's
/// name goes into `top_level`. Errors: "Unsafe entry in the ExifTool archive: {name}", the
/// archive reader's text, or the OS text of a failed write.
Result<void> unpack_tar_gz(const std::filesystem::path& archive,
                           const std::filesystem::path& destination,
                           std::set<std::string>* top_level);

}  // namespace gl::exiftool
