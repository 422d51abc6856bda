// Reading and writing the preset records' date-times.
#include "models/preset_time.h"

#include <string>

namespace gl::models {
namespace {

constexpr std::string_view kExpected = "an RFC 3339 formatted date and time string";
constexpr std::string_view kMinusSign = "\xE2\x88\x92";  // U+2212
// "YYYY-MM-DD HH:MM:SS" comes before any zone.
constexpr std::size_t kZoneEarliest = 19;

}  // namespace

Result<time::Timestamp> parse_preset_time(std::string_view text) {
  // The minus sign is only ever a zone's sign; the shared reader takes the ASCII one.
  std::size_t minus = text.rfind(kMinusSign);
  if (minus != std::string_view::npos && minus >= kZoneEarliest &&
      text.find(kMinusSign) == minus) {
    std::string ascii(text.substr(0, minus));
    ascii += '-';
    ascii += text.substr(minus + kMinusSign.size());
    return time::parse_rfc3339(ascii);
  }
  return time::parse_rfc3339(text);
}

time::Timestamp PresetTimeCodec::read(json::Source& source) {
  std::string text = source.read_string(kExpected);
  auto parsed = parse_preset_time(text);
  if (!parsed) source.fail(parsed.error());
  return *parsed;
}

json::Ordered PresetTimeCodec::write(time::Timestamp value) {
  return time::format_rfc3339(value, time::Zone::kZ);
}

}  // namespace gl::models
