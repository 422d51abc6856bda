// The recovery of copy-ins (copy_in.h) that a kill or a failure cut short: the start-up tidy
// finishes each into a target that is exactly as the copy-in left it and keeps both files
// for the user otherwise; and a write of a photo whose copy-in is not finished is refused.
#pragma once

#include <filesystem>
#include <string>

#include "core/result.h"
#include "core/safe_write/journal_entry.h"

namespace gl::fs {

/// What a start did with one copy-in entry whose writer is gone.
enum class CopyInOutcome {
  kFinished,         // the target is whole (or was before the copy went); the entry goes
  kKept,             // the target changed since the copy-in left it, or the copy was touched
                     // (its change time moved): both files stay for the user, and the entry
                     // stays marked to name the copy to the photo's writes
  kForgotten,        // nothing the entry names is ours, or neither the whole copy nor the
                     // target as it was left is there: the entry goes, and nothing is touched
  kLeftToNextStart,  // the copy failed again, or another writer is at work on a file the entry
                     // names, or the whole copy is gone from a target still part new:
                     // everything stays for a later start
};

/// Finishes the copy-in that `recorded` describes (its entry open and locked at `entry`):
/// writes the copy into its target when the copy is as recorded (device and inode, length and
/// change time) and the target is exactly as the copy-in left it (device and inode, and the
/// length and change time recorded after the copy-in's last change; an entry of the previous
/// version, which recorded the change time only when its writer gave up, is trusted only
/// then), both reached without a link; then has the entry name the copy alone and removes
/// the copy. A target found otherwise, or a copy at its device, inode and length whose change
/// time moved (a link made to it, a chmod: it may have been written too), is kept with the
/// copy (kKept, the entry marked so). A copy gone (or another file at its name) leaves the
/// entry while the target is as the copy-in left it: part new, its one whole form lost. While
/// this start copies, the entry follows each change it makes, so that a kill of this start
/// too is finished by the next. An entry already marked kept only waits for the copy to go.
CopyInOutcome finish_copy_in(const journal::Recorded& recorded, int entry);

/// Whether `photo` (a regular file, or nothing) may be written now: not while a copy-in entry
/// of `journal` names it (by device and inode, the entry's target still at its recorded
/// plain name beside a copy of the program's name form). Error, the reason for the write's
/// own message. The photo still as the copy-in left it: "it is left partly rewritten by an
/// earlier write: the next start writes into it the whole new file kept at {copy}, and it
/// is not written before that"; with the copy touched since, "…: the whole new file of that
/// write is kept at {copy}, and it is not written before it is replaced or restored"; with
/// the copy gone, "…: the whole new file of that write, kept at {copy}, is gone, and it is
/// not written before it is replaced or restored". "another write into it is under way;
/// write it again once that one is done". The photo changed since, told once (once a start
/// kept the copy), after which the entry goes and the copy is the user's: "it changed after
/// an earlier write into it was cut short: the whole new file of that write is kept at
/// {copy}".
Result<void> no_copy_in_pending(const std::filesystem::path& journal,
                                const std::filesystem::path& photo);

}  // namespace gl::fs
