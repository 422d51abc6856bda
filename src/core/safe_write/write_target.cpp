// The choice of the file a write replaces: the path walked one name at a time, each link on the
// way judged before it is followed.
#include "core/safe_write/write_target.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <deque>
#include <system_error>
#include <utility>

#include "core/files/fs.h"
#include "core/os_error.h"
#include "core/test_seam.h"
#include "core/unique_fd.h"

namespace gl::fs {
namespace {

namespace stdfs = std::filesystem;

constexpr const char* kDanglingLink = "Not writing through a dangling link: ";
constexpr const char* kLinkLoop = "Not writing through a loop of links: ";
constexpr const char* kUntrustedLink =
    "Not following a link another user may have put in a folder others may write: ";
// As many links as the kernel follows in one path.
constexpr int kMostLinks = 40;

TestSeam<void(const stdfs::path&)> link_judged_seam;
TestSeam<void(const stdfs::path&)> path_walked_seam;

void after_walk(const stdfs::path& path) {
  path_walked_seam.call([](const stdfs::path&) {}, path);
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

// Whether a link may be followed: one of the caller's own or root's, or one in a folder that
// nobody but the caller and root may write, so that nobody else can have put it there. Group
// members share a group-writable folder as everyone shares one anyone may write.
bool followed(const struct stat& link, const struct stat& folder) {
  const uid_t caller = ::geteuid();
  if (link.st_uid == caller || link.st_uid == 0) return true;
  return (folder.st_uid == caller || folder.st_uid == 0) &&
         (folder.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// A name still to walk, and whether it comes from a link's text.
struct Part {
  std::string name;
  bool from_link = false;
};

// Where a walk of a path ended.
struct Walked {
  UniqueFd folder;          // the folder the name is in; none when a folder on the way is missing
  stdfs::path folder_path;  // the folder as walked, with no link in it
  std::string name;
  UniqueFd entry;  // what the name holds, O_PATH, never a link; none when nothing is there
  struct stat info {};
};

Result<void> start_at_root(Walked& at) {
  at.folder.reset(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!at.folder) return fail(last_os_error_text());
  at.folder_path = "/";
  return ok();
}

// What a walk does with a folder on the way that is not there.
enum class Missing { kStop, kMake };

// Walks `path` one name at a time, each opened without following it (O_PATH|O_NOFOLLOW). A link
// is judged (followed()) from a descriptor of the link itself, and its text read through that
// same descriptor, so that what is followed is what was judged whatever is renamed onto its
// name meanwhile. With Missing::kMake every name is a folder, one that is not there is made in
// the folder walked so far and its name then walked as any other (whatever holds it by then),
// and the walk ends in the last folder. Errors: as write_target's, and make_folders'.
Result<Walked, FolderFailure> walk(const stdfs::path& path, Missing missing = Missing::kStop) {
  const bool make = missing == Missing::kMake;
  const auto os = [](std::string text) { return FolderFailure{{std::move(text)}, false}; };
  const auto refused = [](std::string text) { return FolderFailure{{std::move(text)}, true}; };
  Walked at;
  if (path.is_absolute()) {
    if (auto root = start_at_root(at); !root) return os(root.error());
  } else {
    std::error_code error;
    at.folder_path = stdfs::current_path(error);
    if (error) return os(os_error_text(error.value()));
    at.folder.reset(::open(".", O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!at.folder) return os(last_os_error_text());
  }
  std::deque<Part> pending;
  for (const auto& part : path.relative_path()) pending.push_back({part.string()});
  for (int links = 0, made = 0; !pending.empty();) {
    const Part part = std::move(pending.front());
    pending.pop_front();
    const bool last = !make && pending.empty();
    const std::string& name = part.name;
    if (last && (name.empty() || name == "." || name == "..")) return os(os_error_text(EISDIR));
    if (name.empty() || name == ".") continue;
    if (name == "..") {
      UniqueFd up(::openat(at.folder.get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
      if (!up) return os(last_os_error_text());
      at.folder = std::move(up);
      at.folder_path = at.folder_path.parent_path();
      continue;
    }
    UniqueFd entry(::openat(at.folder.get(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (!entry) {
      if (errno != ENOENT) return os(last_os_error_text());
      // A link that names nothing: writing there would make a file the caller never named.
      if (part.from_link) return refused(dangling_link_text(path));
      if (make) {
        // A folder removed again as often as it is made is someone else's doing.
        if (++made > kMostLinks) return os(os_error_text(ENOENT));
        if (::mkdirat(at.folder.get(), name.c_str(), 0777) != 0 && errno != EEXIST) {
          return os(last_os_error_text());
        }
        pending.push_front(part);
        continue;
      }
      if (!last) at.folder.reset();  // the caller makes the folders
      at.name = name;
      return at;
    }
    struct stat info;
    if (::fstat(entry.get(), &info) != 0) return os(last_os_error_text());
    if (S_ISLNK(info.st_mode)) {
      struct stat folder;
      if (::fstat(at.folder.get(), &folder) != 0) return os(last_os_error_text());
      if (!followed(info, folder)) return refused(untrusted_link_text(at.folder_path / name));
      if (++links > kMostLinks) return refused(link_loop_text(path));
      link_judged_seam.call([](const stdfs::path&) {}, at.folder_path / name);
      std::string text(PATH_MAX, '\0');
      const ssize_t length = ::readlinkat(entry.get(), "", text.data(), text.size());
      if (length < 0) return os(last_os_error_text());
      text.resize(static_cast<std::size_t>(length));
      const stdfs::path to(text);
      if (to.empty()) return refused(dangling_link_text(path));
      std::deque<Part> parts;
      for (const auto& next : to.relative_path()) parts.push_back({next.string(), true});
      pending.insert(pending.begin(), parts.begin(), parts.end());
      if (to.is_absolute()) {
        if (auto root = start_at_root(at); !root) return os(root.error());
      }
      continue;
    }
    if (last) {
      at.name = name;
      at.entry = std::move(entry);
      at.info = info;
      return at;
    }
    // A file on the way: where folders are made, "File exists" as mkdir says it there.
    if (!S_ISDIR(info.st_mode)) return os(os_error_text(make ? EEXIST : ENOTDIR));
    at.folder = std::move(entry);
    at.folder_path /= name;
    made = 0;
  }
  if (make) return at;
  return os(os_error_text(ENOENT));  // an empty path
}

}  // namespace

std::string untrusted_link_text(const stdfs::path& link) { return kUntrustedLink + link.string(); }

std::string dangling_link_text(const stdfs::path& path) { return kDanglingLink + path.string(); }

std::string link_loop_text(const stdfs::path& path) { return kLinkLoop + path.string(); }

void set_link_judged_for_testing(std::function<void(const stdfs::path& link)> hook) {
  link_judged_seam.set(std::move(hook));
}

void set_path_walked_for_testing(std::function<void(const stdfs::path& path)> hook) {
  path_walked_seam.set(std::move(hook));
}

Result<HeldTarget> write_target(const stdfs::path& path) {
  auto at = walk(path);
  if (!at) return at.failure();
  after_walk(path);
  if (!at->folder) return HeldTarget{WriteTarget{path}, {}};
  stdfs::path found = at->folder_path / at->name;
  if (!at->entry) return HeldTarget{WriteTarget{std::move(found)}, std::move(at->folder)};
  if (auto kind = replaceable(at->info, path); !kind) return kind.failure();
  return HeldTarget{existing(std::move(found), at->info), std::move(at->folder)};
}

Result<UniqueFd, FolderFailure> make_folders(const stdfs::path& path) {
  auto at = walk(path, Missing::kMake);
  if (!at) return at.failure();
  return std::move(at->folder);
}

Result<OpenedPhoto> open_photo(const stdfs::path& path) {
  // A look again after something was renamed onto the name counts too: so many are someone
  // flipping the name without end.
  for (int looks = 0; looks <= kMostLinks; ++looks) {
    auto walked = walk(path);
    if (!walked) return walked.failure();
    after_walk(path);
    if (!walked->folder) return OpenedPhoto{WriteTarget{path}, {}, {}};
    stdfs::path found = walked->folder_path / walked->name;
    if (!walked->entry)
      return OpenedPhoto{WriteTarget{std::move(found)}, std::move(walked->folder), {}};
    if (auto kind = replaceable(walked->info, path); !kind) return kind.failure();
    // The very file walked to, for reading; non-blocking, so that a FIFO put at the name since
    // (where the name is opened again) is refused below, never waited on.
    auto file =
        reopen(walked->entry.get(), O_RDONLY | O_NONBLOCK, walked->folder.get(), walked->name);
    if (!file && (file.failure().error == ESTALE || file.failure().error == ELOOP ||
                  file.failure().error == ENOENT)) {
      continue;  // renamed onto: look again
    }
    if (!file) return file.failure();
    struct stat info;
    if (::fstat(file->get(), &info) != 0) return fail(last_os_error_text());
    if (auto kind = replaceable(info, path); !kind) return kind.failure();
    return OpenedPhoto{existing(std::move(found), info), std::move(walked->folder),
                       std::move(file).value()};
  }
  return fail(link_loop_text(path));
}

}  // namespace gl::fs
