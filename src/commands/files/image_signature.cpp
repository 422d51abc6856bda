// The image check of a file on disk, on the one table in core/files/image_signature.
#include "commands/files/image_signature.h"

#include <unistd.h>

#include <filesystem>

#include "core/files/fs.h"

namespace gl::files {

image::Verdict looks_like_image(const std::string& path, const std::string& resolved_path) {
  auto opened = fs::open_regular(path);
  if (!opened) return {};
  const int fd = opened->get();
  auto verdict = image::judge_file(fd, std::filesystem::path(path).filename().string());
  if (verdict.image && resolved_path != path) {
    verdict = image::judge_file(fd, std::filesystem::path(resolved_path).filename().string());
  }
  return verdict;
}

}  // namespace gl::files
