// The journal of pending writes: an entry for each file or folder this process fills outside
// the app folders, and the start-up tidy that removes what a killed writer left.
#include "core/pending_journal.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/fs.h"
#include "core/temporary_file.h"
#include "core/text.h"

namespace gl::fs {
namespace {

namespace stdfs = std::filesystem;

// ---- the journal's entries -----------------------------------------------------------------
//
// An entry is a file of its own in the journal, named after the temporary it records (or with
// a fresh name of that form), holding
//
//   {kind}\n
//   folder {device} {inode}\n
//   {path}\0
//   inode {device} {inode}\n        (once the object exists)
//
// where {kind} is "file" or "folder", the first pair is the folder holding the object and
// {path} is absolute with that folder's links resolved. The path ends in a NUL, which no
// path holds, so that any name (one with a line break too) reads back as it was written.

constexpr std::string_view kFileTag = "file";
constexpr std::string_view kFolderTag = "folder";
constexpr std::string_view kFolderField = "folder ";
constexpr std::string_view kInodeField = "inode ";
// Far above any entry (a path is at most 4096 bytes): a larger file is no entry of ours.
constexpr std::size_t kMaxEntryBytes = 16384;
// An empty entry this young may be one whose writer is about to lock it.
constexpr std::time_t kUnlockedCreateSeconds = 60;
// Plug-in folders hold a few levels; deeper ones are no folder of ours.
constexpr int kMaxFolderDepth = 32;
// mkdtemp's six letters or digits.
constexpr std::size_t kFolderRandomLength = 6;
constexpr std::string_view kTemporaryFolderPrefixes[] = {
    "grainledger-plugin-",
    ".GrainLedger_LR_Plugin.lrdevplugin.new-",
};

struct Identity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  bool operator==(const Identity&) const = default;
};

Identity identity_of(const struct stat& info) {
  return {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

std::string identity_text(std::string_view field, const Identity& identity) {
  return std::string(field) + std::to_string(identity.device) + " " +
         std::to_string(identity.inode) + "\n";
}

// What a whole entry records.
struct Recorded {
  PendingEntry::Kind kind = PendingEntry::Kind::kFile;
  Identity folder;
  std::optional<Identity> object;
  std::string path;
};

std::optional<std::uint64_t> parse_number(std::string_view digits) {
  if (digits.size() > 20) return std::nullopt;
  return text::digits_value(digits);
}

// "{field}{device} {inode}\n" at the start of `text`, taken off it.
std::optional<Identity> take_identity(std::string_view& text, std::string_view field) {
  if (!text.starts_with(field)) return std::nullopt;
  const std::size_t end = text.find('\n');
  if (end == std::string_view::npos) return std::nullopt;
  const std::string_view numbers = text.substr(field.size(), end - field.size());
  const std::size_t space = numbers.find(' ');
  if (space == std::string_view::npos) return std::nullopt;
  auto device = parse_number(numbers.substr(0, space));
  auto inode = parse_number(numbers.substr(space + 1));
  if (!device || !inode) return std::nullopt;
  text.remove_prefix(end + 1);
  return Identity{*device, *inode};
}

// The entry's record; none for an entry of an earlier version, or anything but a whole one.
std::optional<Recorded> parse_entry(std::string_view text) {
  Recorded recorded;
  const std::size_t line = text.find('\n');
  if (line == std::string_view::npos) return std::nullopt;
  const std::string_view tag = text.substr(0, line);
  if (tag == kFolderTag) {
    recorded.kind = PendingEntry::Kind::kFolder;
  } else if (tag != kFileTag) {
    return std::nullopt;
  }
  text.remove_prefix(line + 1);
  auto folder = take_identity(text, kFolderField);
  if (!folder) return std::nullopt;
  recorded.folder = *folder;
  const std::size_t end = text.find('\0');
  if (end == std::string_view::npos) return std::nullopt;
  recorded.path = std::string(text.substr(0, end));
  text.remove_prefix(end + 1);
  if (!text.empty()) {
    recorded.object = take_identity(text, kInodeField);
    if (!recorded.object || !text.empty()) return std::nullopt;
  }
  return recorded;
}

// ---- walking a path without links ----------------------------------------------------------

// An absolute path's folders and its last name, when it has no "." or ".." part.
struct SplitPath {
  std::vector<std::string> folders;
  std::string name;
};

std::optional<SplitPath> split_absolute(std::string_view path) {
  if (!path.starts_with('/')) return std::nullopt;
  SplitPath split;
  std::vector<std::string> parts;
  while (!path.empty()) {
    const std::size_t slash = path.find('/');
    const std::string_view part = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    if (part.empty()) continue;
    if (part == "." || part == "..") return std::nullopt;
    parts.emplace_back(part);
  }
  if (parts.empty()) return std::nullopt;
  split.name = std::move(parts.back());
  parts.pop_back();
  split.folders = std::move(parts);
  return split;
}

// The folder `folders` names from the root, opened one part at a time without following a
// link in any of them: a link anywhere gives nothing.
UniqueFd open_folder_without_links(const std::vector<std::string>& folders) {
  UniqueFd at(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
  for (const std::string& part : folders) {
    if (!at) break;
    at = UniqueFd(::openat(at.get(), part.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  }
  return at;
}

// Removes the folder `name` in `parent` (whose identity is `expected`) with everything in it,
// following no link and staying on its file system.
void remove_tree(int parent, const std::string& name, const Identity& expected, int depth) {
  UniqueFd folder(::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  struct stat info;
  if (!folder || ::fstat(folder.get(), &info) != 0 || identity_of(info) != expected) return;
  std::vector<std::string> names;
  if (DIR* listing = ::fdopendir(::fcntl(folder.get(), F_DUPFD_CLOEXEC, 0))) {
    while (const dirent* entry = ::readdir(listing)) {
      const std::string_view child = entry->d_name;
      if (child != "." && child != "..") names.emplace_back(child);
    }
    ::closedir(listing);
  }
  for (const std::string& child : names) {
    struct stat inner;
    if (::fstatat(folder.get(), child.c_str(), &inner, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!S_ISDIR(inner.st_mode)) {
      ::unlinkat(folder.get(), child.c_str(), 0);
    } else if (inner.st_dev == info.st_dev && depth < kMaxFolderDepth) {
      remove_tree(folder.get(), child, identity_of(inner), depth + 1);
    }
  }
  ::unlinkat(parent, name.c_str(), AT_REMOVEDIR);
}

// Removes what `recorded` names when it is the program's own temporary, as it was recorded.
void remove_recorded(const Recorded& recorded) {
  auto split = split_absolute(recorded.path);
  if (!split) return;
  const bool folder_kind = recorded.kind == PendingEntry::Kind::kFolder;
  const bool ours = folder_kind ? is_temporary_folder_name(split->name)
                                : temporary_owner(split->name).has_value();
  if (!ours) return;
  UniqueFd folder = open_folder_without_links(split->folders);
  struct stat info;
  if (!folder || ::fstat(folder.get(), &info) != 0 || identity_of(info) != recorded.folder) return;
  if (::fstatat(folder.get(), split->name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return;
  if (recorded.object && identity_of(info) != *recorded.object) return;
  if (folder_kind && S_ISDIR(info.st_mode)) {
    remove_tree(folder.get(), split->name, identity_of(info), 0);
  } else if (!folder_kind && S_ISREG(info.st_mode)) {
    ::unlinkat(folder.get(), split->name.c_str(), 0);
  }
}

// Opens an entry (or any file of ours) for its lock: for writing where allowed, since NFS
// grants an exclusive flock only then, else for reading, which flock needs no more than.
int open_for_lock(int folder, const char* name, int create_flags, mode_t mode) {
  constexpr int kFlags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
  int fd = ::openat(folder, name, O_RDWR | kFlags | create_flags, mode);
  if (fd < 0 && errno == EACCES && create_flags == 0)
    fd = ::openat(folder, name, O_RDONLY | kFlags);
  return fd;
}

// Tidies the entry `name` of the journal `journal` when its writer is gone.
void tidy_entry(int journal, const char* name) {
  UniqueFd entry(open_for_lock(journal, name, 0, 0));
  struct stat info;
  if (!entry || ::fstat(entry.get(), &info) != 0 || !S_ISREG(info.st_mode)) return;
  // Held: its writer, or a child of its writer, is still at work.
  if (::flock(entry.get(), LOCK_EX | LOCK_NB) != 0) return;
  // Taken: but the file may have been done with (unlinked, or another one put in its place)
  // between the open and the lock.
  struct stat linked;
  if (::fstatat(journal, name, &linked, AT_SYMLINK_NOFOLLOW) != 0 ||
      identity_of(linked) != identity_of(info)) {
    return;
  }
  if (info.st_size == 0 && info.st_mtime + kUnlockedCreateSeconds > std::time(nullptr)) return;
  if (static_cast<std::uint64_t>(info.st_size) <= kMaxEntryBytes) {
    std::string text(static_cast<std::size_t>(info.st_size), '\0');
    const ssize_t got = ::pread(entry.get(), text.data(), text.size(), 0);
    if (got == static_cast<ssize_t>(text.size())) {
      if (auto recorded = parse_entry(text)) remove_recorded(*recorded);
    }
  }
  ::unlinkat(journal, name, 0);
}

bool is_mkdtemp_letter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

}  // namespace

PendingEntry::PendingEntry(const stdfs::path& journal, const stdfs::path& path, Kind kind) {
  if (journal.empty()) return;
  std::error_code error;
  const stdfs::path absolute = stdfs::absolute(path, error);
  if (error || absolute.filename().empty()) return;
  // The folder with its links resolved, so that the tidy can walk it without following any.
  char* resolved = ::realpath(absolute.parent_path().c_str(), nullptr);
  if (resolved == nullptr) return;
  const std::string recorded_path = (stdfs::path(resolved) / absolute.filename()).string();
  std::free(resolved);
  auto split = split_absolute(recorded_path);
  if (!split) return;
  UniqueFd folder = open_folder_without_links(split->folders);
  struct stat info;
  if (!folder || ::fstat(folder.get(), &info) != 0) return;
  std::string text = std::string(kind == Kind::kFolder ? kFolderTag : kFileTag) + "\n" +
                     identity_text(kFolderField, identity_of(info)) + recorded_path + '\0';
  if (::fstatat(folder.get(), split->name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
      (kind == Kind::kFolder ? S_ISDIR(info.st_mode) : S_ISREG(info.st_mode))) {
    text += identity_text(kInodeField, identity_of(info));
  }

  if (!create_dir_all(journal)) return;
  // A temporary file of ours gives the entry its own name; anything else a fresh one of that
  // form, so that the entry carries the process id either way.
  const std::string name = absolute.filename().string();
  const bool ours = temporary_owner(name) == static_cast<long>(::getpid());
  const stdfs::path entry =
      journal / (ours ? stdfs::path(name) : temporary_beside(path).filename());
  UniqueFd fd(open_for_lock(AT_FDCWD, entry.c_str(), O_CREAT | O_EXCL, 0600));
  if (!fd) return;
  // Without its lock an entry would read as abandoned to every start: better none.
  if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0 ||
      ::write(fd.get(), text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
    ::unlink(entry.c_str());
    return;
  }
  entry_ = entry;
  fd_ = std::move(fd);
  size_ = text.size();
}

PendingEntry& PendingEntry::operator=(PendingEntry&& other) noexcept {
  if (this != &other) {
    done();
    entry_ = std::exchange(other.entry_, {});
    fd_ = std::move(other.fd_);
    size_ = std::exchange(other.size_, 0);
  }
  return *this;
}

void PendingEntry::record_identity(int fd) {
  struct stat info;
  if (!fd_ || ::fstat(fd, &info) != 0) return;
  const std::string line = identity_text(kInodeField, identity_of(info));
  if (::pwrite(fd_.get(), line.data(), line.size(), static_cast<off_t>(size_)) ==
      static_cast<ssize_t>(line.size())) {
    size_ += line.size();
  }
}

void PendingEntry::done() {
  if (entry_.empty()) return;
  // Unlinked before the lock goes, so that no start can take the lock of an entry still named.
  ::unlink(std::exchange(entry_, {}).c_str());
  fd_.reset();
  size_ = 0;
}

bool is_temporary_folder_name(std::string_view name) {
  for (std::string_view prefix : kTemporaryFolderPrefixes) {
    if (!name.starts_with(prefix)) continue;
    const std::string_view random = name.substr(prefix.size());
    return random.size() == kFolderRandomLength &&
           std::all_of(random.begin(), random.end(), is_mkdtemp_letter);
  }
  return false;
}

void remove_journaled_temporaries(const stdfs::path& journal) {
  if (journal.empty()) return;
  UniqueFd folder(::open(journal.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folder) return;
  std::vector<std::string> names;
  if (DIR* listing = ::fdopendir(::fcntl(folder.get(), F_DUPFD_CLOEXEC, 0))) {
    while (const dirent* entry = ::readdir(listing)) {
      // Only names of the entries' form: nothing else in the folder is the tidy's.
      if (temporary_owner(entry->d_name)) names.emplace_back(entry->d_name);
    }
    ::closedir(listing);
  }
  for (const std::string& name : names) tidy_entry(folder.get(), name.c_str());
}

}  // namespace gl::fs
