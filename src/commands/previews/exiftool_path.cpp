// ExifTool for previews: the program the ExifTool locator finds (or installs).
#include "commands/previews/exiftool_path.h"

#include "commands/exiftool/exiftool.h"

namespace gl::previews {

Result<std::filesystem::path> exiftool_path(const App& app) {
  return exiftool::ensure_exiftool_impl(app);
}

}  // namespace gl::previews
