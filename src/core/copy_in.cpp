// The copy-in of a whole new file into a target's own inode, journalled before the target's
// first byte changes.
#include "core/copy_in.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <utility>

#include "core/copy_in_place.h"
#include "core/file_sync.h"
#include "core/fs.h"
#include "core/os_error.h"

namespace gl::fs {

CopyIn::CopyIn(std::filesystem::path copy, std::filesystem::path target,
               std::filesystem::path journal)
    : copy_(std::move(copy)), target_(std::move(target)), journal_(std::move(journal)) {}

Result<void> CopyIn::record(UniqueFd from) {
  from_ = std::move(from);
  if (sync_file(from_.get()) != 0) return fail(write_error_text(errno, target_));
  // Non-blocking: a FIFO put at the target's name is refused, never waited on.
  to_.reset(::open(target_.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!to_) return fail(last_os_error_text());
  struct stat info;
  if (::fstat(to_.get(), &info) != 0) return fail(last_os_error_text());
  if (!S_ISREG(info.st_mode)) return fail(not_regular_text(target_));
  // Until the target is whole again the copy is the one whole form of the new bytes: the
  // journal says so before the target changes, and a start after a kill finishes the copy.
  auto filling = PendingEntry::copy_in(journal_, copy_, from_.get(), target_, to_.get());
  if (!filling) return filling.failure();
  entry_ = std::move(filling).value();
  return ok();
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
