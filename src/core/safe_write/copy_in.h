// The copy-in: a target with other names (hard links) given a whole new file's bytes in its
// own inode, recorded in the journal of pending writes so that a kill at any moment leaves
// every name showing the target as it was or whole with the new bytes.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "core/result.h"
#include "core/safe_write/pending_journal.h"
#include "core/unique_fd.h"

namespace gl::fs {

/// "{target} changed while it was being written: nothing was replaced"
std::string changed_text(std::string_view target);

/// A failed copy-in: the text as ever, and whether the target's name had been given to another
/// file than the one the copy-in was to write into (nothing was written then).
struct CopyInError : Failure {
  bool name_changed = false;
};

/// One copy-in of the file `copy` (temporary_beside's form, beside `target`) into `target`,
/// journalled in `journal` (an empty one records nothing, and a kill can then leave the
/// target part new). The copy is synced, and the journal records that the target is being
/// filled from it (a copy-in entry, synced, with the target's length and change time before
/// its first byte changes, then after each change), before the target's first byte changes;
/// the entry goes only once the target is whole and synced and the copy removed. A start
/// after a kill finishes the copy into a target exactly as the copy-in left it
/// (copy_in_recovery.h).
class CopyIn {
 public:
  CopyIn(std::filesystem::path copy, std::filesystem::path target, std::filesystem::path journal);

  /// Syncs `from` (the copy, open for reading), opens for writing the very file `target` holds
  /// (a descriptor of the file that was read, any mode; reopen: never another file renamed
  /// onto its name since, never a FIFO waited on), checks that the target's name (in `folder`,
  /// AT_FDCWD: the target's path) still holds that file, and writes the copy-in entry. Until it
  /// answers, the copy's own temporary entry must stay; after, it may go. Error:
  /// changed_text(target) marked name_changed when the name holds another file or a link;
  /// otherwise the OS text of the first step that failed (a full disk's text names the
  /// target; not_regular_text(target)); the target untouched either way.
  Result<void, CopyInError> record(UniqueFd from, int target, int folder);

  /// After record(): writes the copy into the target (copy_in_place) and removes the copy.
  /// A write that fails before the target's own bytes are overwritten leaves it as it was;
  /// one that fails after leaves the copy, the one whole form, to the next start (the entry
  /// stays, its lock let go: copy_kept()), and says so. Error: the OS text, or with the target
  /// part new that text followed by "; {target} is left partly rewritten: the next start
  /// writes into it the whole new file kept at {copy}" (without a journal: "; {target} is left
  /// partly rewritten: the whole new file is kept at {copy}").
  Result<void> fill();

  /// Whether the copy must stay where it is: the one whole form of a target left part new.
  bool copy_kept() const { return copy_kept_; }

 private:
  std::filesystem::path copy_;
  std::filesystem::path target_;
  std::filesystem::path journal_;
  UniqueFd from_;
  UniqueFd to_;
  PendingEntry entry_;
  bool copy_kept_ = false;
};

/// Has record() call `hook` with the target's path after the copy is synced and before the
/// target is opened: the last moment someone could give the target's name to another file
/// before the copy-in looks. An empty function removes it.
void set_before_copy_in_for_testing(std::function<void(const std::filesystem::path& target)> hook);

}  // namespace gl::fs
