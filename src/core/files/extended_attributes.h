// A file's extended attributes (file-manager tags and ratings, ACLs, security labels) carried
// over to the new file that replaces it.
#pragma once

#include <filesystem>

#include "core/result.h"

namespace gl::fs {

/// Gives the open file `to` the extended attributes of `from` (links followed), access ACL
/// and security label included, and removes those of `to` that `from` lacks (such as an ACL
/// it took from its folder's default), so that `to` carries what `from` does. `to` is reached
/// through its descriptor alone: whatever is put at its name meanwhile is never touched. An
/// attribute that the file system or the caller's rights refuse to read, set or remove is
/// passed over: the file is as good as its rights let it be.
/// Error: the OS text of any other failure (a full disk, an I/O error).
Result<void> copy_extended_attributes(const std::filesystem::path& from, int to);

}  // namespace gl::fs
