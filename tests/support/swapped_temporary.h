// Someone who may write the photo's folder swapping the closed new file for a link to a file of
// another's (a victim file), at the moment a test chooses: after the child wrote it, or just
// before it is renamed over the photo. A swap between two system calls cannot be produced any
// other way, so the tests reach it through TemporaryFile's commit-step seam.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <ostream>
#include <string>

#include "core/safe_write/temporary_file.h"
#include "support/test_files.h"
#include "support/xattr_folder.h"

namespace gl::testing {

/// What takes the swapped name: a link to the victim file, a FIFO (which would hold up
/// whatever opened it to write), or a file of someone else's.
enum class SwapKind { kSymlink, kHardLink, kFifo, kFile };

inline const char* swap_name(SwapKind kind) {
  switch (kind) {
    case SwapKind::kSymlink:
      return "symlink";
    case SwapKind::kHardLink:
      return "hard link";
    case SwapKind::kFifo:
      return "FIFO";
    case SwapKind::kFile:
      return "file";
  }
  return "";
}

/// Everything about a file that a write must leave alone.
struct FileState {
  mode_t mode = 0;
  uid_t owner = 0;
  gid_t group = 0;
  std::string bytes;
  std::map<std::string, std::string> attributes;

  static FileState of(const std::filesystem::path& path) {
    struct stat info {};
    ::lstat(path.c_str(), &info);
    return {info.st_mode & 07777, info.st_uid, info.st_gid, read_file(path), attributes_of(path)};
  }
  bool operator==(const FileState&) const = default;
  friend std::ostream& operator<<(std::ostream& out, const FileState& state) {
    out << "mode " << std::oct << state.mode << std::dec << ", owner " << state.owner << ":"
        << state.group << ", " << state.bytes.size() << " bytes, attributes";
    for (const auto& [name, value] : state.attributes) out << " " << name << "=" << value;
    return out;
  }
};

/// A private file of another's (0600, a user.* attribute, bytes of its own) in a folder of its
/// own beside the shared one, on the same file system so that a hard link can reach it.
inline std::filesystem::path make_victim(const std::filesystem::path& folder) {
  std::filesystem::create_directories(folder);
  const std::filesystem::path victim =
      folder / "\xD0\xBB\xD0\xB8\xD1\x87\xD0\xBD\xD0\xBE\xD0\xB5.txt";
  write_file(victim, "the victim's own bytes");
  ::chmod(victim.c_str(), 0600);
  set_attribute(victim, "user.victim.note", "private");
  return victim;
}

/// While alive, at `step` of every commit (of the first `times` ones, when given) the temporary
/// file is moved away (kept at "{temporary}.moved") and what `kind` says takes its name.
class SwapTemporary {
 public:
  SwapTemporary(gl::fs::CommitStep step, SwapKind kind, std::filesystem::path victim,
                int times = -1)
      : victim_(std::move(victim)) {
    gl::fs::set_commit_step_for_testing(
        [this, step, kind, times](gl::fs::CommitStep at, const std::filesystem::path& temporary) {
          if (at != step || swaps_ == times) return;
          std::error_code ignored;
          std::filesystem::rename(temporary, temporary.string() + ".moved", ignored);
          switch (kind) {
            case SwapKind::kSymlink:
              std::filesystem::create_symlink(victim_, temporary, ignored);
              break;
            case SwapKind::kHardLink:
              std::filesystem::create_hard_link(victim_, temporary, ignored);
              break;
            case SwapKind::kFifo:
              ::mkfifo(temporary.c_str(), 0666);
              break;
            case SwapKind::kFile:
              write_file(temporary, "someone else's file");
              break;
          }
          temporary_ = temporary;
          ++swaps_;
        });
  }
  ~SwapTemporary() { gl::fs::set_commit_step_for_testing({}); }
  SwapTemporary(const SwapTemporary&) = delete;
  SwapTemporary& operator=(const SwapTemporary&) = delete;

  int swaps() const { return swaps_; }
  /// The temporary name swapped last.
  const std::filesystem::path& temporary() const { return temporary_; }

 private:
  std::filesystem::path victim_;
  std::filesystem::path temporary_;
  int swaps_ = 0;
};

}  // namespace gl::testing
