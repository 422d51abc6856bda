// A journalled private folder holding one link to ExifTool's standard input.
#include "commands/exiftool/stdin_alias.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "core/files/fs.h"
#include "core/os_error.h"
#include "core/random.h"
#include "core/unique_fd.h"

namespace gl::exiftool {
namespace {

constexpr std::string_view kFolderPrefix = "grainledger-stdin-";
constexpr std::size_t kFolderLetters = 6;
constexpr std::string_view kName = "photo";
constexpr const char* kStandardInput = "/dev/stdin";
constexpr const char* kNoDataDir = "no app data dir";
// Six random letters taken by someone else this many times in a row is no chance.
constexpr int kAttempts = 16;

}  // namespace

Result<void> StdinAlias::create(const std::string& extension) {
  if (journal_.empty()) return fail(kNoDataDir);
  if (auto made = fs::create_dir_all(journal_); !made) return made.failure();
  std::error_code error;
  const std::filesystem::path parent = std::filesystem::absolute(journal_, error).parent_path();
  if (error) return fail(os_error_text(error.value()));
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    const std::filesystem::path folder =
        parent / (std::string(kFolderPrefix) + random::hex_digits(kFolderLetters));
    // The entry first, so that no kill leaves a folder that no entry names.
    entry_ = fs::PendingEntry(journal_, folder, fs::PendingEntry::Kind::kFolder);
    if (::mkdir(folder.c_str(), 0700) != 0) {
      const int failed = errno;
      entry_.done();
      if (failed == EEXIST) continue;
      return fail(os_error_text(failed));
    }
    fs::UniqueFd opened(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (opened) entry_.record_identity(opened.get());
    path_ = folder / (std::string(kName) + extension);
    if (!opened || ::symlinkat(kStandardInput, opened.get(), path_.filename().c_str()) != 0) {
      const std::string failed = last_os_error_text();
      remove();
      return fail(failed);
    }
    if (entry_.lock_fd() >= 0) kept_.emplace(entry_.lock_fd());
    return ok();
  }
  return fail(os_error_text(EEXIST));
}

void StdinAlias::remove() {
  kept_.reset();
  if (path_.empty()) return;
  ::unlink(path_.c_str());
  ::rmdir(path_.parent_path().c_str());
  path_.clear();
  entry_.done();
}

StdinAlias::~StdinAlias() { remove(); }

}  // namespace gl::exiftool
