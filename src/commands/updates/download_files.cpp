// Safe download names, the choice of the name a download is saved under, SHA-256 of files and
// the Downloads folder check.
#include "commands/updates/download_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <vector>

#include "core/files/file_names.h"
#include "core/files/fs.h"
#include "core/os_error.h"
#include "core/sha256.h"
#include "core/text/text.h"
#include "platform/folders.h"

namespace gl::updates {

namespace {
constexpr const char* kFallbackName = "GrainLedger-update";
constexpr const char* kNotFoundText = "File not found: ";
constexpr const char* kOutsideText = "Refusing to open a file outside the Downloads folder";
constexpr std::size_t kHashBlock = 65536;
constexpr unsigned kMaxNumberedName = 99;
constexpr const char* kNoFreeNameText = "Cannot save the download: ";
constexpr const char* kNoFreeNameEnd = " is taken, and so are the numbered names beside it up to (";
// Longer than this after the last ".", a name has no extension to keep when it is shortened.
constexpr std::size_t kMaxExtensionBytes = 32;

// `name` with `mark` (" (N)", or nothing) put before its extension (from its last "." on,
// unless that is its first byte), which stays last so that the system still knows the file for
// an installer. Where the whole would be longer than a file name may be, the stem is
// shortened at a character boundary; an "extension" too long to be one is shortened with it.
std::string fitted(std::string_view name, std::string_view mark) {
  const auto dot = name.rfind('.');
  std::size_t stem_end = dot == std::string_view::npos || dot == 0 ? name.size() : dot;
  const std::size_t limit = file_names::kMaxNameBytes;
  if (name.size() + mark.size() > limit && name.size() - stem_end > kMaxExtensionBytes) {
    stem_end = name.size();
  }
  std::string_view stem = name.substr(0, stem_end);
  const std::string_view extension = name.substr(stem_end);
  const std::size_t room = limit - mark.size() - extension.size();
  if (stem.size() > room) stem = stem.substr(0, text::utf8_cut_before(stem, room));
  return std::string(stem) + std::string(mark) + std::string(extension);
}

// "NAME" for 0, "STEM (number)EXT" after it.
std::string numbered(const std::string& name, unsigned number) {
  if (number == 0) return name;
  return fitted(name, " (" + std::to_string(number) + ")");
}

// SHA-256 of the file open at `fd`, read to its end in blocks.
Result<std::string> sha256_of_open_file(int fd) {
  sha256::Digest digest;
  std::vector<char> block(kHashBlock);
  for (;;) {
    ssize_t got = ::read(fd, block.data(), block.size());
    if (got < 0) {
      if (errno == EINTR) continue;
      return fail(os_error_text(errno));
    }
    if (got == 0) break;
    digest.update(std::string_view(block.data(), static_cast<std::size_t>(got)));
  }
  return digest.finish_hex();
}

// The digest of what `path` leads to, when it can be had; with `size` known, only a regular
// file of that size is read, and one of another size is not even opened (a large file of the
// user's is not read whole, a FIFO never waited on).
std::optional<std::string> held_digest(const std::filesystem::path& path,
                                       std::optional<std::uint64_t> size) {
  struct stat info;
  if (size && (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) ||
               static_cast<std::uint64_t>(info.st_size) != *size)) {
    return std::nullopt;
  }
  auto opened = fs::open_regular(path);
  if (!opened) return std::nullopt;
  // The file opened may not be the one just looked at.
  if (size &&
      (::fstat(opened->get(), &info) != 0 || static_cast<std::uint64_t>(info.st_size) != *size)) {
    return std::nullopt;
  }
  auto digest = sha256_of_open_file(opened->get());
  if (!digest) return std::nullopt;
  return *digest;
}

// True when `inner` is `outer` or lies beneath it, compared component by component.
bool is_within(const std::filesystem::path& inner, const std::filesystem::path& outer) {
  auto i = inner.begin();
  for (auto o = outer.begin(); o != outer.end(); ++o, ++i) {
    if (o->empty() && std::next(o) == outer.end()) break;  // a trailing separator
    if (i == inner.end() || *i != *o) return false;
  }
  return true;
}
}  // namespace

std::filesystem::path downloads_folder() {
  if (auto downloads = platform::downloads_dir()) return *downloads;
  if (auto home = platform::home_dir()) return *home;
  return ".";
}

std::string safe_filename(std::string_view name) {
  std::string mapped;
  for (std::size_t at = 0; at < name.size();) {
    // An ill-formed byte is one character, replaced like any other that is not kept.
    const text::Decoded d = text::decode_utf8(name, at);
    const bool keep = d.valid && (text::is_alphanumeric(d.code) || d.code == ' ' || d.code == '-' ||
                                  d.code == '.' || d.code == '_');
    if (keep) {
      mapped.append(name.substr(at, d.length));
    } else {
      mapped += '_';
    }
    at += d.length;
  }
  // Only ASCII white space can remain after the mapping (other spaces are not kept).
  std::string_view kept = text::trim_bytes(mapped);
  while (!kept.empty() && kept.front() == '.') kept.remove_prefix(1);
  if (kept.empty()) return kFallbackName;
  return fitted(kept, "");
}

Result<DownloadTarget> download_target(const std::filesystem::path& folder, const std::string& name,
                                       const std::string& digest,
                                       std::optional<std::uint64_t> size) {
  for (unsigned number = 0; number <= kMaxNumberedName; ++number) {
    const std::filesystem::path candidate = folder / numbered(name, number);
    std::error_code error;
    const auto type = std::filesystem::symlink_status(candidate, error).type();
    if (type == std::filesystem::file_type::not_found) return DownloadTarget{candidate, false};
    if (error) continue;  // cannot be looked at: not a name to take
    auto held = held_digest(candidate, size);
    if (held && *held == digest) return DownloadTarget{candidate, true};
  }
  return fail(kNoFreeNameText + text::to_utf8_lossy((folder / name).native()) + kNoFreeNameEnd +
              std::to_string(kMaxNumberedName) + ")");
}

Result<std::string> sha256_of_file(const std::filesystem::path& path) {
  auto opened = fs::open_regular(path);
  if (!opened) return opened.failure();
  return sha256_of_open_file(opened->get());
}

Result<std::filesystem::path> ensure_in_downloads(const std::string& path) {
  std::error_code error;
  auto canonical = std::filesystem::canonical(path, error);
  if (error || path.empty()) return fail(kNotFoundText + path);
  auto folder = downloads_folder();
  auto canonical_folder = std::filesystem::canonical(folder, error);
  if (error) canonical_folder = folder;
  if (!is_within(canonical, canonical_folder)) return fail(kOutsideText);
  return canonical;
}

}  // namespace gl::updates
