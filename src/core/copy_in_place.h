// One file's bytes written into another file's own inode, for a target whose other names
// (hard links) must show the new bytes as well.
#pragma once

#include <filesystem>

#include "core/result.h"

namespace gl::fs {

/// Makes the regular file open for writing at `to` hold exactly the bytes of the file open
/// for reading at `from`, with `from`'s access and modification times (where the caller may
/// set them), by writing into `to` itself: every name of `to` shows the result, and its
/// owner, permission bits, ACL and other extended attributes stay. Space is reserved first
/// (where the file system can), and bytes past `to`'s end are written before any of its own
/// bytes are overwritten, so that a full disk or quota leaves `to` as it was. Synced
/// (sync_file) before it answers. Error: the OS text, a full disk's naming `shown`;
/// not_regular_text(shown) when `to` is not a regular file.
Result<void> copy_in_place(int from, int to, const std::filesystem::path& shown);

}  // namespace gl::fs
