// A photo rewritten through a new file beside it, which replaces the photo only when whole.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "commands/exiftool/exiftool.h"
#include "core/copy_in_recovery.h"
#include "core/extended_attributes.h"
#include "core/os_error.h"
#include "platform/pending_journal_dir.h"

namespace gl::exiftool {
namespace {

constexpr std::string_view kInPlace = "-overwrite_original";
constexpr std::string_view kOutput = "-o";
constexpr std::string_view kReplaceFailed = "Failed to replace ";
constexpr std::string_view kNotInPlace =
    "Cannot write the photo through a new file: the arguments do not begin with "
    "\"-overwrite_original\" and end with the photo";
constexpr std::size_t kCompareChunk = 1 << 16;

// Reads `size` bytes at `at` of `fd`, or fails.
bool read_exactly(int fd, char* buffer, std::size_t size, off_t at) {
  while (size > 0) {
    const ssize_t got = ::pread(fd, buffer, size, at);
    if (got <= 0) return false;
    buffer += got;
    size -= static_cast<std::size_t>(got);
    at += got;
  }
  return true;
}

}  // namespace

PhotoRewrite::PhotoRewrite(const std::filesystem::path& photo) : PhotoRewrite(photo, photo) {}

PhotoRewrite::PhotoRewrite(const std::filesystem::path& photo, const std::filesystem::path& source)
    : photo_(photo), source_(source), temporary_(photo, platform::pending_journal_dir()) {
  temporary_.journal_name_for_child();
}

Result<std::vector<std::string>> PhotoRewrite::args(std::vector<std::string> in_place) const {
  // Anything else would have ExifTool write the photo itself, or another file, and not the
  // new file that replaces it only when whole.
  if (in_place.size() < 2 || in_place.front() != kInPlace || in_place.back() != photo_.string()) {
    return fail(std::string(kNotInPlace));
  }
  in_place.front() = kOutput;
  in_place.insert(in_place.begin() + 1, temporary_.path().string());
  // ExifTool reads the last argument: the photo itself, or the file its new form is made from.
  in_place.back() = source_.string();
  return in_place;
}

Result<bool> PhotoRewrite::leaves_photo_as_it_was() {
  if (auto opened = temporary_.open_child_file(); !opened) return replace_failed(opened.error());
  const fs::UniqueFd photo(::open(source_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  struct stat old_info, new_info;
  if (!photo || ::fstat(photo.get(), &old_info) != 0 || !S_ISREG(old_info.st_mode)) return false;
  if (::fstat(temporary_.fd(), &new_info) != 0) return replace_failed(last_os_error_text());
  if (old_info.st_size != new_info.st_size) return false;
  std::string old_bytes(kCompareChunk, '\0'), new_bytes(kCompareChunk, '\0');
  for (off_t at = 0; at < old_info.st_size;) {
    const auto size =
        static_cast<std::size_t>(std::min<off_t>(old_info.st_size - at, kCompareChunk));
    if (!read_exactly(photo.get(), old_bytes.data(), size, at)) return false;
    if (!read_exactly(temporary_.fd(), new_bytes.data(), size, at)) {
      return replace_failed(last_os_error_text());
    }
    if (std::memcmp(old_bytes.data(), new_bytes.data(), size) != 0) return false;
    at += static_cast<off_t>(size);
  }
  return true;
}

Result<bool> PhotoRewrite::commit_if_whole(const RunOutput& output) {
  if (!output.ok() || value_warnings(output)) return false;
  // A photo an earlier copy-in left unfinished is part new: a write built from it would be
  // built from a half photo, and would hide the whole copy the next start is to finish it from.
  for (const auto& read : {photo_, source_}) {
    if (auto free = fs::no_copy_in_pending(platform::pending_journal_dir(), read); !free) {
      return replace_failed(free.error());
    }
  }
  // From here on the new file is reached through one descriptor, opened without following a
  // link: in a folder others may write, its name could be given to a link or to someone
  // else's file at any moment, and an owner, mode or attribute set by name would land there.
  if (auto opened = temporary_.open_child_file(); !opened) return replace_failed(opened.error());
  const int written = temporary_.fd();
  const bool in_place = source_ == photo_;
  struct stat names;
  if (in_place && ::lstat(photo_.c_str(), &names) == 0 && S_ISREG(names.st_mode) &&
      names.st_nlink > 1) {
    // A renamed new file would take only this name, and the photo's other names (hard links)
    // would keep the untagged photo: the new bytes go into the photo itself instead, which
    // keeps its owner, mode and attributes as they are.
    if (auto copied = temporary_.commit_into_target(); !copied) {
      return replace_failed(copied.error());
    }
    return true;
  }
  struct stat photo;
  if (::stat(source_.c_str(), &photo) == 0) {
    // The new file is the caller's with the default mode; a photo rewritten keeps its own
    // owner and mode. A photo made from a source (a copy, a staged conversion) takes only
    // the source's permission bits, unmasked, as `cp -p` keeps them, and is the caller's, as
    // any new file. Another owner can only be kept by a privileged caller, so a refusal is
    // no failure.
    if (in_place && ::fchown(written, photo.st_uid, photo.st_gid) != 0 &&
        ::fchown(written, static_cast<uid_t>(-1), photo.st_gid) != 0) {
      // Neither owner nor group could be kept: the file stays the caller's, as ExifTool's own.
    }
    // After the owner (a change of owner drops some attributes), before the mode (which an
    // ACL set or removed here would otherwise change afterwards): file-manager tags and
    // ratings, the ACL and the security label stay with the photo. A copy gets none, as a
    // plain copy gets none.
    if (auto kept = in_place ? fs::copy_extended_attributes(photo_, written) : Result<void>{};
        !kept) {
      return replace_failed(kept.error());
    }
    if (::fchmod(written, photo.st_mode & 07777) != 0) return replace_failed(last_os_error_text());
  }
  if (auto replaced = temporary_.commit(); !replaced) return replace_failed(replaced.error());
  return true;
}

Failure PhotoRewrite::replace_failed(const std::string& reason) const {
  return fail(std::string(kReplaceFailed) + path_text(photo_) + ": " + reason);
}

}  // namespace gl::exiftool
