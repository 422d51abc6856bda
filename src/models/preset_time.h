// The date-time fields of the preset records: relaxed RFC 3339 in, UTC with "Z" out.
#pragma once

#include "core/json/json_record.h"
#include "core/text/time.h"

namespace gl::models {

/// The JSON codec of `created` and `modified`. Reads a string in RFC 3339 with "T", "t" or a
/// space between date and time, white space before the zone, and "Z", "UTC" (any case) or a
/// signed offset as zone, converted to UTC; refuses with the date parser's texts. Writes RFC
/// 3339 in UTC ending in "Z" with a fraction of 3, 6 or 9 digits only when it is not zero.
struct PresetTimeCodec {
  static time::Timestamp read(json::Source& source);
  static json::Ordered write(time::Timestamp value);
};

}  // namespace gl::models
