// File-system helpers with the OS error texts of os_error.h; never a library exception text.
#pragma once

#include <sys/stat.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/result.h"
#include "core/unique_fd.h"

namespace gl::fs {

/// The step of a read or write that failed, for callers whose texts tell the steps apart:
/// opening (for a write: the checks of the target and creating the temporary file), reading,
/// writing (syncing and closing included), renaming into place.
enum class FileStep { kOpen, kRead, kWrite, kRename };

/// A failed read or write: the text as ever, and the step it stopped at.
struct FileFailure : Failure {
  FileStep step = FileStep::kOpen;
};

template <class T>
using FileResult = Result<T, FileFailure>;

/// A failed system call: the OS text as ever, and its number, for callers that go on by it
/// (to the next free name after EEXIST, say).
struct OsFailure : Failure {
  int error = 0;
};

/// Whether `a` and `b` describe one file: the same device and inode.
bool same_file(const struct stat& a, const struct stat& b);

/// "/proc/self/fd/{fd}", a name that leads to the very file `fd` holds whatever its own names
/// hold now; `otherwise` where /proc does not show that file there (it is not mounted).
std::filesystem::path descriptor_path(int fd, const std::filesystem::path& otherwise = {});

/// The file `held` holds (an O_PATH descriptor too) opened anew with `flags`: through
/// descriptor_path, so that it is that very file whatever was renamed onto its name since, its
/// permission checked as for any open. Where /proc is not mounted, `name` in `folder` (AT_FDCWD:
/// `name` is a path), never through a link, taken only while it holds that file. Error: the OS
/// text and number of the open; ESTALE when the name holds another file than `held`'s.
Result<UniqueFd, OsFailure> reopen(int held, int flags, int folder,
                                   const std::filesystem::path& name);

/// Creates `path` and every missing parent with mkdir(2), mode 0777 before the umask.
/// An existing folder is success; a file in the way gives "File exists (os error 17)".
Result<void> create_dir_all(const std::filesystem::path& path);

/// The most read_file takes in: far above any text, state or preset file of the program, so
/// that only something that is not such a file stops at it.
constexpr std::uint64_t kMaxReadBytes = 64ull << 20;

/// Opens `path` for reading, following links, without waiting: a FIFO without a writer opens
/// at once instead of blocking the caller forever. Pass the descriptor to require_regular
/// before reading. Error: the OS text.
Result<UniqueFd> open_for_reading(const std::filesystem::path& path);

/// Checks that `fd` (of `path`) is a regular file and makes it blocking again. Errors:
/// "Is a directory (os error 21)" for a folder (what reading it would say), not_regular_text
/// for a FIFO, device or socket. The descriptor stays open either way.
Result<void> require_regular(int fd, const std::filesystem::path& path);

/// open_for_reading and require_regular in one: a regular file open for reading, or the
/// error of either (nothing is left open then).
Result<UniqueFd> open_regular(const std::filesystem::path& path);

/// "Not a regular file: {path}"
std::string not_regular_text(const std::filesystem::path& path);

/// "File is too large to read: {path}"
std::string too_large_text(const std::filesystem::path& path);

/// Reads a whole regular file (open_regular) of at most `limit` bytes. Errors: those of
/// open_regular, the OS text of a failed read, too_large_text(path) past `limit`; only a
/// failed open_for_reading is at FileStep::kOpen, the rest at kRead.
FileResult<std::string> read_file(const std::filesystem::path& path,
                                  std::uint64_t limit = kMaxReadBytes);

/// Creates or truncates `path` and writes `bytes` in place. Error: the OS text; a full disk
/// (or quota) adds ": {path}" to it, and so do the writers below.
Result<void> write_file(const std::filesystem::path& path, std::string_view bytes);

/// Writes `bytes` to `temporary` (created fresh: a leftover is removed first, never followed
/// through a link, created with `mode`), syncs it and renames it over `target`. On failure the
/// temporary file is removed and `target` is untouched. A `target` that is there but is not a
/// regular file (a FIFO, a device, a link to one) is refused with not_regular_text and never
/// replaced; a folder gives "Is a directory (os error 21)". Error: the OS text, with its step.
FileResult<void> write_atomic(const std::filesystem::path& target,
                              const std::filesystem::path& temporary, std::string_view bytes,
                              unsigned mode = 0644);

/// The first half of write_atomic for a batch: writes `bytes` to `temporary`, created fresh
/// as write_atomic creates it, without syncing. On failure nothing is left at `temporary`.
/// A full disk's text names `target`, the file the temporary one is for.
Result<void> write_unsynced(const std::filesystem::path& target,
                            const std::filesystem::path& temporary, std::string_view bytes,
                            unsigned mode = 0644);

/// Writes all of `bytes` to `fd`, writing on after a short write or an interrupted one (EINTR).
/// Error: the OS text.
Result<void> write_all(int fd, std::string_view bytes);

/// write_all for a file written for `target`: a full disk's (or quota's) text adds
/// ": {target}" (write_error_text).
Result<void> write_all(int fd, std::string_view bytes, const std::filesystem::path& target);

/// The OS text of `error`, with ": {target}" for a full disk or quota, whose text alone would
/// not say which of the files a command writes it stopped.
std::string write_error_text(int error, const std::filesystem::path& target);

/// Flushes every file of the file system holding `folder` to the disk (syncfs(2)): one flush
/// for a batch of write_unsynced files before they are renamed into place. Error: the OS text.
Result<void> sync_file_system(const std::filesystem::path& folder);

/// write_atomic with a unique hidden temporary name beside `target` (temporary_beside,
/// temporary_names.h).
FileResult<void> replace_file(const std::filesystem::path& target, std::string_view bytes,
                              unsigned mode = 0644);

/// Gives the file `from` the name `to` only where no entry is (a file, a folder, a link,
/// dangling or not): renameat2's RENAME_NOREPLACE, or, on a file system without it (EINVAL,
/// ENOSYS, ENOTSUP), link(2) and then the removal of `from`. Should that removal fail, the new
/// name is removed again while `from` still names the file, so that it does not stay under
/// both names and is never left under none. Error: the OS text and number of the step that
/// failed, nothing moved: EEXIST ("File exists (os error 17)") for anything at `to`; on a file
/// system without hard links either, link(2)'s (EPERM, say).
Result<void, OsFailure> move_without_replacing(const std::filesystem::path& from,
                                               const std::filesystem::path& to);

/// The names a new file may take, in the order they are tried: "{stem}{suffix}" for number 1,
/// "{stem}_{number}{suffix}" from 2 on.
struct NameSeries {
  std::filesystem::path folder;
  std::string stem;
  std::string suffix;
  unsigned first = 1;  // the number tried first
  std::filesystem::path at(unsigned number) const;
};

/// Puts the written file `temporary` into place as a new file under the first name of
/// `names` that no entry holds, without ever replacing one: the name is taken with a rename
/// that refuses to replace (renameat2's RENAME_NOREPLACE), with link(2) on a file system
/// without it, or, on one without links either, reserved with O_EXCL before the rename, so
/// that two processes saving the same name at once get a file each. `temporary` is gone afterwards.
/// Answers the path taken. Error: the OS text (a name too long for the file system, say).
Result<std::filesystem::path> place_under_first_free_name(const std::filesystem::path& temporary,
                                                          const NameSeries& names);

/// Writes a new file (synced, through a hidden temporary file, temporary_beside) with
/// place_under_first_free_name.
/// Error: the OS text; nothing is left behind then.
Result<std::filesystem::path> create_under_first_free_name(const NameSeries& names,
                                                           std::string_view bytes);

/// Whether the path's text ends in "/": it names a folder, never a file to write.
bool ends_with_separator(std::string_view path);

/// An exclusive advisory lock (flock(2)) that other processes taking the same lock wait for;
/// held until destroyed (closing the last descriptor of the open file releases it). Threads
/// of one process are kept apart by their own mutexes.
class FileLock {
 public:
  explicit FileLock(UniqueFd fd) : fd_(std::move(fd)) {}

 private:
  UniqueFd fd_;
};

/// How long lock_for waits for another process to release a lock.
inline constexpr std::chrono::milliseconds kLockWait{3000};

/// "{target} is in use by another GrainLedger; try again"
std::string in_use_text(const std::filesystem::path& target);

/// Takes the lock of `target`, a file that is read, changed and written back whole by more
/// than one process: the lock file "{name}.lock" beside it, created empty when missing (never
/// through a link) and left in place, since removing it would let two writers hold locks on
/// different files; one left read-only is locked through a read-only descriptor. Waits at
/// most `wait` for another holder, then fails with in_use_text.
/// Never call it holding the store's mutex: take the lock first. The folder must exist.
/// Errors: in_use_text, not_regular_text for something other than a file at the lock's path,
/// or the OS text followed by ": {lock file}".
Result<FileLock> lock_for(const std::filesystem::path& target,
                          std::chrono::milliseconds wait = kLockWait);

}  // namespace gl::fs
