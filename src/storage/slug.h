// The file-name part derived from a preset's name.
#pragma once

#include <cstddef>
#include <limits>
#include <string>
#include <string_view>

#include "storage/preset_kind.h"

namespace gl::storage {

/// ASCII letters, digits, "-" and "_" kept; the accented letters of the table folded to
/// lower-case ASCII; every other character "_"; spaces "_"; "_" trimmed at both ends;
/// "unnamed" when nothing is left.
std::string preset_slug(std::string_view name);

/// NAME_MAX of the file systems the presets folder lives on.
inline constexpr std::size_t kMaxFileNameBytes = 255;

/// What every preset file name keeps free for the counter that tells presets of one name
/// apart: "_" and the most digits the counter can have ("_4294967295").
inline constexpr std::size_t kCounterRoom = 1 + std::numeric_limits<unsigned>::digits10 + 1;

/// The stem "{kind prefix}{slug}" of the files of a preset of `kind` named `name`. A slug too
/// long for the file system is cut, on a character boundary and without "_" at its new end,
/// so that "{stem}_{counter}.txt" fits kMaxFileNameBytes whatever the counter: any name can
/// be saved, and the name itself is kept whole inside the file.
std::string preset_file_stem(PresetKind kind, std::string_view name);

}  // namespace gl::storage
