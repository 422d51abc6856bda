// The journal of pending writes: an entry for each file or folder this process fills outside
// the app folders and will move into place or remove, and for each file it fills in place
// from a whole copy, so that a kill leaves nothing behind for long and nothing half written,
// and the start-up tidy that reads it. Where the journal lives is the platform's
// (platform/pending_journal_dir.h).
#pragma once

#include <cstddef>
#include <filesystem>
#include <string_view>
#include <utility>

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
/// without it); so does a path inside the journal folder, which holds the entries alone.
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

  /// An entry recording that the regular file `target` (open at `target_fd`) is being filled
  /// in place from `copy` (open at `copy_fd`, whole and synced, in the same folder, of
  /// temporary_beside's form), so that a start after a kill finishes the copy and then
  /// removes `copy` (remove_journaled_temporaries); it records both files' device and inode,
  /// the copy's length and change time, and the target's length and change time as they are
  /// before its first byte changes, and is synced before it answers. An empty journal records
  /// nothing. Error: the OS text of the step that failed, the journal unchanged.
  static Result<PendingEntry> copy_in(const std::filesystem::path& journal,
                                      const std::filesystem::path& copy, int copy_fd,
                                      const std::filesystem::path& target, int target_fd);

  /// Records the device and inode of `fd`, the object the entry names, made after the entry
  /// (the entry comes first, so that no kill leaves an object that no entry names).
  void record_identity(int fd);

  /// The descriptor through which the entry's lock is held; -1 without an entry.
  int lock_fd() const { return fd_.get(); }

  /// For a copy_in entry: records the target's length and change time as they are now, after
  /// a change the copy-in made to it, so that a start finishes the copy only into a target
  /// exactly as the copy-in left it. Not synced (a kill keeps it).
  void record_target_state(int target_fd);

  /// For a copy_in entry whose target is whole and synced: the entry names the copy alone from
  /// here on (journal::leftover_copy, synced), so that a kill before the copy goes leaves a
  /// leftover to remove. Error: false, the entry as it was.
  bool record_copy_in_finished();

  /// For a copy_in entry whose copy failed part way: records the target as it is now
  /// (record_target_state), syncs the entry and lets go of its lock, leaving the entry to
  /// the next start.
  void leave_for_next_start(int target_fd);

  /// Removes the entry: the path is in place, or gone.
  void done();

 private:
  std::filesystem::path entry_;
  UniqueFd fd_;
  std::size_t size_ = 0;  // what the entry holds so far
};

/// Whether `name` is that of a folder the program fills and then moves into place or removes,
/// as mkdtemp(3) makes them, each X a letter or digit: "grainledger-stdin-XXXXXX" (the name that
/// leads ExifTool to its standard input), and the plug-in installer's "grainledger-plugin-XXXXXX"
/// (its download) and ".GrainLedger_LR_Plugin.lrdevplugin.new-XXXXXX" (its staging folder).
bool is_temporary_folder_name(std::string_view name);

/// The start-up tidy. Each entry of `journal` whose lock can be taken has lost its writer.
/// A copy-in entry is finished (copy_in_recovery.h: finish_copy_in): its copy written into a
/// target exactly as the copy-in left it, then removed; a target changed since keeps both
/// files, as does a copy touched since, and the entry stays marked to name the copy to the
/// photo's writes until the copy goes; a copy gone leaves the entry while the target is as
/// the copy-in left it, and takes it otherwise; a copy that fails leaves the entry to the
/// next start, with the state it left the target in.
/// Of any other entry, what it names is removed, and the entry: only a regular file of
/// temporary_beside's form, or a folder of is_temporary_folder_name's form with everything in
/// it; only when no part of its path is a link, "." or "..", its folder's device and inode are
/// the recorded ones, and so are its own where recorded. An entry that records no folder (one
/// of an earlier version) or names anything else goes without removing anything. Nothing is
/// touched that an entry whose lock is held names (those entries stay too), nor anything
/// inside the journal folder. A missing journal is nothing to do.
void remove_journaled_temporaries(const std::filesystem::path& journal);

}  // namespace gl::fs
