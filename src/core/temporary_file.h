// Files written beside their target and renamed into place once whole, with a journal of the
// ones that lie outside the app folders, so that a kill leaves nothing behind for long.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "core/result.h"

namespace gl::fs {

/// A temporary file beside `target` (fs::temporary_beside's name), renamed over the target by
/// commit(). While it exists, an entry in `journal` (a folder) records its absolute path, so
/// that a start after a kill can remove it (remove_journaled_temporaries); an empty `journal`
/// records nothing. Removed with its entry whichever other way the write ends.
class TemporaryFile {
 public:
  TemporaryFile(std::filesystem::path target, std::filesystem::path journal);
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  ~TemporaryFile();

  /// Removes stale temporary files of the same target (remove_stale_temporaries_of), records
  /// the file in the journal and creates it exclusively with `mode`, never through a link.
  /// Error: the OS text of the create (a journal that cannot be written does not stop it).
  Result<void> create(unsigned mode);

  /// create() without the file, for a child process to create (ExifTool's "-o" refuses a
  /// file that exists): the name is journalled, and removed whichever way the write ends.
  void reserve();

  int fd() const { return fd_; }
  const std::filesystem::path& path() const { return path_; }

  /// Closes the file and renames it over the target. It is synced first only when a file is
  /// at the target: a crash could otherwise replace a whole earlier file with an empty one,
  /// while a new target loses nothing that existed before. A reserved file is renamed as its
  /// writer left it: the child that wrote it did not sync it, as it would not have synced a
  /// rewrite in place either. Error: the OS text of the first step that failed; a full
  /// disk's text names the target.
  Result<void> commit();

 private:
  std::filesystem::path target_;
  std::filesystem::path path_;
  std::filesystem::path entry_;
  int fd_ = -1;
  bool created_ = false;
  bool committed_ = false;
};

/// The OS text of `error`, with ": {target}" for a full disk or quota, whose text alone would
/// not say which of the files a command writes it stopped.
std::string write_error_text(int error, const std::filesystem::path& target);

/// Removes the temporary files beside `target` that writes of it by a process no longer
/// running left there (only names of fs::temporary_beside's form for that target's name).
void remove_stale_temporaries_of(const std::filesystem::path& target);

/// Removes every temporary file `journal` records whose writing process is gone, and its
/// entry; entries of running processes stay. Only a regular file whose name is the entry's
/// own (fs::temporary_beside's form) is removed. A missing journal is nothing to do.
void remove_journaled_temporaries(const std::filesystem::path& journal);

}  // namespace gl::fs
