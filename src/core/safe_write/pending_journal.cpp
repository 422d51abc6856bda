// The journal of pending writes: the writer of an entry for each file or folder this process
// fills outside the app folders and for each file it fills in place from a whole copy, and the
// start-up tidy that removes what a killed writer left and hands the copies it cut short to
// their recovery (copy_in_recovery.h). What an entry holds is journal_entry.h's.
#include "core/safe_write/pending_journal.h"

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

#include "core/files/fs.h"
#include "core/files/temporary_names.h"
#include "core/os_error.h"
#include "core/safe_write/copy_in_recovery.h"
#include "core/safe_write/journal_entry.h"

namespace gl::fs {
namespace {

namespace stdfs = std::filesystem;

using journal::Identity;
using journal::identity_of;
using journal::open_folder_without_links;
using journal::Recorded;
using journal::split_absolute;
using journal::SplitPath;

// An empty entry this young may be one whose writer is about to lock it.
constexpr std::time_t kUnlockedCreateSeconds = 60;
// Plug-in folders hold a few levels; deeper ones are no folder of ours.
constexpr int kMaxFolderDepth = 32;
// Followed by mkdtemp's six letters or digits.
constexpr std::string_view kTemporaryFolderPrefixes[] = {
    "grainledger-stdin-",
    "grainledger-plugin-",
    ".GrainLedger_LR_Plugin.lrdevplugin.new-",
};

// ---- removing what an entry names ----------------------------------------------------------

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
  const bool folder_kind = recorded.kind == Recorded::Kind::kFolder;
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
  if (recorded.kind == Recorded::Kind::kCopyIn)
    places.push_back({recorded.folder, recorded.target_name});
  return places;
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
      if (auto recorded = journal::read_entry(entry.get(), info)) {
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
    auto recorded = journal::read_entry(entry.get(), info);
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
  Recorded recorded;
  recorded.kind = kind == Kind::kFolder ? Recorded::Kind::kFolder : Recorded::Kind::kFile;
  recorded.folder = located->folder_identity;
  recorded.path = located->path;
  struct stat info;
  if (::fstatat(located->folder.get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
      (kind == Kind::kFolder ? S_ISDIR(info.st_mode) : S_ISREG(info.st_mode))) {
    recorded.object = identity_of(info);
  }
  const std::string text = journal::entry_text(recorded);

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
  if (!journal::is_plain_name(target_name)) return fail(os_error_text(EINVAL));
  Recorded filling;
  filling.kind = Recorded::Kind::kCopyIn;
  filling.folder = located->folder_identity;
  filling.path = located->path;
  filling.object = identity_of(copied);
  filling.copy_size = static_cast<std::uint64_t>(copied.st_size);
  filling.copy_changed = journal::change_time_of(copied);
  filling.target = identity_of(filled);
  filling.target_name = target_name;
  // The target before its first byte changes; each change of the copy-in records it anew.
  filling.state = journal::target_state_of(filled);
  const std::string text = journal::entry_text(filling);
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
  const std::string line = journal::inode_line(identity_of(info));
  if (::pwrite(fd_.get(), line.data(), line.size(), static_cast<off_t>(size_)) ==
      static_cast<ssize_t>(line.size())) {
    size_ += line.size();
  }
}

void PendingEntry::record_target_state(int target_fd) {
  if (!fd_ || size_ < journal::state_line_size()) return;
  journal::record_state(fd_.get(), static_cast<off_t>(size_ - journal::state_line_size()),
                        target_fd);
}

bool PendingEntry::record_copy_in_finished() {
  struct stat info;
  if (!fd_ || ::fstat(fd_.get(), &info) != 0) return false;
  auto recorded = journal::read_entry(fd_.get(), info);
  if (!recorded || recorded->kind != Recorded::Kind::kCopyIn) return false;
  const Recorded leftover = journal::leftover_copy(*recorded);
  if (!journal::rewrite_entry(fd_.get(), leftover)) return false;
  size_ = journal::entry_text(leftover).size();
  return true;
}

void PendingEntry::leave_for_next_start(int target_fd) {
  if (entry_.empty()) return;
  record_target_state(target_fd);
  ::fsync(fd_.get());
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
    if (!entry.recorded || entry.recorded->kind != Recorded::Kind::kCopyIn) continue;
    const Recorded& recorded = *entry.recorded;
    // One that another writer is at work on waits for a start after it, as a failed one does;
    // one inside the journal names nothing of ours.
    CopyInOutcome outcome = CopyInOutcome::kForgotten;
    if (!in_journal(recorded)) {
      outcome = named_by_a_writer(recorded) ? CopyInOutcome::kLeftToNextStart
                                            : finish_copy_in(recorded, entry.fd.get());
    }
    if (outcome != CopyInOutcome::kFinished) {
      for (Place& named : places_of(recorded)) in_use.push_back(std::move(named));
    }
    if (outcome == CopyInOutcome::kLeftToNextStart || outcome == CopyInOutcome::kKept) {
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
