// ExifTool for previews. Until the locator of the metadata group is in the tree, ExifTool is
// looked up along PATH.
#include "commands/previews/exiftool_path.h"

#include <cerrno>

#include "core/os_error.h"
#include "core/process.h"

namespace gl::previews {

Result<std::filesystem::path> exiftool_path(const App&) {
  if (auto found = process::find_executable("exiftool")) return *found;
  return fail(os_error_text(ENOENT));
}

}  // namespace gl::previews
