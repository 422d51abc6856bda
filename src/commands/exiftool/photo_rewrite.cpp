// A photo rewritten through a new file beside it, which replaces the photo only when whole.
#include <sys/stat.h>
#include <unistd.h>

#include <cassert>

#include "commands/exiftool/exiftool.h"
#include "core/os_error.h"
#include "platform/pending_journal.h"

namespace gl::exiftool {
namespace {

constexpr std::string_view kInPlace = "-overwrite_original";
constexpr std::string_view kOutput = "-o";
constexpr std::string_view kReplaceFailed = "Failed to replace ";

}  // namespace

PhotoRewrite::PhotoRewrite(const std::filesystem::path& photo) : PhotoRewrite(photo, photo) {}

PhotoRewrite::PhotoRewrite(const std::filesystem::path& photo, const std::filesystem::path& source)
    : photo_(photo), source_(source), temporary_(photo, platform::pending_journal_dir()) {
  temporary_.reserve();
}

std::vector<std::string> PhotoRewrite::args(std::vector<std::string> in_place) const {
  assert(!in_place.empty() && in_place.front() == kInPlace);
  in_place.front() = kOutput;
  in_place.insert(in_place.begin() + 1, temporary_.path().string());
  // ExifTool reads the last argument: the photo itself, or the file its new form is made from.
  in_place.back() = source_.string();
  return in_place;
}

Result<bool> PhotoRewrite::commit_if_whole(const RunOutput& output) {
  if (!output.ok() || value_warnings(output)) return false;
  struct stat photo;
  if (::stat(source_.c_str(), &photo) == 0) {
    const char* written = temporary_.path().c_str();
    // The new file is the caller's with the default mode; a photo rewritten keeps its own
    // (a copy made from a source takes the source's, as copies do). Another owner can only
    // be kept by a privileged caller, so a refusal is no failure.
    if (source_ == photo_ && ::chown(written, photo.st_uid, photo.st_gid) != 0 &&
        ::chown(written, static_cast<uid_t>(-1), photo.st_gid) != 0) {
      // Neither owner nor group could be kept: the file stays the caller's, as ExifTool's own.
    }
    if (::chmod(written, photo.st_mode & 07777) != 0) {
      return fail(std::string(kReplaceFailed) + path_text(photo_) + ": " + last_os_error_text());
    }
  }
  if (auto replaced = temporary_.commit(); !replaced) {
    return fail(std::string(kReplaceFailed) + path_text(photo_) + ": " + replaced.error());
  }
  return true;
}

}  // namespace gl::exiftool
