// A photo rewritten through a new file beside it, which replaces the photo only when whole.
#include <sys/stat.h>
#include <unistd.h>

#include "commands/exiftool/exiftool.h"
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

Result<bool> PhotoRewrite::commit_if_whole(const RunOutput& output) {
  if (!output.ok() || value_warnings(output)) return false;
  const auto replace_failed = [&](const std::string& reason) {
    return fail(std::string(kReplaceFailed) + path_text(photo_) + ": " + reason);
  };
  const bool in_place = source_ == photo_;
  struct stat names;
  if (in_place && ::lstat(photo_.c_str(), &names) == 0 && S_ISREG(names.st_mode) &&
      names.st_nlink > 1) {
    // A renamed new file would take only this name, and the photo's other names (hard links)
    // would keep the untagged photo: the new bytes go into the photo itself instead, which
    // keeps its owner, mode and attributes as they are.
    if (auto written = temporary_.commit_into_target(); !written) {
      return replace_failed(written.error());
    }
    return true;
  }
  struct stat photo;
  if (::stat(source_.c_str(), &photo) == 0) {
    const char* written = temporary_.path().c_str();
    // The new file is the caller's with the default mode; a photo rewritten keeps its own
    // (a copy made from a source takes the source's, as copies do). Another owner can only
    // be kept by a privileged caller, so a refusal is no failure.
    if (in_place && ::chown(written, photo.st_uid, photo.st_gid) != 0 &&
        ::chown(written, static_cast<uid_t>(-1), photo.st_gid) != 0) {
      // Neither owner nor group could be kept: the file stays the caller's, as ExifTool's own.
    }
    // After the owner (a change of owner drops some attributes), before the mode (which an
    // ACL set or removed here would otherwise change afterwards): file-manager tags and
    // ratings, the ACL and the security label stay with the photo. A copy gets none, as a
    // plain copy gets none.
    if (auto kept =
            in_place ? fs::copy_extended_attributes(photo_, temporary_.path()) : Result<void>{};
        !kept) {
      return replace_failed(kept.error());
    }
    if (::chmod(written, photo.st_mode & 07777) != 0) return replace_failed(last_os_error_text());
  }
  if (auto replaced = temporary_.commit(); !replaced) return replace_failed(replaced.error());
  return true;
}

}  // namespace gl::exiftool
