// Files written beside their target and renamed into place once whole, with a journal of the
// ones that lie outside the app folders, so that a kill leaves nothing behind for long, and
// the start-up tidy that reads it.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/process.h"
#include "core/result.h"
#include "core/unique_fd.h"

namespace gl::fs {

/// An entry in the journal of pending writes (`journal`, a folder) naming `path`, a file or
/// folder this process is filling and will move into place or remove again, so that a start
/// after a kill removes what is left (remove_journaled_temporaries). It records the path with
/// its folder's links resolved, that folder's device and inode, and the object's own once it
/// exists; and it holds a lock (flock(2)) on itself for as long as it lives, which tells a
/// start that its writer is still at work, whatever machine or PID namespace that writer runs
/// in. The entry goes with the object or with done(); the path itself is its owner's to
/// remove. An empty journal, or one that cannot be written, records nothing (the work goes on
/// without it).
class PendingEntry {
 public:
  enum class Kind { kFile, kFolder };
  PendingEntry() = default;
  PendingEntry(const std::filesystem::path& journal, const std::filesystem::path& path, Kind kind);
  PendingEntry(PendingEntry&& other) noexcept
      : entry_(std::exchange(other.entry_, {})),
        fd_(std::move(other.fd_)),
        size_(std::exchange(other.size_, 0)) {}
  PendingEntry& operator=(PendingEntry&& other) noexcept;
  PendingEntry(const PendingEntry&) = delete;
  PendingEntry& operator=(const PendingEntry&) = delete;
  ~PendingEntry() { done(); }

  /// Records the device and inode of `fd`, the object the entry names, made after the entry
  /// (the entry comes first, so that no kill leaves an object that no entry names).
  void record_identity(int fd);

  /// The descriptor through which the entry's lock is held; -1 without an entry.
  int lock_fd() const { return fd_.get(); }

  /// Removes the entry: the path is in place, or gone.
  void done();

 private:
  std::filesystem::path entry_;
  UniqueFd fd_;
  std::size_t size_ = 0;  // what the entry holds so far
};

/// A temporary file beside `target` (fs::temporary_beside's name), renamed over the target by
/// commit(). While it exists, a PendingEntry in `journal` records it, so that a start after a
/// kill can remove it; an empty `journal` records nothing. Removed with its entry whichever
/// other way the write ends. Nothing else in the target's folder is looked at or removed.
class TemporaryFile {
 public:
  TemporaryFile(std::filesystem::path target, std::filesystem::path journal);
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  ~TemporaryFile();

  /// Records the file in the journal and creates it exclusively with `mode`, never through a
  /// link. Error: the OS text of the create (a journal that cannot be written does not stop it).
  Result<void> create(unsigned mode);

  /// create() without the file, for a child process to create (ExifTool's "-o" refuses a
  /// file that exists): the name is journalled, and removed whichever way the write ends.
  /// Every child that process::run starts on this thread while the name is reserved holds the
  /// entry's lock with it, so that the entry outlives this program for as long as that child
  /// may still write the file. Call it on the thread that runs the child.
  void reserve();

  int fd() const { return fd_.get(); }
  const std::filesystem::path& path() const { return path_; }

  /// Closes the file and renames it over the target. It is synced first whenever a file is
  /// at the target, a reserved one that a child wrote too: a crash could otherwise replace a
  /// whole earlier file with an empty one, while a new target loses nothing that existed
  /// before. Error: the OS text of the first step that failed; a full disk's text names the
  /// target.
  Result<void> commit();

  /// commit() for a target that must never be replaced: the file takes the target's name only
  /// where nothing is (renameat2's RENAME_NOREPLACE; a link and an unlink where the file
  /// system lacks it). Not synced, since nothing is replaced. Error: "File exists (os error
  /// 17)" when anything is at the target (a link included), else the OS text of the step that
  /// failed; the file is then removed.
  Result<void> commit_as_new();

  /// commit() for a target with other names (hard links): the file's bytes are written into
  /// the target's own inode (copy_in_place) and the file is removed, so that every name of the
  /// target shows them and it keeps its owner, mode and extended attributes. The file is
  /// synced and leaves the journal before the target's first byte is overwritten: a kill in
  /// the middle leaves it whole beside the target, where no later start removes it. Error:
  /// the OS text of the first step that failed (a target that is a link: "Too many levels
  /// of symbolic links (os error 40)"); a full disk's text names the target.
  Result<void> commit_into_target();

 private:
  std::filesystem::path target_;
  std::filesystem::path path_;
  std::filesystem::path journal_;
  PendingEntry entry_;
  std::optional<process::KeptOpenByChildren> kept_;  // while reserved for a child
  UniqueFd fd_;
  bool created_ = false;
  bool committed_ = false;
};

/// The OS text of `error`, with ": {target}" for a full disk or quota, whose text alone would
/// not say which of the files a command writes it stopped.
std::string write_error_text(int error, const std::filesystem::path& target);

/// Whether `name` is that of a folder the plug-in installer fills and then moves into place
/// or removes, as mkdtemp(3) makes them: "grainledger-plugin-XXXXXX" (its download) and
/// ".GrainLedger_LR_Plugin.lrdevplugin.new-XXXXXX" (its staging folder), each X a letter or
/// digit.
bool is_temporary_folder_name(std::string_view name);

/// The start-up tidy. Each entry of `journal` whose lock can be taken has lost its writer:
/// what it names is removed, and the entry. Only a regular file of temporary_beside's form,
/// or a folder of is_temporary_folder_name's form with everything in it, is removed; only
/// when no part of its path is a link, "." or "..", its folder's device and inode are the
/// recorded ones, and so are its own where recorded. An entry that records no folder (one of
/// an earlier version) or names anything else goes without removing anything. Entries whose
/// lock is held stay, as does what they name. A missing journal is nothing to do.
void remove_journaled_temporaries(const std::filesystem::path& journal);

}  // namespace gl::fs
