// The files of an update download: the safe name, where it is saved, the digest and the
// Downloads folder check.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"

namespace gl::updates {

/// The platform's download folder, else the home folder, else ".".
std::filesystem::path downloads_folder();

/// Keeps Unicode letters and digits, " ", "-", "." and "_", turns anything else into "_",
/// trims white space and then leading dots; "GrainLedger-update" when nothing is left. A name
/// longer than a file name may be (255 bytes) is shortened at a character boundary before its
/// extension (from the last "." on, when that is at most 32 bytes), which stays.
std::string safe_filename(std::string_view name);

/// Where a download is saved: a file that already holds it, or a name where nothing is.
struct DownloadTarget {
  std::filesystem::path path;
  bool verified = false;  // `path` holds the release already: reuse it
};

/// The place for the release `name` with the SHA-256 `digest` (and `size` in bytes, when
/// known) in `folder`, trying "NAME", then "STEM (1)EXT" … "STEM (99)EXT" (EXT as
/// safe_filename keeps it, the stem shortened at a character boundary where the number would
/// not fit in a file name otherwise) up to the first name where nothing is: a file met on the
/// way whose digest is `digest` is reused, anything else is another file (the user's, a
/// folder, a link) and is never opened for writing, replaced or removed. With `size` known, a
/// file of another size is not even opened to be hashed. Error, when all of those names are
/// taken: "Cannot save the download: {folder/NAME} is taken, and so are the numbered names
/// beside it up to (99)".
Result<DownloadTarget> download_target(const std::filesystem::path& folder, const std::string& name,
                                       const std::string& digest,
                                       std::optional<std::uint64_t> size);

/// SHA-256 of the file's content as 64 lower-case hexadecimal digits. Error: the OS text.
Result<std::string> sha256_of_file(const std::filesystem::path& path);

/// The canonical path of `path` when it lies inside the Downloads folder (compared component
/// by component). Errors: "File not found: {path}" or "Refusing to open a file outside the
/// Downloads folder".
Result<std::filesystem::path> ensure_in_downloads(const std::string& path);

}  // namespace gl::updates
