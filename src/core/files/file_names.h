// What a file name the program makes may be: one a file browser shows, and one a file system
// can hold.
#pragma once

#include <cstddef>
#include <string_view>

namespace gl::file_names {

/// The longest last component of a path, in bytes, that Linux file systems hold (NAME_MAX).
inline constexpr std::size_t kMaxNameBytes = 255;

/// True when the part of `file_name` before its last extension (a final "." and at least one
/// character after it) holds nothing but "." and Unicode white space (the White_Space
/// property: the blank, tab to carriage return, the no-break space, the Unicode spaces):
/// "..jpg", " .jpg", ".jpg", "", "\u00a0.tif". Such a name shows as nothing in a file browser
/// and is easily taken for another file or for the folder itself. A byte that is not UTF-8
/// is not blank.
bool is_blank(std::string_view file_name);

}  // namespace gl::file_names
