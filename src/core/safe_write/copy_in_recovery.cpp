// Copy-ins that a kill or a failure cut short: finished by a start into a target exactly as
// they left it, kept for the user otherwise, and refused to a second write until then.
#include "core/safe_write/copy_in_recovery.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/files/temporary_names.h"
#include "core/safe_write/copy_in_place.h"
#include "core/unique_fd.h"

namespace gl::fs {
namespace {

namespace stdfs = std::filesystem;
using journal::Identity;
using journal::Recorded;

constexpr int kFlags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
constexpr std::string_view kPartlyRewritten =
    "it is left partly rewritten by an earlier write: the next start writes into it the whole "
    "new file kept at {}, and it is not written before that";
constexpr std::string_view kCopyTouched =
    "it is left partly rewritten by an earlier write: the whole new file of that write is kept "
    "at {}, and it is not written before it is replaced or restored";
constexpr std::string_view kCopyGone =
    "it is left partly rewritten by an earlier write: the whole new file of that write, kept at "
    "{}, is gone, and it is not written before it is replaced or restored";
constexpr std::string_view kUnderWay =
    "another write into it is under way; write it again once that one is done";
constexpr std::string_view kKeptForUser =
    "it changed after an earlier write into it was cut short: the whole new file of that "
    "write is kept at {}";

std::string with_copy(std::string_view text, const std::string& copy) {
  std::string filled(text);
  filled.replace(filled.find("{}"), 2, copy);
  return filled;
}

// Whether `recorded` is a copy-in entry naming its copy and a target beside it: an entry
// naming anything else is none of ours.
bool names_a_copy_in(const Recorded& recorded) {
  return recorded.kind == Recorded::Kind::kCopyIn && recorded.object &&
         journal::is_plain_name(recorded.target_name);
}

// Marks the entry: both files stay for the user, and the photo's next write names the copy.
CopyInOutcome keep(int entry, const Recorded& recorded) {
  Recorded kept = recorded;
  kept.kept = true;
  kept.left.reset();
  if (!kept.state) kept.state = journal::TargetState{};
  (void)journal::rewrite_entry(entry, kept);
  return CopyInOutcome::kKept;
}

// How the copy an entry names stands.
enum class CopyFound {
  kAsRecorded,  // the recorded file with its recorded length and change time: the whole copy
  kTouched,     // the recorded file and length, its change time moved (a link made to it, a
                // change of mode or of an attribute, or a write): it may no longer be whole
  kGone,        // nothing at its name, or another file or length: the whole copy is gone
  kUnknown,     // it could not be looked at or opened
};

struct FoundCopy {
  CopyFound found = CopyFound::kUnknown;
  UniqueFd fd;  // kAsRecorded: the copy, open for reading, when asked for
};

CopyFound compare_copy(const Recorded& recorded, const struct stat& info) {
  if (!S_ISREG(info.st_mode) || journal::identity_of(info) != *recorded.object ||
      static_cast<std::uint64_t>(info.st_size) != recorded.copy_size) {
    return CopyFound::kGone;
  }
  return journal::change_time_of(info) == recorded.copy_changed ? CopyFound::kAsRecorded
                                                                : CopyFound::kTouched;
}

// The copy `name` in `folder` as `recorded` names it; opened when it is as recorded and `open`.
FoundCopy find_copy(int folder, const std::string& name, const Recorded& recorded, bool open) {
  struct stat info;
  if (::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
    return {errno == ENOENT ? CopyFound::kGone : CopyFound::kUnknown, {}};
  }
  FoundCopy copy{compare_copy(recorded, info), {}};
  if (copy.found != CopyFound::kAsRecorded || !open) return copy;
  copy.fd.reset(::openat(folder, name.c_str(), O_RDONLY | kFlags));
  if (!copy.fd || ::fstat(copy.fd.get(), &info) != 0) return {CopyFound::kUnknown, {}};
  copy.found = compare_copy(recorded, info);
  if (copy.found != CopyFound::kAsRecorded) copy.fd.reset();
  return copy;
}

// Whether the target, as it is now (`info`), is as the copy-in left it.
bool as_left(const Recorded& recorded, const struct stat& info) {
  if (recorded.state) return journal::target_state_of(info) == *recorded.state;
  // The previous version recorded the target only once its writer gave up: a target it was
  // killed while filling could have been written by anyone since.
  return recorded.left && journal::change_time_of(info) == *recorded.left;
}

// Whether the target at its name in `folder` is the recorded file, as the copy-in left it.
bool target_as_left(int folder, const Recorded& recorded) {
  struct stat info;
  return ::fstatat(folder, recorded.target_name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
         S_ISREG(info.st_mode) && journal::identity_of(info) == recorded.target &&
         as_left(recorded, info);
}

}  // namespace

CopyInOutcome finish_copy_in(const Recorded& recorded, int entry) {
  if (!names_a_copy_in(recorded)) return CopyInOutcome::kForgotten;
  auto folder = journal::open_recorded_folder(recorded);
  if (!folder || !temporary_owner(folder->split.name)) return CopyInOutcome::kForgotten;
  FoundCopy copy = find_copy(folder->fd.get(), folder->split.name, recorded, !recorded.kept);
  const CopyInOutcome stays =
      recorded.kept ? CopyInOutcome::kKept : CopyInOutcome::kLeftToNextStart;
  if (copy.found == CopyFound::kUnknown) return stays;
  if (copy.found == CopyFound::kGone) {
    // The copy-in removes its copy only once its entry names the copy alone: someone else
    // removed this one. A target still as the copy-in left it is part new, with no whole form
    // left anywhere: the entry stays, and refuses its writes until the user restores it.
    return target_as_left(folder->fd.get(), recorded) ? stays : CopyInOutcome::kForgotten;
  }
  if (recorded.kept) return CopyInOutcome::kKept;
  // A link made to the copy, a change of its mode or attributes and a write into it all move
  // its change time alike: a copy touched so may no longer be the whole new file.
  if (copy.found == CopyFound::kTouched) return keep(entry, recorded);

  UniqueFd target(::openat(folder->fd.get(), recorded.target_name.c_str(), O_WRONLY | kFlags));
  struct stat info;
  if (!target || ::fstat(target.get(), &info) != 0 || !S_ISREG(info.st_mode) ||
      journal::identity_of(info) != recorded.target || !as_left(recorded, info)) {
    // Another file at its name, or the photo written since by someone else: the copy may no
    // longer be what it should hold, and may be the one whole form of an earlier photo.
    return keep(entry, recorded);
  }
  // From here on the entry follows this start's own changes, as it did the writer's.
  Recorded filling = recorded;
  filling.left.reset();
  filling.state = journal::target_state_of(info);
  if (!journal::rewrite_entry(entry, filling)) return CopyInOutcome::kLeftToNextStart;
  const auto state_at =
      static_cast<off_t>(journal::entry_text(filling).size() - journal::state_line_size());
  const stdfs::path shown = stdfs::path(recorded.path).parent_path() / recorded.target_name;
  const auto follow = [&] { journal::record_state(entry, state_at, target.get()); };
  if (!copy_in_place(copy.fd.get(), target.get(), shown, follow)) {
    follow();
    ::fsync(entry);
    return CopyInOutcome::kLeftToNextStart;
  }
  // The target is whole: the entry names the copy alone before the copy goes, so that a kill
  // in between leaves a leftover to remove, not a copy-in without its copy.
  if (!journal::rewrite_entry(entry, journal::leftover_copy(recorded))) {
    return CopyInOutcome::kLeftToNextStart;
  }
  if (::fstatat(folder->fd.get(), folder->split.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
      journal::identity_of(info) == *recorded.object) {
    ::unlinkat(folder->fd.get(), folder->split.name.c_str(), 0);
  }
  return CopyInOutcome::kFinished;
}

Result<void> no_copy_in_pending(const stdfs::path& journal, const stdfs::path& photo) {
  struct stat photo_info;
  struct stat folder_info;
  if (journal.empty() || ::stat(photo.c_str(), &photo_info) != 0 || !S_ISREG(photo_info.st_mode) ||
      ::stat(photo.parent_path().c_str(), &folder_info) != 0) {
    return ok();
  }
  const Identity photo_identity = journal::identity_of(photo_info);
  const Identity photo_folder = journal::identity_of(folder_info);
  UniqueFd entries(::open(journal.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!entries) return ok();
  std::vector<std::string> names;
  if (DIR* listing = ::fdopendir(::fcntl(entries.get(), F_DUPFD_CLOEXEC, 0))) {
    while (const dirent* entry = ::readdir(listing)) {
      if (temporary_owner(entry->d_name)) names.emplace_back(entry->d_name);
    }
    ::closedir(listing);
  }
  for (const std::string& name : names) {
    UniqueFd entry(::openat(entries.get(), name.c_str(), O_RDONLY | kFlags));
    struct stat info;
    if (!entry || ::fstat(entry.get(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
    auto recorded = journal::read_entry(entry.get(), info);
    // Only what a start would finish or keep: a target by its plain name beside a copy of ours.
    if (!recorded || !names_a_copy_in(*recorded)) continue;
    auto folder = journal::open_recorded_folder(*recorded);
    if (!folder || !temporary_owner(folder->split.name)) continue;
    struct stat target;
    const bool target_there = ::fstatat(folder->fd.get(), recorded->target_name.c_str(), &target,
                                        AT_SYMLINK_NOFOLLOW) == 0 &&
                              journal::identity_of(target) == recorded->target;
    // An unfinished copy-in: the photo under any of its names. A kept copy: also whatever
    // file now has the photo's name.
    const bool names_photo = (target_there && photo_identity == recorded->target) ||
                             (recorded->kept && photo_folder == recorded->folder &&
                              photo.filename() == recorded->target_name);
    if (!names_photo) continue;
    const CopyFound copy = find_copy(folder->fd.get(), folder->split.name, *recorded, false).found;
    const bool part_new = target_there && S_ISREG(target.st_mode) && as_left(*recorded, target);
    // Neither the whole copy nor the photo as it was left: nothing of the entry's is there.
    if (copy == CopyFound::kGone && !part_new) continue;
    if (::flock(entry.get(), LOCK_EX | LOCK_NB) != 0) return fail(std::string(kUnderWay));
    if (copy == CopyFound::kGone) return fail(with_copy(kCopyGone, recorded->path));
    if (part_new) {
      // A start finishes the copy into a photo as it was left only from the untouched copy.
      if (!recorded->kept && copy != CopyFound::kTouched) {
        return fail(with_copy(kPartlyRewritten, recorded->path));
      }
      return fail(with_copy(kCopyTouched, recorded->path));
    }
    // The photo changed since: told once, the copy is the user's from here on.
    if (recorded->kept) ::unlinkat(entries.get(), name.c_str(), 0);
    return fail(with_copy(kKeptForUser, recorded->path));
  }
  return ok();
}

}  // namespace gl::fs
