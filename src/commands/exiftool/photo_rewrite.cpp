// A photo rewritten through a new file beside it, which replaces the photo only when whole.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

#include "commands/exiftool/exiftool.h"
#include "commands/exiftool/stdin_alias.h"
#include "core/files/extended_attributes.h"
#include "core/files/fs.h"
#include "core/os_error.h"
#include "core/safe_write/copy_in_recovery.h"
#include "core/safe_write/write_target.h"
#include "platform/pending_journal_dir.h"

namespace gl::exiftool {
namespace {

constexpr std::string_view kInPlace = "-overwrite_original";
constexpr std::string_view kOutput = "-o";
// ExifTool's name for its standard streams: "-o -" writes the new file to stdout, and "-" as
// the file reads it from stdin.
constexpr std::string_view kStandardStream = "-";
// ExifTool reads "-" once, through a handle of its own; a condition on the photo or a copy of
// its own tags ("-if", "-tagsFromFile @") reads it again, and finds that handle at its end.
// Each open of "/dev/stdin" opens the file standard input holds anew, at its start.
constexpr std::string_view kReopenedInput = "/dev/stdin";
constexpr std::string_view kKeepTimes = "-P";
constexpr std::string_view kReplaceFailed = "Failed to replace ";
constexpr std::string_view kNotInPlace =
    "Cannot write the photo through a new file: the arguments do not begin with "
    "\"-overwrite_original\" and end with the photo";
constexpr std::size_t kCompareChunk = 1 << 16;
// What ExifTool says of a file that is not there when it is asked to rewrite it in place.
constexpr std::string_view kNotFound = "Error: File not found - ";
constexpr std::string_view kNotFoundSummary =
    "    0 image files updated\n    1 files weren't updated due to errors\n";
constexpr int kNotFoundStatus = 1;
// The block size taken where the file system names none.
constexpr off_t kFallbackBlock = 4096;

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

// The formats whose write ExifTool makes the same from its standard input as from the file's
// name (measured byte for byte). ExifTool tells the rest by the name's extension as well as by
// their bytes: the TIFF-based camera raws (NEF, ARW, PEF, SRW, …) read from a stream would be
// written as plain TIFF, whose image data offsets it handles otherwise.
constexpr std::string_view kReadFromStdin[] = {"jpg", "jpeg", "tif", "tiff", "png", "dng"};

bool read_from_stdin(const std::filesystem::path& photo) {
  std::string extension = photo.extension().string();
  if (!extension.empty()) extension.erase(0, 1);
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return std::find(std::begin(kReadFromStdin), std::end(kReadFromStdin), extension) !=
         std::end(kReadFromStdin);
}

}  // namespace

std::string changed_text(const std::filesystem::path& photo) {
  return fs::changed_text(path_text(photo));
}

PhotoRewrite::PhotoRewrite(fs::OpenedPhoto photo)
    : photo_(std::move(photo)), temporary_(photo_.target.path, platform::pending_journal_dir()) {}

PhotoRewrite::PhotoRewrite(fs::OpenedPhoto photo, fs::OpenedPhoto source)
    : photo_(std::move(photo)),
      source_(std::move(source)),
      temporary_(photo_.target.path, platform::pending_journal_dir()) {}

int PhotoRewrite::source_fd() const { return (source_ ? source_->file : photo_.file).get(); }

Result<void> PhotoRewrite::create_new_file() {
  if (source_fd() < 0) return ok();  // nothing to read, nothing to write
  auto made = make_new_file();
  if (made && !read_from_stdin(photo_.target.path)) made = make_stdin_alias();
  if (!made) return replace_failed(made.error());
  return ok();
}

Result<void> PhotoRewrite::make_stdin_alias() {
  alias_.emplace(platform::pending_journal_dir());
  if (auto made = alias_->create(photo_.target.path.extension().string()); !made) {
    alias_.reset();
    return made;
  }
  return ok();
}

std::string PhotoRewrite::read_as() const {
  return alias_ ? alias_->path().string() : std::string(kReopenedInput);
}

Result<void> PhotoRewrite::make_new_file() {
  if (!photo_.folder) {
    // A photo made from a source may go into a folder that is not there yet: made one folder
    // at a time in the one before, every link on the way judged as the photo's path was.
    auto folder = fs::make_folders(photo_.target.path.parent_path());
    if (!folder) return folder.failure();
    photo_.folder = std::move(folder).value();
  }
  return temporary_.create_for_child(photo_.folder.get());
}

Result<std::vector<std::string>> PhotoRewrite::args(std::vector<std::string> in_place) const {
  // Anything else would have ExifTool write the photo itself, or another file, and not the
  // new file that replaces it only when whole.
  const std::filesystem::path& photo = photo_.target.path;
  if (in_place.size() < 2 || in_place.front() != kInPlace || in_place.back() != photo.string()) {
    return fail(std::string(kNotInPlace));
  }
  in_place.front() = kOutput;
  in_place.insert(in_place.begin() + 1, std::string(kStandardStream));
  if (source_fd() < 0) {
    // Nothing there to read: run() answers for it, and this list goes to no ExifTool.
    in_place.back() = (source_ ? source_->target.path : photo).string();
    return in_place;
  }
  in_place.back() = read_as();
  return in_place;
}

void PhotoRewrite::name_the_photo(RunOutput& output) const {
  if (source_fd() < 0) return;
  const std::string suffix = " " + read_as();  // "… - {file}", "… set from {file}"
  const std::string shown = (source_ ? source_->target.path : photo_.target.path).string();
  const std::string& text = output.stderr_bytes;
  std::string named;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string_view line(text.data() + start, end - start);
    if (line.ends_with(suffix)) {
      named.append(line.substr(0, line.size() - suffix.size())).append(" ").append(shown);
    } else {
      named.append(line);
    }
    if (end < text.size()) named += '\n';
    start = end + 1;
  }
  output.stderr_bytes = std::move(named);
}

process::ChildDescriptors PhotoRewrite::descriptors() const {
  if (source_fd() < 0) return {};
  return {source_fd(), temporary_.fd()};
}

Result<RunOutput> PhotoRewrite::run(const Tool& tool, const std::vector<std::string>& args) {
  if (source_fd() < 0) {
    RunOutput missing;
    missing.exit_code = kNotFoundStatus;
    missing.stdout_bytes = std::string(kNotFoundSummary);
    missing.stderr_bytes = std::string(kNotFound) +
                           (source_ ? source_->target.path : photo_.target.path).string() + "\n";
    return missing;
  }
  auto output = tool.run(args, descriptors());
  if (output) name_the_photo(*output);
  return output;
}

std::optional<std::string> PhotoRewrite::out_of_space() {
  const int written = temporary_.fd();
  struct stat info;
  if (source_fd() < 0 || written < 0 || ::fstat(written, &info) != 0) return std::nullopt;
  // One byte at the first block boundary at or past the end needs a block the file does not
  // have yet, as the rest of ExifTool's output did.
  const off_t block = info.st_blksize > 0 ? info.st_blksize : kFallbackBlock;
  const off_t next = (info.st_size + block - 1) / block * block;
  if (::pwrite(written, "", 1, next) == 1) return std::nullopt;
  if (errno != ENOSPC && errno != EDQUOT) return std::nullopt;
  return os_error_text(errno) + ": " + path_text(photo_.target.path);
}

bool PhotoRewrite::photo_name_unchanged() const {
  struct stat named, held;
  const std::filesystem::path name = photo_.target.path.filename();
  if (::fstatat(photo_.folder.get(), name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0) {
    return errno == ENOENT && !photo_.file;
  }
  return photo_.file && ::fstat(photo_.file.get(), &held) == 0 && named.st_dev == held.st_dev &&
         named.st_ino == held.st_ino;
}

Result<bool> PhotoRewrite::leaves_photo_as_it_was() {
  if (source_fd() < 0) return false;
  if (auto opened = temporary_.open_child_file(); !opened) return replace_failed(opened.error());
  const int photo = source_fd();
  struct stat old_info, new_info;
  if (::fstat(photo, &old_info) != 0 || !S_ISREG(old_info.st_mode)) return false;
  if (::fstat(temporary_.fd(), &new_info) != 0) return replace_failed(last_os_error_text());
  if (old_info.st_size != new_info.st_size) return false;
  std::string old_bytes(kCompareChunk, '\0'), new_bytes(kCompareChunk, '\0');
  for (off_t at = 0; at < old_info.st_size;) {
    const auto size =
        static_cast<std::size_t>(std::min<off_t>(old_info.st_size - at, kCompareChunk));
    if (!read_exactly(photo, old_bytes.data(), size, at)) return false;
    if (!read_exactly(temporary_.fd(), new_bytes.data(), size, at)) {
      return replace_failed(last_os_error_text());
    }
    if (std::memcmp(old_bytes.data(), new_bytes.data(), size) != 0) return false;
    at += static_cast<off_t>(size);
  }
  return true;
}

Result<bool> PhotoRewrite::commit_if_whole(const RunOutput& output,
                                           const std::vector<std::string>& args) {
  if (!output.ok() || value_warnings(output)) return false;
  // Nothing was read, so nothing can replace the photo.
  if (source_fd() < 0) return fail(changed_text(photo_.target.path));
  // A photo an earlier copy-in left unfinished is part new: a write built from it would be
  // built from a half photo, and would hide the whole copy the next start is to finish it from.
  std::vector<std::filesystem::path> read_paths{photo_.target.path};
  if (source_) read_paths.push_back(source_->target.path);
  for (const auto& read : read_paths) {
    if (auto free = fs::no_copy_in_pending(platform::pending_journal_dir(), read); !free) {
      return replace_failed(free.error());
    }
  }
  if (auto opened = temporary_.open_child_file(); !opened) return replace_failed(opened.error());
  const int written = temporary_.fd();
  const bool in_place = !source_;
  struct stat read;
  if (::fstat(source_fd(), &read) != 0) return replace_failed(last_os_error_text());
  if (std::find(args.begin(), args.end(), kKeepTimes) != args.end()) {
    // ExifTool keeps the times ("-P") only of a file it names itself.
    const timespec times[2] = {read.st_atim, read.st_mtim};
    if (::futimens(written, times) != 0) return replace_failed(last_os_error_text());
  }
  if (in_place && read.st_nlink > 1) {
    // A renamed new file would take only this name, and the photo's other names (hard links)
    // would keep the untagged photo: the new bytes go into the photo itself instead, which
    // keeps its owner, mode and attributes as they are.
    if (!photo_name_unchanged()) return fail(changed_text(photo_.target.path));
    if (auto copied = temporary_.commit_into_target(photo_.file.get()); !copied) {
      if (copied.failure().name_changed) return fail(changed_text(photo_.target.path));
      return replace_failed(copied.error());
    }
    return true;
  }
  const int photo = photo_.file.get();
  struct stat kept;
  if (photo >= 0 && ::fstat(photo, &kept) == 0) {
    // The new file is the caller's with mode 0600; a photo rewritten keeps its own owner and
    // mode. A photo made from a source takes only the source's permission bits, unmasked, as
    // `cp -p` keeps them, and is the caller's, as any new file. Another owner can only be kept
    // by a privileged caller, so a refusal is no failure.
    if (in_place && ::fchown(written, kept.st_uid, kept.st_gid) != 0 &&
        ::fchown(written, static_cast<uid_t>(-1), kept.st_gid) != 0) {
      // Neither owner nor group could be kept: the file stays the caller's.
    }
    // After the owner (a change of owner drops some attributes), before the mode (which an
    // ACL set or removed here would otherwise change afterwards): file-manager tags and
    // ratings, the ACL and the security label stay with the photo. A copy gets none, as a
    // plain copy gets none.
    if (in_place) {
      if (auto attributes =
              fs::copy_extended_attributes(fs::descriptor_path(photo, photo_.target.path), written);
          !attributes) {
        return replace_failed(attributes.error());
      }
    }
  }
  if (::fchmod(written, read.st_mode & 07777) != 0) return replace_failed(last_os_error_text());
  // The last look before the rename: the name must still hold the photo that was read (or
  // nothing, where nothing was), never a link or a file put there since.
  if (!photo_name_unchanged()) return fail(changed_text(photo_.target.path));
  if (auto replaced = temporary_.commit(); !replaced) return replace_failed(replaced.error());
  return true;
}

Failure PhotoRewrite::replace_failed(const std::string& reason) const {
  return fail(std::string(kReplaceFailed) + path_text(photo_.target.path) + ": " + reason);
}

}  // namespace gl::exiftool
