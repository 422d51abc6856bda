// The copy-in of a whole new file into the very inode of the target that was read, journalled
// before the target's first byte changes.
#include "core/safe_write/copy_in.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <utility>

#include "core/files/file_sync.h"
#include "core/files/fs.h"
#include "core/os_error.h"
#include "core/safe_write/copy_in_place.h"
#include "core/test_seam.h"

namespace gl::fs {

namespace {

constexpr std::string_view kChanged = " changed while it was being written: nothing was replaced";

TestSeam<void(const std::filesystem::path&)> before_copy_in_seam;

}  // namespace

std::string changed_text(std::string_view target) {
  return std::string(target) + std::string(kChanged);
}

void set_before_copy_in_for_testing(std::function<void(const std::filesystem::path&)> hook) {
  before_copy_in_seam.set(std::move(hook));
}

CopyIn::CopyIn(std::filesystem::path copy, std::filesystem::path target,
               std::filesystem::path journal)
    : copy_(std::move(copy)), target_(std::move(target)), journal_(std::move(journal)) {}

Result<void, CopyInError> CopyIn::record(UniqueFd from, int target, int folder) {
  const auto failed = [](std::string text) { return CopyInError{{std::move(text)}}; };
  const auto changed = [this] { return CopyInError{{changed_text(target_.string())}, true}; };
  from_ = std::move(from);
  if (sync_file(from_.get()) != 0) return failed(write_error_text(errno, target_));
  before_copy_in_seam.call([](const std::filesystem::path&) {}, target_);
  // The file that was read, and no other: in a folder others may write, anyone could have
  // renamed a file of theirs onto its name since it was last looked at.
  const std::filesystem::path name = folder == AT_FDCWD ? target_ : target_.filename();
  auto opened = reopen(target, O_WRONLY | O_NONBLOCK, folder, name);
  if (!opened && opened.failure().error == ESTALE) return changed();
  if (!opened) return failed(opened.error());
  to_ = std::move(opened).value();
  struct stat info;
  if (::fstat(to_.get(), &info) != 0) return failed(last_os_error_text());
  if (!S_ISREG(info.st_mode)) return failed(not_regular_text(target_));
  // Written into all the same, it would leave the name showing another file than the one the
  // user asked to write: refused, the photo left as it was.
  struct stat named;
  if (::fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
      !same_file(named, info)) {
    return changed();
  }
  // Until the target is whole again the copy is the one whole form of the new bytes: the
  // journal says so before the target changes, and a start after a kill finishes the copy.
  auto filling = PendingEntry::copy_in(journal_, copy_, from_.get(), target_, to_.get());
  if (!filling) return failed(filling.error());
  entry_ = std::move(filling).value();
  return {};
}

Result<void> CopyIn::fill() {
  auto copied = copy_in_place(from_.get(), to_.get(), target_,
                              [this] { entry_.record_target_state(to_.get()); });
  if (copied) {
    // Synced already; a close that fails all the same says the bytes may not be there.
    if (const int error = to_.close(); error != 0 && error != EINTR) {
      copied = CopyInFailure{{write_error_text(error, target_)}, true};
    }
  }
  if (copied) {
    (void)entry_.record_copy_in_finished();
    ::unlink(copy_.c_str());
    entry_.done();
    return ok();
  }
  if (!copied.failure().target_changed) return fail(copied.error());
  // The target is part new: the copy, whole, is left for the next start to finish it from.
  copy_kept_ = true;
  const std::string part_new =
      copied.error() + "; " + target_.string() + " is left partly rewritten";
  if (entry_.lock_fd() < 0)
    return fail(part_new + ": the whole new file is kept at " + copy_.string());
  entry_.leave_for_next_start(to_.get());
  return fail(part_new + ": the next start writes into it the whole new file kept at " +
              copy_.string());
}

}  // namespace gl::fs
