// The file commands on plain system calls, so every failure carries the system's error text.
#include "commands/files/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <utility>

#include "commands/files/image_signature.h"
#include "core/files/file_names.h"
#include "core/files/fs.h"
#include "core/os_error.h"
#include "core/safe_write/temporary_file.h"
#include "core/safe_write/write_target.h"
#include "core/text/time.h"
#include "platform/opener.h"
#include "platform/pending_journal_dir.h"

namespace gl::files {
namespace {

namespace stdfs = std::filesystem;

constexpr const char* kSourceMissing = "Source file does not exist: ";
constexpr const char* kCreateDestinationFolder = "Failed to create destination directory: ";
constexpr const char* kCopyFailed = "Failed to copy file: ";
constexpr const char* kSameFile = "Source and destination are the same file: ";
constexpr const char* kBlankName = "File name is only dots or blanks: ";
constexpr const char* kDeleteMissing = "File does not exist: ";
constexpr const char* kDeleteFailed = "Failed to delete file: ";
constexpr const char* kNoParent = "Could not get parent directory for: ";
constexpr const char* kTargetMissing = "Path does not exist: ";
constexpr const char* kNotFolder = "Path is not a directory: ";
constexpr const char* kOpenFailed = "Failed to open folder: ";
constexpr const char* kNotFound = "File not found: ";
constexpr const char* kMetadataFailed = "Failed to get file metadata: ";
constexpr const char* kNoModificationTime = "Failed to get modification time: ";

bool stat_following(const std::string& path, struct stat& info) {
  return ::stat(path.c_str(), &info) == 0;
}

bool exists(const std::string& path) {
  struct stat info;
  return stat_following(path, info);
}

// Copies the whole contents: copy_file_range lets the kernel (or the file system, by
// sharing blocks) do the work; other pairs of files fall back to read and write.
// A failed write's full-disk text names `shown`, the file being written.
Result<void> copy_contents(int in, int out, const std::string& shown) {
  bool kernel_copy = true;
  char buffer[1 << 16];
  for (;;) {
    if (kernel_copy) {
      const ssize_t copied = ::copy_file_range(in, nullptr, out, nullptr, 1 << 30, 0);
      if (copied > 0) continue;
      if (copied == 0) return ok();
      if (errno == EINTR) continue;
      if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP &&
          errno != EPERM) {
        return fail(fs::write_error_text(errno, shown));
      }
      kernel_copy = false;
    }
    const ssize_t got = ::read(in, buffer, sizeof buffer);
    if (got == 0) return ok();
    if (got < 0) {
      if (errno == EINTR) continue;
      return fail(last_os_error_text());
    }
    for (ssize_t done = 0; done < got;) {
      const ssize_t put = ::write(out, buffer + done, static_cast<size_t>(got - done));
      if (put < 0) {
        if (errno == EINTR) continue;
        return fail(fs::write_error_text(errno, shown));
      }
      done += put;
    }
  }
}

// Answers the whole failure text: the same-file refusal, or "Failed to copy file: …". The copy
// is written beside the file the destination names (fs::write_target: through a link,
// never through a dangling one) and renamed over it once whole, so a failure (a full disk, a
// source that cannot be read to its end) leaves an earlier file there as it was.
Result<void> copy_onto(const std::string& source, const std::string& destination) {
  auto copy_failed = [] { return fail(kCopyFailed + last_os_error_text()); };
  auto opened = fs::open_for_reading(source);
  if (!opened) return fail(kCopyFailed + opened.error());
  const fs::UniqueFd in = std::move(*opened);
  if (auto regular = fs::require_regular(in.get(), source); !regular) {
    return fail(kCopyFailed + regular.error());
  }
  struct stat from;
  if (::fstat(in.get(), &from) != 0) return copy_failed();

  auto held = fs::write_target(destination);
  if (!held) return fail(kCopyFailed + held.error());
  // Its folder was there just before: gone again since, it is not written through its path.
  if (!held->folder) return fail(kCopyFailed + os_error_text(ENOENT));
  const fs::WriteTarget& target = held->target;
  if (target.exists && target.device == static_cast<std::uint64_t>(from.st_dev) &&
      target.inode == static_cast<std::uint64_t>(from.st_ino)) {
    return fail(kSameFile + destination);
  }
  // Made, renamed and removed in the folder the walk judged, never again by its path, which
  // someone sharing a folder on the way could since have turned into a link elsewhere.
  fs::TemporaryFile out(target.path, platform::pending_journal_dir());
  if (auto created = out.create(0600, held->folder.get()); !created) {
    return fail(kCopyFailed + created.error());
  }
  if (auto copied = copy_contents(in.get(), out.fd(), destination); !copied) {
    return fail(kCopyFailed + copied.error());
  }
  if (::fchmod(out.fd(), from.st_mode & 07777) != 0) return copy_failed();
  if (auto committed = out.commit(); !committed) return fail(kCopyFailed + committed.error());
  return ok();
}

// A name such as "..jpg" or " .jpg" shows as nothing in a file browser and is easily lost
// or taken for the folder itself.
bool blank_name(const std::string& path) {
  return file_names::is_blank(stdfs::path(path).filename().string());
}

std::string local_text(const struct statx_timestamp& stamp) {
  const time::Timestamp t{std::chrono::seconds(stamp.tv_sec) +
                          std::chrono::nanoseconds(stamp.tv_nsec)};
  return time::format_local_rfc3339(t);
}

}  // namespace

Result<void> copy_file(const std::string& source, const std::string& destination) {
  if (!exists(source)) return fail(kSourceMissing + source);
  // A trailing "/" names a folder: refused before any folder is made for it.
  if (fs::ends_with_separator(destination)) return fail(kCopyFailed + os_error_text(EISDIR));
  if (blank_name(destination)) return fail(kBlankName + destination);
  const stdfs::path parent = stdfs::path(destination).parent_path();
  if (!parent.empty()) {
    // Made one at a time inside the folder walked so far, every link on the way judged: a
    // link refused is the copy's, as it is for the file's own path.
    if (auto made = fs::make_folders(parent); !made) {
      return fail((made.failure().link ? kCopyFailed : kCreateDestinationFolder) + made.error());
    }
  }
  return copy_onto(source, destination);
}

Result<void> delete_file(const std::string& path) {
  if (!exists(path)) return fail(kDeleteMissing + path);
  if (::unlink(path.c_str()) != 0) return fail(kDeleteFailed + last_os_error_text());
  return ok();
}

bool file_exists(const std::string& path) { return exists(path); }

Result<void> open_folder(const std::string& path) {
  std::string target = path;
  struct stat info;
  if (stat_following(path, info) && S_ISREG(info.st_mode)) {
    const stdfs::path as_path(path);
    if (path.empty() || as_path == as_path.root_path()) return fail(kNoParent + path);
    target = as_path.parent_path().string();
  }
  if (!stat_following(target, info)) return fail(kTargetMissing + target);
  if (!S_ISDIR(info.st_mode)) return fail(kNotFolder + target);
  // The opener makes the target absolute, so it can never be taken for an option.
  if (auto opened = platform::open_path(target); !opened) return fail(kOpenFailed + opened.error());
  return ok();
}

Result<FileStats> get_file_stats(const std::string& path) {
  if (!exists(path)) return fail(kNotFound + path);
  struct statx info;
  if (::statx(AT_FDCWD, path.c_str(), 0, STATX_BTIME | STATX_MTIME | STATX_TYPE, &info) != 0) {
    return fail(kMetadataFailed + last_os_error_text());
  }
  if (!(info.stx_mask & STATX_MTIME)) return fail(kNoModificationTime + os_error_text(EOPNOTSUPP));
  FileStats stats;
  // Network and FUSE mounts (and /proc) keep no birth time; everything else about the file is
  // still known, and the page's checks need it.
  if (info.stx_mask & STATX_BTIME) stats.created = local_text(info.stx_btime);
  stats.modified = local_text(info.stx_mtime);
  stats.is_file = S_ISREG(info.stx_mode);
  std::error_code error;
  const stdfs::path resolved = stdfs::canonical(path, error);
  stats.resolved_path = error ? path : resolved.string();
  // Tags are written into a new file beside the photo that then replaces it, so the folder
  // must take a new entry; a write-protected photo counts as one its owner wants kept. Both
  // are asked of the kernel, so read-only mounts, ownership and access lists all count.
  const stdfs::path folder = stdfs::path(stats.resolved_path).parent_path();
  stats.writable = ::access(path.c_str(), W_OK) == 0 &&
                   ::access(folder.empty() ? "." : folder.c_str(), W_OK) == 0;
  if (stats.is_file) {
    auto image = looks_like_image(path, stats.resolved_path);
    stats.is_image = image.image;
    if (!image.problem.empty()) stats.image_problem = std::move(image.problem);
  }
  return stats;
}

Result<std::string> load_image_path(const std::string& path) {
  if (!exists(path)) return fail(kNotFound + path);
  return path;
}

void register_files_commands(CommandTable& table) {
  table.add("copy_file", Mode::kAsync, kNone,
            std::make_tuple(path_arg("source"), path_arg("destination")),
            [](App&, std::string source, std::string destination) {
              return copy_file(source, destination);
            });
  table.add("delete_file", Mode::kAsync, kNone, std::make_tuple(path_arg("path")),
            [](App&, std::string path) { return delete_file(path); });
  table.add("file_exists", Mode::kAsync, kNone, std::make_tuple(path_arg("path")),
            [](App&, std::string path) -> Result<bool> { return file_exists(path); });
  table.add("open_folder", Mode::kAsync, kNone, std::make_tuple(path_arg("path")),
            [](App&, std::string path) { return open_folder(path); });
  table.add("get_file_stats", Mode::kSync, kNone, std::make_tuple(path_arg("path")),
            [](App&, std::string path) { return get_file_stats(path); });
  table.add("load_image_path", Mode::kSync, kNone, std::make_tuple(path_arg("path")),
            [](App&, std::string path) { return load_image_path(path); });
}

}  // namespace gl::files
