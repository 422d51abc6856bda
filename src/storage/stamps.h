// The "Created" and "Modified" stamps of preset files: local wall-clock time to the second.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/text/time.h"

namespace gl::storage {

/// The instant in the machine's local zone as "%Y-%m-%d %H:%M:%S" (fraction dropped).
std::string format_stamp(time::Timestamp instant);

/// Trimmed text read as RFC 3339 (any zone), else as local "%Y-%m-%d %H:%M:%S". A local time
/// repeated by a daylight-saving change reads as its earlier instant; a skipped one, or any
/// other text, gives nothing.
std::optional<time::Timestamp> parse_stamp(std::string_view text);

struct Stamps {
  time::Timestamp created;
  time::Timestamp modified;
};

/// Completes the times read from a file: created falls back to the file's creation time (now
/// when the system gives none), modified to the created time decided.
Stamps stamps_for(const std::filesystem::path& file, std::optional<time::Timestamp> created,
                  std::optional<time::Timestamp> modified);

}  // namespace gl::storage
