// Which file a write replaces: the one place every writer of a user's file (a copy, a DNG
// conversion, a tagged photo) asks before it writes beside that file and renames over it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "core/result.h"
#include "core/unique_fd.h"

namespace gl::fs {

/// The file a write to a path replaces, or the new file it makes.
struct WriteTarget {
  /// Where the new file goes: its folder and name as the kernel found them (no link in
  /// between), or the path as given when its folder is not there yet.
  std::filesystem::path path;
  /// A regular file is there now, and these name it.
  bool exists = false;
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
};

/// "Not writing through a dangling link: {path}"
std::string dangling_link_text(const std::filesystem::path& path);

/// "Not writing through a loop of links: {path}"
std::string link_loop_text(const std::filesystem::path& path);

/// Decides which file a write to `path` replaces. The folder and then, for a link at the
/// end, the link itself are opened by the kernel, so that its rules on following links apply
/// as they do to any other program (fs.protected_symlinks: a link another user put in a shared
/// sticky folder is not followed). A link is written through: the file at the end of its
/// chain is the target, in that file's own folder, and the link stays. A folder that is not
/// there yet gives `path` itself, as a new file.
/// Errors: dangling_link_text for a link that names nothing (writing there would make a file
/// the caller never named), link_loop_text for links that go round (or more of them than the
/// kernel follows), "Is a directory (os error 21)" for a folder, not_regular_text(path) for
/// anything else that is not a regular file, else the OS text ("Permission denied (os error
/// 13)" for a link the kernel refuses to follow).
Result<WriteTarget> write_target(const std::filesystem::path& path);

/// A photo held for a write that reads it: the file write_target would choose, opened once.
struct OpenedPhoto {
  WriteTarget target;
  UniqueFd folder;  // the folder target.path is in (O_PATH); none when it is not there yet
  UniqueFd file;    // the regular file at target.path, read-only; none when nothing is there
};

/// "Not following a link another user may have put in a folder anyone may write: {link}"
std::string untrusted_link_text(const std::filesystem::path& link);

/// write_target for a write that reads the file it replaces: the folder, and then the file,
/// are opened once, and what is read, checked and replaced is what these descriptors hold,
/// whatever is renamed onto the names meanwhile. A link at the end is followed hop by hop,
/// each refused where someone else could have put it: one owned by another user than the
/// caller (and root) in a folder anyone may write (o+w, sticky or not), whatever the kernel's
/// fs.protected_symlinks says (it guards sticky folders only, and may be off); the folders on
/// the way to each hop are the kernel's to walk, as for any path. Every other link is
/// followed as write_target follows it. Errors: write_target's, or untrusted_link_text naming
/// the link refused.
Result<OpenedPhoto> open_photo(const std::filesystem::path& path);

}  // namespace gl::fs
