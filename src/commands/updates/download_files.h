// The files of an update download: the safe name, the digest and the Downloads folder check.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "core/result.h"

namespace gl::updates {

/// The platform's download folder, else the home folder, else ".".
std::filesystem::path downloads_folder();

/// Keeps Unicode letters and digits, " ", "-", "." and "_", turns anything else into "_",
/// trims white space and then leading dots; "GrainLedger-update" when nothing is left.
std::string safe_filename(std::string_view name);

/// A running SHA-256 digest.
class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;
  void update(std::string_view bytes);
  /// The digest as 64 lower-case hexadecimal digits; call once.
  std::string hex_digest();

 private:
  void* context_;
};

/// SHA-256 of the file's content as 64 lower-case hexadecimal digits. Error: the OS text.
Result<std::string> sha256_of_file(const std::filesystem::path& path);

/// The canonical path of `path` when it lies inside the Downloads folder (compared component
/// by component). Errors: "File not found: {path}" or "Refusing to open a file outside the
/// Downloads folder".
Result<std::filesystem::path> ensure_in_downloads(const std::string& path);

}  // namespace gl::updates
