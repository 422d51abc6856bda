// Which file a write replaces: the one place, and the one rule on links, every writer of a
// user's file (a copy, a DNG conversion, a tagged, erased or imported photo) asks before it
// writes beside that file and renames over it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "core/result.h"
#include "core/unique_fd.h"

namespace gl::fs {

/// The file a write to a path replaces, or the new file it makes.
struct WriteTarget {
  /// Where the new file goes: its folder and name as the walk found them (no link in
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

/// "Not following a link another user may have put in a folder others may write: {link}"
std::string untrusted_link_text(const std::filesystem::path& link);

/// The file a write replaces, with the folder it is in held open: a descriptor of the folder the
/// walk judged and ended in, through which the new file is created, renamed and removed, so
/// that it goes into that folder whatever is renamed onto the names on the way since.
struct HeldTarget {
  WriteTarget target;
  UniqueFd folder;  // O_PATH; none when a folder on the way is not there yet
};

/// Decides which file a write to `path` replaces. The path is walked one name at a time and
/// every link on it, a folder's or the file's own, is judged before it is followed: followed
/// when it is the caller's or root's, or when it is in a folder that nobody but the caller and
/// root may write; refused otherwise (someone else could have put it there: their link in a
/// folder anyone, or a group, may write, sticky or not), whatever the kernel's
/// fs.protected_symlinks says (it guards sticky folders only, and may be off). The owner
/// judged and the text followed come from one descriptor of the link. A link is written
/// through: the file at the end of its chain is the target, in that file's own folder, and the
/// link stays. A folder that is not there yet gives `path` itself, as a new file.
/// Errors: untrusted_link_text naming the link refused; dangling_link_text for a link that
/// names nothing (writing there would make a file the caller never named); link_loop_text for
/// links that go round (or more of them than the kernel follows); "Is a directory (os error
/// 21)" for a folder, not_regular_text(path) for anything else that is not a regular file,
/// else the OS text. The folder the walk ended in is held (HeldTarget).
Result<HeldTarget> write_target(const std::filesystem::path& path);

/// A folder that could not be made or opened, or a link on the way refused.
struct FolderFailure : Failure {
  bool link = false;  // a link refused, in write_target's texts; else the OS text of a step
};

/// The folder `path` names, walked by write_target's walk and its rule on links, each folder
/// missing on the way made (mkdir's 0777 before the umask) inside the folder walked so far and
/// then opened without following whatever holds its name by then: no folder is made or opened
/// through a link someone else may have put. Answers the folder's descriptor (O_PATH). Errors:
/// write_target's for a link (FolderFailure::link); "File exists (os error 17)" for a file on
/// the way, else the OS text of the step that failed.
Result<UniqueFd, FolderFailure> make_folders(const std::filesystem::path& path);

/// A photo held for a write that reads it: the file write_target would choose, opened once.
struct OpenedPhoto {
  WriteTarget target;
  UniqueFd folder;  // the folder target.path is in (O_PATH); none when it is not there yet
  UniqueFd file;    // the regular file at target.path, read-only; none when nothing is there
};

/// write_target for a write that reads the file it replaces, by the same walk and the same
/// rule on links: the folder, and then the file, are opened once, and what is read, checked
/// and replaced is what these descriptors hold, whatever is renamed onto the names meanwhile.
/// Errors: write_target's.
Result<OpenedPhoto> open_photo(const std::filesystem::path& path);

/// Has the walk call `hook` with each link's path once it is judged and before its text is
/// read; an empty function removes it.
void set_link_judged_for_testing(std::function<void(const std::filesystem::path& link)> hook);

/// Has write_target, hold_write_target and open_photo call `hook` with the path they were given
/// once its walk has ended, before anything is done with what it found; an empty function
/// removes it.
void set_path_walked_for_testing(std::function<void(const std::filesystem::path& path)> hook);

}  // namespace gl::fs
