// The journal of pending writes: an entry for each file or folder this process fills outside
// the app folders and for each file it fills in place from a whole copy, and the start-up tidy
// that removes what a killed writer left and finishes the copies it cut short.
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

#include "core/copy_in_place.h"
#include "core/fs.h"
#include "core/os_error.h"
#include "core/temporary_names.h"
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
// A file being filled in place from a whole copy of its new bytes has the kind "copy-in";
// {path} and the inode are then the copy's, and three or four more fields follow:
//
//   copy {length} {seconds} {nanoseconds}\n  (the copy's length and change time)
//   target {device} {inode}\n
//   {target's name, in the same folder}\0
//   left {seconds} {nanoseconds}\n  (the target's change time, once its writer gave up)

constexpr std::string_view kFileTag = "file";
constexpr std::string_view kFolderTag = "folder";
constexpr std::string_view kCopyInTag = "copy-in";
constexpr std::string_view kFolderField = "folder ";
constexpr std::string_view kInodeField = "inode ";
constexpr std::string_view kCopyField = "copy ";
constexpr std::string_view kTargetField = "target ";
constexpr std::string_view kLeftField = "left ";
// Far above any entry (a path is at most 4096 bytes): a larger file is no entry of ours.
constexpr std::size_t kMaxEntryBytes = 16384;
// An empty entry this young may be one whose writer is about to lock it.
constexpr std::time_t kUnlockedCreateSeconds = 60;
// Plug-in folders hold a few levels; deeper ones are no folder of ours.
constexpr int kMaxFolderDepth = 32;
// Followed by mkdtemp's six letters or digits.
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

// A change time, which any write, truncation or change of mode gives a file anew.
struct ChangeTime {
  std::uint64_t seconds = 0;
  std::uint64_t nanoseconds = 0;
  bool operator==(const ChangeTime&) const = default;
};

ChangeTime change_time_of(const struct stat& info) {
  return {static_cast<std::uint64_t>(info.st_ctim.tv_sec),
          static_cast<std::uint64_t>(info.st_ctim.tv_nsec)};
}

// What a whole entry records.
struct Recorded {
  PendingEntry::Kind kind = PendingEntry::Kind::kFile;
  bool copy_in = false;  // kind "copy-in": `path` and `object` are the copy's
  Identity folder;
  std::optional<Identity> object;
  std::string path;
  // Of a copy-in: the copy's length and change time (it is not written again, so a file
  // that took a freed inode number of it shows), and the file being filled, named
  // `target_name` beside it.
  std::uint64_t copy_size = 0;
  ChangeTime copy_changed;
  Identity target;
  std::string target_name;
  std::optional<ChangeTime> left;
};

std::optional<std::uint64_t> parse_number(std::string_view digits) {
  if (digits.size() > 20) return std::nullopt;
  return text::digits_value(digits);
}

// "{field}" and `count` numbers apart by blanks and ended by "\n" at the start of `text`,
// taken off it.
std::optional<std::vector<std::uint64_t>> take_numbers(std::string_view& text,
                                                       std::string_view field, std::size_t count) {
  if (!text.starts_with(field)) return std::nullopt;
  const std::size_t end = text.find('\n');
  if (end == std::string_view::npos) return std::nullopt;
  std::string_view rest = text.substr(field.size(), end - field.size());
  std::vector<std::uint64_t> numbers;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t space = i + 1 < count ? rest.find(' ') : rest.size();
    if (space == std::string_view::npos) return std::nullopt;
    auto number = parse_number(rest.substr(0, space));
    if (!number) return std::nullopt;
    numbers.push_back(*number);
    rest.remove_prefix(std::min(rest.size(), space + 1));
  }
  text.remove_prefix(end + 1);
  return numbers;
}

std::optional<std::pair<std::uint64_t, std::uint64_t>> take_pair(std::string_view& text,
                                                                 std::string_view field) {
  auto numbers = take_numbers(text, field, 2);
  if (!numbers) return std::nullopt;
  return std::pair{(*numbers)[0], (*numbers)[1]};
}

std::optional<Identity> take_identity(std::string_view& text, std::string_view field) {
  auto pair = take_pair(text, field);
  if (!pair) return std::nullopt;
  return Identity{pair->first, pair->second};
}

// Up to a NUL at the start of `text`, taken off it with the NUL.
std::optional<std::string> take_name(std::string_view& text) {
  const std::size_t end = text.find('\0');
  if (end == std::string_view::npos) return std::nullopt;
  std::string name(text.substr(0, end));
  text.remove_prefix(end + 1);
  return name;
}

// The rest of a copy-in entry after the copy's inode: the copy's length and change time, the
// target, and what its writer left.
bool parse_copy_in_fields(std::string_view text, Recorded& recorded) {
  auto copy = take_numbers(text, kCopyField, 3);
  if (!copy) return false;
  recorded.copy_size = (*copy)[0];
  recorded.copy_changed = ChangeTime{(*copy)[1], (*copy)[2]};
  auto target = take_identity(text, kTargetField);
  if (!target) return false;
  recorded.target = *target;
  auto name = take_name(text);
  if (!name) return false;
  recorded.target_name = std::move(*name);
  if (!text.empty()) {
    auto left = take_pair(text, kLeftField);
    if (!left || !text.empty()) return false;
    recorded.left = ChangeTime{left->first, left->second};
  }
  return true;
}

// The entry's record; none for an entry of an earlier version, or anything but a whole one.
std::optional<Recorded> parse_entry(std::string_view text) {
  Recorded recorded;
  const std::size_t line = text.find('\n');
  if (line == std::string_view::npos) return std::nullopt;
  const std::string_view tag = text.substr(0, line);
  if (tag == kFolderTag) {
    recorded.kind = PendingEntry::Kind::kFolder;
  } else if (tag == kCopyInTag) {
    recorded.copy_in = true;
  } else if (tag != kFileTag) {
    return std::nullopt;
  }
  text.remove_prefix(line + 1);
  auto folder = take_identity(text, kFolderField);
  if (!folder) return std::nullopt;
  recorded.folder = *folder;
  auto path = take_name(text);
  if (!path) return std::nullopt;
  recorded.path = std::move(*path);
  if (!text.empty()) {
    recorded.object = take_identity(text, kInodeField);
    if (!recorded.object) return std::nullopt;
  }
  if (recorded.copy_in) {
    if (!recorded.object || !parse_copy_in_fields(text, recorded)) return std::nullopt;
  } else if (!text.empty()) {
    return std::nullopt;
  }
  return recorded;
}

// A copy-in entry as it is written, up to the field its writer adds when it gives up.
std::string copy_in_text(const Recorded& recorded) {
  return std::string(kCopyInTag) + "\n" + identity_text(kFolderField, recorded.folder) +
         recorded.path + '\0' + identity_text(kInodeField, recorded.object.value_or(Identity{})) +
         std::string(kCopyField) + std::to_string(recorded.copy_size) + " " +
         std::to_string(recorded.copy_changed.seconds) + " " +
         std::to_string(recorded.copy_changed.nanoseconds) + "\n" +
         identity_text(kTargetField, recorded.target) + recorded.target_name + '\0';
}

std::string left_text(const ChangeTime& left) {
  return std::string(kLeftField) + std::to_string(left.seconds) + " " +
         std::to_string(left.nanoseconds) + "\n";
}

// Records in the open copy-in entry `entry`, after its first `at` bytes, the change time the
// open target `target` was left with, so that a start finds the target as it was left.
void record_left(int entry, off_t at, int target) {
  struct stat info;
  if (::fstat(target, &info) != 0) return;
  const std::string line = left_text(change_time_of(info));
  if (::pwrite(entry, line.data(), line.size(), at) == static_cast<ssize_t>(line.size()) &&
      ::ftruncate(entry, at + static_cast<off_t>(line.size())) == 0) {
    ::fsync(entry);
  }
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

// A name a file can have in a folder: not empty, no "/", not "." or "..".
bool is_plain_name(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos;
}

// ---- where entries may point ---------------------------------------------------------------

// An object to record: its path with its folder's links resolved, and that folder, open.
struct Located {
  std::string path;
  SplitPath split;
  UniqueFd folder;
  Identity folder_identity;
};

// Error: the errno of the step that failed.
std::optional<Located> locate(const stdfs::path& path, int& error) {
  error = EINVAL;
  std::error_code failed;
  const stdfs::path absolute = stdfs::absolute(path, failed);
  if (failed || absolute.filename().empty()) return std::nullopt;
  // The folder with its links resolved, so that the tidy can walk it without following any.
  char* resolved = ::realpath(absolute.parent_path().c_str(), nullptr);
  if (resolved == nullptr) {
    error = errno;
    return std::nullopt;
  }
  Located located;
  located.path = (stdfs::path(resolved) / absolute.filename()).string();
  std::free(resolved);
  auto split = split_absolute(located.path);
  if (!split) return std::nullopt;
  located.split = std::move(*split);
  located.folder = open_folder_without_links(located.split.folders);
  struct stat info;
  if (!located.folder || ::fstat(located.folder.get(), &info) != 0) {
    error = errno;
    return std::nullopt;
  }
  located.folder_identity = identity_of(info);
  return located;
}

// The journal folder as entries are compared with it: its identity and its resolved parts.
struct JournalPlace {
  Identity identity;
  std::vector<std::string> parts;
};

std::optional<JournalPlace> journal_place(const stdfs::path& journal) {
  char* resolved = ::realpath(journal.c_str(), nullptr);
  if (resolved == nullptr) return std::nullopt;
  auto split = split_absolute(resolved);
  std::free(resolved);
  struct stat info;
  if (!split || ::stat(journal.c_str(), &info) != 0) return std::nullopt;
  JournalPlace place{identity_of(info), std::move(split->folders)};
  place.parts.push_back(std::move(split->name));
  return place;
}

// Whether an object in the folder `folders` (with the identity `folder`) lies inside the
// journal folder, where only entries are: a stale entry naming one of them (a live entry, a
// live write's own) would otherwise have the tidy take it.
bool inside_journal(const std::vector<std::string>& folders, const Identity& folder,
                    const JournalPlace& journal) {
  if (folder == journal.identity) return true;
  return folders.size() >= journal.parts.size() &&
         std::equal(journal.parts.begin(), journal.parts.end(), folders.begin());
}

// ---- the tidy ------------------------------------------------------------------------------

// A name in a folder, as entries name objects.
struct Place {
  Identity folder;
  std::string name;
  bool operator==(const Place&) const = default;
};

// Whatever `recorded` names: its object, and a copy-in's target.
std::vector<Place> places_of(const Recorded& recorded) {
  auto split = split_absolute(recorded.path);
  if (!split) return {};
  std::vector<Place> places{{recorded.folder, split->name}};
  if (recorded.copy_in) places.push_back({recorded.folder, recorded.target_name});
  return places;
}

// The record an open entry holds; none for anything but a whole entry of this version.
std::optional<Recorded> read_entry(int fd, const struct stat& info) {
  if (static_cast<std::uint64_t>(info.st_size) > kMaxEntryBytes) return std::nullopt;
  std::string text(static_cast<std::size_t>(info.st_size), '\0');
  if (::pread(fd, text.data(), text.size(), 0) != static_cast<ssize_t>(text.size())) {
    return std::nullopt;
  }
  return parse_entry(text);
}

enum class CopyInOutcome {
  kFinished,  // the target is whole (or was before the copy went); the entry goes
  kLeft,      // the copy or the target is not as recorded: both stay as they are, the entry goes
  kFailed,    // the copy failed again: everything stays for the next start
};

// Writes a copy-in's copy into its target when both are as recorded, then removes the copy.
// A copy that fails again records in the entry (open at `entry`, locked) the change time it
// left the target with, for the next start to find it as it was left.
CopyInOutcome finish_copy_in(const Recorded& recorded, int entry) {
  auto split = split_absolute(recorded.path);
  if (!split || !temporary_owner(split->name) || !is_plain_name(recorded.target_name) ||
      !recorded.object) {
    return CopyInOutcome::kLeft;
  }
  UniqueFd folder = open_folder_without_links(split->folders);
  struct stat info;
  if (!folder || ::fstat(folder.get(), &info) != 0 || identity_of(info) != recorded.folder) {
    return CopyInOutcome::kLeft;
  }
  constexpr int kFlags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
  UniqueFd copy(::openat(folder.get(), split->name.c_str(), O_RDONLY | kFlags));
  // Removed only once the target was whole and synced.
  if (!copy && errno == ENOENT) return CopyInOutcome::kFinished;
  if (!copy || ::fstat(copy.get(), &info) != 0 || !S_ISREG(info.st_mode) ||
      identity_of(info) != *recorded.object ||
      static_cast<std::uint64_t>(info.st_size) != recorded.copy_size ||
      change_time_of(info) != recorded.copy_changed) {
    return CopyInOutcome::kLeft;
  }
  UniqueFd target(::openat(folder.get(), recorded.target_name.c_str(), O_WRONLY | kFlags));
  if (!target || ::fstat(target.get(), &info) != 0 || !S_ISREG(info.st_mode) ||
      identity_of(info) != recorded.target) {
    return CopyInOutcome::kLeft;
  }
  // Written since its writer gave up on it: the copy may no longer be what it should hold.
  if (recorded.left && change_time_of(info) != *recorded.left) return CopyInOutcome::kLeft;
  const stdfs::path shown = stdfs::path(recorded.path).parent_path() / recorded.target_name;
  if (!copy_in_place(copy.get(), target.get(), shown)) {
    record_left(entry, static_cast<off_t>(copy_in_text(recorded).size()), target.get());
    return CopyInOutcome::kFailed;
  }
  if (::fstatat(folder.get(), split->name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
      identity_of(info) == *recorded.object) {
    ::unlinkat(folder.get(), split->name.c_str(), 0);
  }
  return CopyInOutcome::kFinished;
}

// An entry whose lock the tidy holds: its writer is gone.
struct StaleEntry {
  std::string name;
  UniqueFd fd;
  std::optional<Recorded> recorded;
};

// Each entry of the open journal `journal` of the form its entries have, as the tidy finds
// it: those whose lock is held add what they name to `in_use`, the others are answered.
std::vector<StaleEntry> take_stale_entries(int journal, std::vector<Place>& in_use) {
  std::vector<std::string> names;
  if (DIR* listing = ::fdopendir(::fcntl(journal, F_DUPFD_CLOEXEC, 0))) {
    while (const dirent* entry = ::readdir(listing)) {
      // Only names of the entries' form: nothing else in the folder is the tidy's.
      if (temporary_owner(entry->d_name)) names.emplace_back(entry->d_name);
    }
    ::closedir(listing);
  }
  std::vector<StaleEntry> stale;
  for (std::string& name : names) {
    UniqueFd entry(open_for_lock(journal, name.c_str(), 0, 0));
    struct stat info;
    if (!entry || ::fstat(entry.get(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
    if (::flock(entry.get(), LOCK_EX | LOCK_NB) != 0) {
      // Held: its writer, or a child of its writer, is still at work on what it names.
      if (auto recorded = read_entry(entry.get(), info)) {
        for (Place& place : places_of(*recorded)) in_use.push_back(std::move(place));
      }
      continue;
    }
    // Taken: but the file may have been done with (unlinked, or another one put in its place)
    // between the open and the lock.
    struct stat linked;
    if (::fstatat(journal, name.c_str(), &linked, AT_SYMLINK_NOFOLLOW) != 0 ||
        identity_of(linked) != identity_of(info)) {
      continue;
    }
    if (info.st_size == 0 && info.st_mtime + kUnlockedCreateSeconds > std::time(nullptr)) continue;
    auto recorded = read_entry(entry.get(), info);
    stale.push_back({std::move(name), std::move(entry), std::move(recorded)});
  }
  return stale;
}

// Creates the entry `entry` holding `text` and takes its lock; synced when `durable`.
// Error: the errno of the step that failed, the entry removed again.
int create_entry(const stdfs::path& entry, const std::string& text, bool durable, UniqueFd& out) {
  UniqueFd fd(open_for_lock(AT_FDCWD, entry.c_str(), O_CREAT | O_EXCL, 0600));
  if (!fd) return errno;
  int error = 0;
  // Without its lock an entry would read as abandoned to every start: better none.
  if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
    error = errno;
  } else if (const ssize_t put = ::write(fd.get(), text.data(), text.size());
             put != static_cast<ssize_t>(text.size())) {
    error = put < 0 ? errno : ENOSPC;
  } else if (durable && ::fsync(fd.get()) != 0) {
    error = errno;
  }
  if (error != 0) {
    ::unlink(entry.c_str());
    return error;
  }
  if (durable) {
    // The entry's name too: a copy in place that a crash cut short must find it.
    UniqueFd folder(::open(entry.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder) ::fsync(folder.get());
  }
  out = std::move(fd);
  return 0;
}

}  // namespace

PendingEntry::PendingEntry(const stdfs::path& journal, const stdfs::path& path, Kind kind) {
  if (journal.empty()) return;
  int error = 0;
  auto located = locate(path, error);
  if (!located) return;
  const std::string& name = located->split.name;
  std::string text = std::string(kind == Kind::kFolder ? kFolderTag : kFileTag) + "\n" +
                     identity_text(kFolderField, located->folder_identity) + located->path + '\0';
  struct stat info;
  if (::fstatat(located->folder.get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
      (kind == Kind::kFolder ? S_ISDIR(info.st_mode) : S_ISREG(info.st_mode))) {
    text += identity_text(kInodeField, identity_of(info));
  }

  if (!create_dir_all(journal)) return;
  auto place = journal_place(journal);
  if (!place || inside_journal(located->split.folders, located->folder_identity, *place)) return;
  // A temporary file of ours gives the entry its own name; anything else a fresh one of that
  // form, so that the entry carries the process id either way.
  const bool ours = temporary_owner(name) == static_cast<long>(::getpid());
  const stdfs::path entry =
      journal / (ours ? stdfs::path(name) : temporary_beside(path).filename());
  if (create_entry(entry, text, false, fd_) != 0) return;
  entry_ = entry;
  size_ = text.size();
}

Result<PendingEntry> PendingEntry::copy_in(const stdfs::path& journal, const stdfs::path& copy,
                                           int copy_fd, const stdfs::path& target, int target_fd) {
  PendingEntry recorded;
  if (journal.empty()) return recorded;
  int error = 0;
  auto located = locate(copy, error);
  if (!located) return fail(os_error_text(error));
  struct stat copied;
  struct stat filled;
  if (::fstat(copy_fd, &copied) != 0 || ::fstat(target_fd, &filled) != 0) {
    return fail(last_os_error_text());
  }
  const std::string target_name = target.filename().string();
  if (!is_plain_name(target_name)) return fail(os_error_text(EINVAL));
  Recorded filling;
  filling.copy_in = true;
  filling.folder = located->folder_identity;
  filling.path = located->path;
  filling.object = identity_of(copied);
  filling.copy_size = static_cast<std::uint64_t>(copied.st_size);
  filling.copy_changed = change_time_of(copied);
  filling.target = identity_of(filled);
  filling.target_name = target_name;
  const std::string text = copy_in_text(filling);
  if (auto made = create_dir_all(journal); !made) return made.failure();
  auto place = journal_place(journal);
  if (!place) return fail(last_os_error_text());
  if (inside_journal(located->split.folders, located->folder_identity, *place)) return recorded;
  // A fresh name: the copy's own entry is still there until this one is.
  const stdfs::path entry = journal / temporary_beside(copy).filename();
  if (const int failed = create_entry(entry, text, true, recorded.fd_); failed != 0) {
    return fail(write_error_text(failed, entry));
  }
  recorded.entry_ = entry;
  recorded.size_ = text.size();
  return recorded;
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

void PendingEntry::leave_for_next_start(int target_fd) {
  if (entry_.empty()) return;
  record_left(fd_.get(), static_cast<off_t>(size_), target_fd);
  // The entry stays, its lock let go: to every start, its writer is gone.
  entry_.clear();
  fd_.reset();
  size_ = 0;
}

void PendingEntry::done() {
  if (entry_.empty()) return;
  // Unlinked before the lock goes, so that no start can take the lock of an entry still named.
  ::unlink(std::exchange(entry_, {}).c_str());
  fd_.reset();
  size_ = 0;
}

bool is_temporary_folder_name(std::string_view name) {
  return std::any_of(std::begin(kTemporaryFolderPrefixes), std::end(kTemporaryFolderPrefixes),
                     [&](std::string_view prefix) { return is_mkdtemp_name(name, prefix); });
}

void remove_journaled_temporaries(const stdfs::path& journal) {
  if (journal.empty()) return;
  UniqueFd folder(::open(journal.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folder) return;
  const auto place = journal_place(journal);
  if (!place) return;
  std::vector<Place> in_use;
  std::vector<StaleEntry> stale = take_stale_entries(folder.get(), in_use);
  const auto in_journal = [&](const Recorded& recorded) {
    auto split = split_absolute(recorded.path);
    return !split || inside_journal(split->folders, recorded.folder, *place);
  };
  const auto named_by_a_writer = [&](const Recorded& recorded) {
    for (const Place& named : places_of(recorded)) {
      if (std::find(in_use.begin(), in_use.end(), named) != in_use.end()) return true;
    }
    return false;
  };
  const auto forget = [&](StaleEntry& entry) {
    ::unlinkat(folder.get(), entry.name.c_str(), 0);
    entry.fd.reset();
  };
  // The copies first: a copy that stays is no leftover for the copy's own entry to take.
  for (StaleEntry& entry : stale) {
    if (!entry.recorded || !entry.recorded->copy_in) continue;
    const Recorded& recorded = *entry.recorded;
    // One that another writer is at work on waits for a start after it, as a failed one does;
    // one inside the journal names nothing of ours.
    CopyInOutcome outcome = CopyInOutcome::kLeft;
    if (!in_journal(recorded)) {
      outcome = named_by_a_writer(recorded) ? CopyInOutcome::kFailed
                                            : finish_copy_in(recorded, entry.fd.get());
    }
    if (outcome != CopyInOutcome::kFinished) {
      for (Place& named : places_of(recorded)) in_use.push_back(std::move(named));
    }
    if (outcome == CopyInOutcome::kFailed) {
      entry.fd.reset();
    } else {
      forget(entry);
    }
  }
  for (StaleEntry& entry : stale) {
    if (!entry.fd) continue;
    if (entry.recorded && !in_journal(*entry.recorded) && !named_by_a_writer(*entry.recorded)) {
      remove_recorded(*entry.recorded);
    }
    forget(entry);
  }
}

}  // namespace gl::fs
