// Carrying out confirmed renames: in place within the photo's folder, never over a file.
#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "commands/rename/rename.h"
#include "commands/rename/rename_internal.h"
#include "core/files/fs.h"

namespace gl::rename {
namespace {

bool exists_following_links(const std::filesystem::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

struct FolderId {
  dev_t device;
  ino_t inode;
  bool operator==(const FolderId&) const = default;
};

std::optional<FolderId> folder_id(const std::filesystem::path& folder) {
  struct stat info {};
  const std::filesystem::path p = folder.empty() ? std::filesystem::path(".") : folder;
  if (::stat(p.c_str(), &info) != 0) return std::nullopt;
  return FolderId{info.st_dev, info.st_ino};
}

// The names, and the files already there, decide these, so a list that holds one is refused
// before any photo is renamed, not half-way through. The rename itself still never replaces a
// file that appears meanwhile.
Result<void> check_new_names(const std::vector<RenamePreview>& pairs) {
  for (const RenamePreview& pair : pairs) {
    const std::string name = resolve_destination_path(pair.new_path).filename().string();
    if (name.empty() || name == "." || name == "..") {
      return fail("Invalid new file name: " + pair.new_path);
    }
    if (auto problem = new_name_problem(pair.old_path, pair.new_path)) {
      return fail(std::move(*problem));
    }
  }
  if (auto problem = same_new_name_problem(pairs)) return fail(std::move(*problem));
  if (auto problem = existing_target_problem(pairs)) return fail(std::move(*problem));
  return ok();
}

}  // namespace

std::filesystem::path resolve_existing_path(const std::string& path) {
  std::filesystem::path joined = resolve_destination_path(path);
  std::error_code error;
  std::filesystem::path canonical = std::filesystem::canonical(joined, error);
  return error ? joined : canonical;
}

Result<void> apply_file_rename(const std::vector<RenamePreview>& pairs) {
  if (auto checked = check_new_names(pairs); !checked) return checked;
  for (const RenamePreview& pair : pairs) {
    const std::filesystem::path from = resolve_existing_path(pair.old_path);
    const std::filesystem::path to = resolve_destination_path(pair.new_path);
    if (!exists_following_links(from)) {
      return fail("Source file does not exist: " + pair.old_path);
    }
    const std::string exists_text = "Destination file already exists: " + pair.new_path;
    if (exists_following_links(to)) return fail(exists_text);

    // The new name must stay in the folder that really holds the photo (a link's target
    // included). A new folder that cannot be read makes the rename itself fail below.
    auto old_folder = folder_id(from.parent_path());
    auto new_folder = folder_id(to.parent_path());
    if (old_folder && new_folder && *old_folder != *new_folder) {
      return fail("Refusing to move " + pair.old_path + " to another folder: " + pair.new_path);
    }

    if (auto moved = fs::move_without_replacing(from, to); !moved) {
      if (moved.failure().error == EEXIST) return fail(exists_text);
      return fail("Failed to rename " + pair.old_path + ": " + moved.error());
    }
  }
  return ok();
}

}  // namespace gl::rename
