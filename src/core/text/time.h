// Time: RFC 3339 reading and writing, the log stamp, local time with its offset.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"

namespace gl::time {

/// An instant in UTC with nanosecond precision.
using Timestamp = std::chrono::sys_time<std::chrono::nanoseconds>;

/// The clock, swappable in tests.
Timestamp now();
void set_clock_for_testing(std::function<Timestamp()> clock);  // empty function restores

enum class Zone { kZ, kOffset };  // "Z" or "+00:00"

/// RFC 3339 in UTC, e.g. "2024-05-01T10:00:00Z" or "2024-05-01T10:00:00.120+00:00": a fraction
/// of 3, 6 or 9 digits only when it is not zero.
std::string format_rfc3339(Timestamp t, Zone zone = Zone::kZ);

/// Reads RFC 3339 with "T", "t" or a space between date and time and "Z", "z", "UTC" or a
/// numeric offset as zone; converts to UTC. Fails with the date parser's messages
/// ("premature end of input", "input contains invalid characters", "input is out of range",
/// "input is not enough for unique date and time", "trailing input", "bad or unsupported format
/// string").
Result<Timestamp> parse_rfc3339(std::string_view text);

/// "%Y-%m-%d %H:%M:%S%.3f UTC" for the debug log.
std::string format_log_stamp(Timestamp t);

/// strftime-style formatting in UTC or in local time (TZ honoured).
std::string format_utc(Timestamp t, const char* strftime_format);
std::string format_local(Timestamp t, const char* strftime_format);

/// Local time with its offset in RFC 3339 form, e.g. "2024-05-01T12:00:00.500+02:00" (a zero
/// offset as "+00:00", never "Z"; the fraction as in format_rfc3339).
std::string format_local_rfc3339(Timestamp t);

/// A local wall-clock time to an instant. A time repeated by a daylight-saving change gives
/// its earlier instant; a skipped time gives nothing.
std::optional<Timestamp> from_local(int year, int month, int day, int hour, int minute, int second,
                                    std::uint32_t nanosecond = 0);

}  // namespace gl::time
