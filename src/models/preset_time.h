// The date-time fields of the preset records: relaxed RFC 3339 in, UTC with "Z" out.
#pragma once

#include <string_view>

#include "core/json_record.h"
#include "core/result.h"
#include "core/time.h"

namespace gl::models {

/// Reads a preset date-time: RFC 3339 with "T", "t" or a space between date and time,
/// white space before the zone, and "Z", "UTC" (any case) or a signed offset (the sign may be
/// the minus sign U+2212). Converts to UTC. Errors: the date parser's texts.
Result<time::Timestamp> parse_preset_time(std::string_view text);

/// The JSON codec of `created` and `modified`: a string read by parse_preset_time, written as
/// RFC 3339 in UTC ending in "Z" with a fraction of 3, 6 or 9 digits only when it is not zero.
struct PresetTimeCodec {
  static time::Timestamp read(json::Source& source);
  static json::Ordered write(time::Timestamp value);
};

}  // namespace gl::models
