// One file's bytes written into another file's own inode, for a target whose other names
// (hard links) must show the new bytes as well.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>

#include "core/result.h"

namespace gl::fs {

/// A failed copy_in_place: the text as ever, and whether any of the target's own bytes had
/// been overwritten (it is then neither its old bytes nor the new ones).
struct CopyInFailure : Failure {
  bool target_changed = false;
};

/// Makes the regular file open for writing at `to` hold exactly the bytes of the file open
/// for reading at `from`, with `from`'s access and modification times (where the caller may
/// set them), by writing into `to` itself: every name of `to` shows the result, and its
/// owner, permission bits, ACL and other extended attributes stay. Space is reserved first
/// (where the file system can), and bytes past `to`'s end are written before any of its own
/// bytes are overwritten; a failure before the first of those (a full disk or quota as the
/// tail is written, say) leaves `to` byte for byte as it was, the added tail cut off again.
/// A failure after it (a copy-on-write file system may refuse an overwrite the reservation
/// did not cover; any I/O error) leaves `to` part new, reported as target_changed: only the
/// caller's `from` is then whole. Synced (sync_file) before it answers. `changed`, when
/// given, is called after each change to `to` (its space, each write, its length, its times),
/// so that a journal can follow the state it is left in. Error: the OS text, a full disk's
/// naming `shown`; not_regular_text(shown) when `to` is not a regular file.
Result<void, CopyInFailure> copy_in_place(int from, int to, const std::filesystem::path& shown,
                                          const std::function<void()>& changed = {});

/// The moments of copy_in_place a test can stop at: before anything is written, before each
/// write past the old end, before each write over the old bytes.
enum class CopyStep { kBegin, kTail, kHead };

/// Has copy_in_place call `step` with each step and the offset its write starts at: 0 goes
/// on, an errno fails that write with it. An empty function restores the plain copy.
void set_copy_steps_for_testing(std::function<int(CopyStep step, off_t at)> step);

}  // namespace gl::fs
