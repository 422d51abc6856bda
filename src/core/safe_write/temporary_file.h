// Files written beside their target and renamed into place once whole, each recorded in the
// journal of pending writes (pending_journal.h) while it is not.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/process/process.h"
#include "core/result.h"
#include "core/safe_write/copy_in.h"
#include "core/safe_write/pending_journal.h"
#include "core/unique_fd.h"

namespace gl::fs {

/// A temporary file beside `target` (temporary_beside's name), renamed over the target by
/// commit(). While it exists, a PendingEntry in `journal` records it, so that a start after a
/// kill can remove it; an empty `journal` records nothing. Removed with its entry whichever
/// other way the write ends, but for the whole copy commit_into_target() leaves to the next
/// start. Nothing else in the target's folder is looked at or removed.
class TemporaryFile {
 public:
  TemporaryFile(std::filesystem::path target, std::filesystem::path journal);
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  ~TemporaryFile();

  /// Records the file in the journal and creates it exclusively with `mode`, never through a
  /// link, in `folder`: a descriptor of the target's folder (write_target's, say), kept
  /// open by the caller for as long as this object lives, through which commit() and the
  /// removal go too; -1: by path. Error: the OS text of the create (a journal that cannot be
  /// written does not stop it).
  Result<void> create(unsigned mode, int folder = -1);

  /// The new file for a child to write into through a descriptor (its stdout), never by name:
  /// created exclusively in `folder` (a descriptor of the target's folder, kept open by the
  /// caller for as long as this object lives; -1: by path), never through a link, mode 0600
  /// whatever the umask, readable and writable, and journalled. It is open as fd() from the
  /// start, so that nothing put at its name later is ever taken for it; the rename and the
  /// removal go through `folder` too. Every child that process::run starts on this thread while
  /// it lives holds the entry's lock with it, so that the entry outlives this program for as
  /// long as that child may still write the file. Call it on the thread that runs the child.
  /// Error: the OS text of the create.
  Result<void> create_for_child(int folder);

  /// After the child that the file was made for has ended: from here on the owner, mode,
  /// attributes and sync given to it reach that file through fd(), and commit() checks that the
  /// file it renames over the target is this one. Opens nothing. Error: "No such file or
  /// directory (os error 2)" when create_for_child() made no file.
  Result<void> open_child_file();

  int fd() const { return fd_.get(); }
  const std::filesystem::path& path() const { return path_; }

  /// Closes the file and renames it over the target. It is synced first whenever a file is
  /// at the target, one that a child wrote too: a crash could otherwise replace a
  /// whole earlier file with an empty one, while a new target loses nothing that existed
  /// before. A file of create_for_child() is synced through its descriptor, and after the
  /// rename the target must be that file. Error: the OS text of the first step that failed; a
  /// full disk's text names the target; swapped_text(path()) when the name no longer holds
  /// the file create_for_child() made (nothing is renamed then);
  /// renamed_other_text when another file took the temporary name just before the rename (the
  /// target then holds that file).
  Result<void> commit();

  /// commit() for a target that must never be replaced, of a file create() made by path: the
  /// file takes the target's name only
  /// where nothing is (renameat2's RENAME_NOREPLACE; a link and an unlink where the file
  /// system lacks it). Not synced, since nothing is replaced. Error: "File exists (os error
  /// 17)" when anything is at the target (a link included), else the OS text of the step that
  /// failed; the file is then removed.
  Result<void> commit_as_new();

  /// commit() for a target with other names (hard links): the file's bytes are written into
  /// the inode `target` holds (a descriptor of the target as it was read) and the file is
  /// removed, so that every name of the target shows them and it keeps its owner, mode and
  /// extended attributes (CopyIn, copy_in.h, which says what a kill or a failure at each
  /// moment leaves, and refuses a target whose name another file took). The file's own entry
  /// goes once the copy-in's stands. Error: CopyIn's; a file left part way stays for the next
  /// start.
  Result<void, CopyInError> commit_into_target(int target);

 private:
  std::filesystem::path target_;
  std::filesystem::path path_;
  std::filesystem::path journal_;
  PendingEntry entry_;
  /// Whether the name still holds the file create_for_child() made (true for any other).
  bool name_holds_written_file() const;
  /// The directory descriptor names are taken in, and a name as given to it.
  int at() const;
  std::filesystem::path in_folder(const std::filesystem::path& path) const;

  int folder_ = -1;             // the folder of create() or create_for_child(), the caller's
  bool child_writing_ = false;  // a file of create_for_child() the child has not ended on

  std::optional<process::KeptOpenByChildren> kept_;  // while made for a child
  UniqueFd fd_;
  std::optional<struct stat> written_;  // the file made for the child
  bool created_ = false;
  bool committed_ = false;
  bool foreign_ = false;         // something else than the child's file took the name: left alone
  bool left_for_start_ = false;  // the one whole copy of a target left part new
};

/// "{temporary} is not the file that was written there: a link or another file took its name"
std::string swapped_text(const std::filesystem::path& temporary);

/// "{target} now holds another file than the one written: a link or another file took the
/// name {temporary} just before it was renamed"
std::string renamed_other_text(const std::filesystem::path& target,
                               const std::filesystem::path& temporary);

/// The moments at which a test may change what a temporary name holds, as someone sharing
/// the folder could: after the child wrote the file, and before the rename into place.
enum class CommitStep { kOpenChildFile, kRename };

/// Calls `hook` at each CommitStep with the temporary's path; an empty function removes it.
void set_commit_step_for_testing(
    std::function<void(CommitStep step, const std::filesystem::path& temporary)> hook);

}  // namespace gl::fs
