// The choice of the file a write replaces, with the kernel following every link on the way.
#include "core/write_target.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>
#include <utility>

#include "core/fs.h"
#include "core/os_error.h"
#include "core/unique_fd.h"

namespace gl::fs {
namespace {

namespace stdfs = std::filesystem;

constexpr const char* kDanglingLink = "Not writing through a dangling link: ";
constexpr const char* kLinkLoop = "Not writing through a loop of links: ";
constexpr const char* kUntrustedLink =
    "Not following a link another user may have put in a folder anyone may write: ";
// As many links as the kernel follows in one path.
constexpr int kMostLinks = 40;

// The text of an open that failed while the kernel followed links to reach `path`.
std::string following_failed(int error, const stdfs::path& path) {
  if (error == ENOENT) return dangling_link_text(path);
  if (error == ELOOP) return link_loop_text(path);
  return os_error_text(error);
}

bool same_file(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The path of what `fd` has open, as the kernel names it (/proc's link of the descriptor).
// Without /proc, `opened` walked again in full, taken only when it ends at the same file.
Result<stdfs::path> real_path(int fd, const stdfs::path& opened) {
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  std::string named(PATH_MAX, '\0');
  const ssize_t length = ::readlink(link.c_str(), named.data(), named.size());
  if (length > 0 && static_cast<std::size_t>(length) < named.size() && named[0] == '/') {
    named.resize(static_cast<std::size_t>(length));
    return stdfs::path(named);
  }
  const std::unique_ptr<char, decltype(&std::free)> walked(::realpath(opened.c_str(), nullptr),
                                                           &std::free);
  if (!walked) return fail(last_os_error_text());
  struct stat held, found;
  if (::fstat(fd, &held) != 0 || ::stat(walked.get(), &found) != 0) {
    return fail(last_os_error_text());
  }
  if (!same_file(held, found)) return fail(os_error_text(ESTALE));
  return stdfs::path(walked.get());
}

// A regular file is what a write may replace.
Result<void> replaceable(const struct stat& info, const stdfs::path& path) {
  if (S_ISDIR(info.st_mode)) return fail(os_error_text(EISDIR));
  if (!S_ISREG(info.st_mode)) return fail(not_regular_text(path));
  return ok();
}

WriteTarget existing(stdfs::path path, const struct stat& info) {
  return WriteTarget{std::move(path), true, static_cast<std::uint64_t>(info.st_dev),
                     static_cast<std::uint64_t>(info.st_ino)};
}

// A link someone else could have put where it is: not the caller's (nor root's), in a folder
// that anyone may write.
bool put_by_someone_else(const struct stat& link, int folder) {
  if (link.st_uid == ::geteuid() || link.st_uid == 0) return false;
  struct stat in;
  return ::fstat(folder, &in) != 0 || (in.st_mode & S_IWOTH) != 0;
}

// The text of the link `name` in `folder`; empty when it is no longer a link.
Result<std::string> link_text(int folder, const stdfs::path& name) {
  std::string text(PATH_MAX, '\0');
  const ssize_t length = ::readlinkat(folder, name.c_str(), text.data(), text.size());
  if (length < 0) {
    if (errno == EINVAL || errno == ENOENT) return std::string();
    return fail(last_os_error_text());
  }
  text.resize(static_cast<std::size_t>(length));
  return text;
}

}  // namespace

std::string untrusted_link_text(const stdfs::path& link) { return kUntrustedLink + link.string(); }

Result<OpenedPhoto> open_photo(const stdfs::path& path) {
  stdfs::path name = path.filename();
  if (name.empty() || name == "." || name == "..") return fail(os_error_text(EISDIR));
  stdfs::path folder_path = path.has_parent_path() ? path.parent_path() : stdfs::path(".");
  UniqueFd folder(::open(folder_path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!folder) {
    if (errno == ENOENT) return OpenedPhoto{WriteTarget{path}, {}, {}};  // the caller makes it
    return fail(following_failed(errno, path));
  }
  stdfs::path shown = path;  // the name looked at, as a refusal names it
  // Each look at the name counts, a look again after something was renamed onto it too: so
  // many are a loop, or someone flipping the name without end.
  for (int hops = 0, looks = 0;; ++looks) {
    if (looks > kMostLinks) return fail(link_loop_text(path));
    struct stat info;
    if (::fstatat(folder.get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno != ENOENT) return fail(last_os_error_text());
      if (hops > 0) return fail(dangling_link_text(path));
      auto real = real_path(folder.get(), folder_path);
      if (!real) return real.failure();
      return OpenedPhoto{WriteTarget{*real / name}, std::move(folder), {}};
    }
    if (!S_ISLNK(info.st_mode)) {
      if (auto kind = replaceable(info, path); !kind) return kind.failure();
      // Non-blocking: a FIFO put here since is refused below, never waited on.
      UniqueFd file(
          ::openat(folder.get(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
      if (!file && (errno == ELOOP || errno == ENOENT)) continue;  // renamed onto: look again
      if (!file) return fail(last_os_error_text());
      if (::fstat(file.get(), &info) != 0) return fail(last_os_error_text());
      if (auto kind = replaceable(info, path); !kind) return kind.failure();
      auto real = real_path(folder.get(), folder_path);
      if (!real) return real.failure();
      return OpenedPhoto{existing(*real / name, info), std::move(folder), std::move(file)};
    }
    if (put_by_someone_else(info, folder.get())) return fail(untrusted_link_text(shown));
    ++hops;
    auto text = link_text(folder.get(), name);
    if (!text) return text.failure();
    if (text->empty()) continue;  // no longer a link: look again
    const stdfs::path next(*text);
    name = next.filename();
    if (name.empty() || name == "." || name == "..") return fail(os_error_text(EISDIR));
    const stdfs::path next_folder = next.has_parent_path() ? next.parent_path() : ".";
    UniqueFd reached(::openat(folder.get(), next_folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!reached) return fail(following_failed(errno, path));
    auto real = real_path(reached.get(), next_folder);
    folder_path = real ? *real : next_folder;
    shown = folder_path / name;
    folder = std::move(reached);
  }
}

std::string dangling_link_text(const stdfs::path& path) { return kDanglingLink + path.string(); }

std::string link_loop_text(const stdfs::path& path) { return kLinkLoop + path.string(); }

Result<WriteTarget> write_target(const stdfs::path& path) {
  const stdfs::path name = path.filename();
  if (name.empty() || name == "." || name == "..") return fail(os_error_text(EISDIR));
  const stdfs::path folder = path.has_parent_path() ? path.parent_path() : stdfs::path(".");
  // O_PATH opens without reading: only the walk to the folder, which the kernel does with its
  // own rules for every link on the way.
  const UniqueFd in(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!in) {
    if (errno == ENOENT) return WriteTarget{path};  // the caller makes the folders
    return fail(following_failed(errno, path));
  }
  struct stat info;
  if (::fstatat(in.get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno != ENOENT) return fail(last_os_error_text());
    auto real = real_path(in.get(), folder);
    if (!real) return real.failure();
    return WriteTarget{*real / name};
  }
  if (!S_ISLNK(info.st_mode)) {
    if (auto kind = replaceable(info, path); !kind) return kind.failure();
    auto real = real_path(in.get(), folder);
    if (!real) return real.failure();
    return existing(*real / name, info);
  }
  // A link: the kernel follows its chain from the folder it is in. A chain that ends at
  // nothing is refused rather than creating a file wherever it points.
  const UniqueFd file(::openat(in.get(), name.c_str(), O_PATH | O_CLOEXEC));
  if (!file) return fail(following_failed(errno, path));
  if (::fstat(file.get(), &info) != 0) return fail(last_os_error_text());
  if (auto kind = replaceable(info, path); !kind) return kind.failure();
  auto real = real_path(file.get(), path);
  if (!real) return real.failure();
  return existing(*real, info);
}

}  // namespace gl::fs
