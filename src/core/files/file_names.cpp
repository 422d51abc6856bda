// The rules of the file names the program makes.
#include "core/files/file_names.h"

#include "core/text/text.h"

namespace gl::file_names {

bool is_blank(std::string_view file_name) {
  std::string_view stem = file_name;
  // "..jpg" is cut to "."; a name ending in a dot, such as "a.", is kept whole.
  if (const auto dot = stem.rfind('.'); dot != std::string_view::npos && dot + 1 < stem.size()) {
    stem = stem.substr(0, dot);
  }
  std::size_t at = 0;
  while (at < stem.size()) {
    if (stem[at] == '.') {
      ++at;
    } else if (const std::size_t n = text::white_space_length(stem, at)) {
      at += n;
    } else {
      return false;
    }
  }
  // Also reached with an empty stem, as ".jpg" leaves: the loop never runs.
  return true;
}

}  // namespace gl::file_names
