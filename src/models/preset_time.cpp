// Reading and writing the preset records' date-times.
#include "models/preset_time.h"

#include <string>
#include <string_view>

namespace gl::models {
namespace {

// Turns JSON strings into timestamps and back, reporting unparsable text through the source.
constexpr std::string_view kExpected = "an RFC 3339 formatted date and time string";

}  // namespace

time::Timestamp PresetTimeCodec::read(json::Source& source) {
  const std::string text = source.read_string(kExpected);
  auto parsed = time::parse_rfc3339(text);
  // The dereference below relies on fail not returning.
  if (!parsed) source.fail(parsed.error());
  return *parsed;
}

json::Ordered PresetTimeCodec::write(time::Timestamp value) {
  // The offset read is not kept: 12:00+02:00 goes out as 10:00Z.
  return time::format_rfc3339(value, time::Zone::kZ);
}

}  // namespace gl::models
