// What an entry of the journal of pending writes holds, how it is written and read back, and
// the walk without links that the tidy and the copy-in recovery reach what it names by. The
// journal's writer and tidy are pending_journal.h's; the recovery of copies cut short is
// copy_in_recovery.h's.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/unique_fd.h"

namespace gl::fs::journal {

/// A device and inode: which object a name held when it was recorded.
struct Identity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  bool operator==(const Identity&) const = default;
};

/// The device and inode `info` gives.
Identity identity_of(const struct stat& info);

/// A change time, which any write, truncation or change of mode gives a file anew.
struct ChangeTime {
  std::uint64_t seconds = 0;
  std::uint64_t nanoseconds = 0;
  bool operator==(const ChangeTime&) const = default;
};

/// The change time `info` gives.
ChangeTime change_time_of(const struct stat& info);

/// A copy-in's target as a step of the copy left it: its length and change time. Only the
/// copy changes it in between, so a target found otherwise was written by someone else since.
struct TargetState {
  std::uint64_t size = 0;
  ChangeTime changed;
  bool operator==(const TargetState&) const = default;
};

/// The length and change time `info` gives.
TargetState target_state_of(const struct stat& info);

/// What a whole entry records.
struct Recorded {
  enum class Kind { kFile, kFolder, kCopyIn };
  Kind kind = Kind::kFile;
  Identity folder;                 // the folder holding the object
  std::optional<Identity> object;  // the object's own, once it existed
  std::string path;                // absolute, its folder's links resolved
  // Of a copy-in, `path` and `object` being the copy's: the copy's length and change time (it
  // is not written again, so a file that took a freed inode number of it shows), and the file
  // being filled, named `target_name` beside it.
  std::uint64_t copy_size = 0;
  ChangeTime copy_changed;
  Identity target;
  std::string target_name;
  /// The target as the copy-in last left it; none in an entry of the previous version, which
  /// recorded only `left`, the change time its writer gave up at, if it did.
  std::optional<TargetState> state;
  std::optional<ChangeTime> left;
  /// A start found the target or the copy changed and kept both for the user: the entry
  /// stays only to name the copy to the next write of the photo.
  bool kept = false;
};

/// The text of an entry: of a copy-in, up to its state line (the line state_line() gives,
/// always last when written, rewritten in place at a fixed offset) and the kept marker.
std::string entry_text(const Recorded& recorded);

/// "inode {device} {inode}\n": the line an entry of a file or folder gains once the object
/// it names exists.
std::string inode_line(const Identity& object);

/// "state {size} {seconds} {nanoseconds}\n", each number of a fixed width, so that a new state
/// overwrites the old one byte for byte.
std::string state_line(const TargetState& state);

/// The length of every state_line().
std::size_t state_line_size();

/// "kept\n": what a start appends to a copy-in entry whose copy it kept for the user.
std::string_view kept_line();

/// Writes into the open copy-in entry `entry`, at `at` (where its state line is), the state of
/// the open target `target` as it is now. Not synced: a kill keeps what was written, and
/// the points at which the entry must outlive a crash sync it themselves.
void record_state(int entry, off_t at, int target);

/// The entry a copy-in's becomes once its target is whole and synced: an entry of the copy
/// as a file of its own (its folder, path and inode), a leftover for a start to remove.
Recorded leftover_copy(const Recorded& copy_in);

/// Makes the open entry `entry` hold exactly `recorded`'s text, synced. Error: false.
bool rewrite_entry(int entry, const Recorded& recorded);

/// The record of an entry's text; none for an entry of another form, or anything but a
/// whole one. Reads the entries of the previous version as well.
std::optional<Recorded> parse_entry(std::string_view text);

/// The record an open entry holds; none for anything but a whole entry.
std::optional<Recorded> read_entry(int fd, const struct stat& info);

/// An absolute path's folders and its last name, when it has no "." or ".." part.
struct SplitPath {
  std::vector<std::string> folders;
  std::string name;
};

/// `path` split so; none for a relative path, the root, or one with a "." or ".." part.
std::optional<SplitPath> split_absolute(std::string_view path);

/// The folder `folders` names from the root, opened one part at a time without following a
/// link in any of them: a link anywhere gives nothing.
UniqueFd open_folder_without_links(const std::vector<std::string>& folders);

/// A name a file can have in a folder: not empty, no "/", not "." or "..".
bool is_plain_name(std::string_view name);

/// The folder holding what an entry names, open (O_PATH), with the entry's path split.
struct OpenedFolder {
  SplitPath split;
  UniqueFd fd;
};

/// Opens the folder of `recorded`'s path without following a link; none when that fails or
/// the folder there is not the recorded one.
std::optional<OpenedFolder> open_recorded_folder(const Recorded& recorded);

}  // namespace gl::fs::journal
