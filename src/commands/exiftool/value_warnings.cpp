// Telling ExifTool's warnings about refused values from those about tags.
#include <algorithm>

#include "commands/exiftool/exiftool.h"

namespace gl::exiftool {
namespace {

constexpr std::string_view kValuePrefixes[] = {"Can't convert ", "Can't encode ",
                                               "Error converting value "};
constexpr std::string_view kMinorMark = "[minor] ";
// How ExifTool ends a warning raised while converting the value back to the tag's form.
constexpr std::string_view kConversionEnd = "ConvInv)";
// How ExifTool ends a warning about the value of one tag: " for Group:Tag".
constexpr std::string_view kForTag = " for ";

bool ends_with_tag_name(std::string_view warning) {
  const size_t at = warning.rfind(kForTag);
  if (at == std::string_view::npos) return false;
  const std::string_view tag = warning.substr(at + kForTag.size());
  return !tag.empty() && tag.find(':') != std::string_view::npos &&
         tag.find(' ') == std::string_view::npos;
}

}  // namespace

bool is_value_warning(std::string_view warning) {
  // ExifTool's notes on what it met in the file, never on what it was asked to write.
  if (warning.starts_with(kMinorMark)) return false;
  for (std::string_view prefix : kValuePrefixes) {
    if (warning.starts_with(prefix)) return true;
  }
  return warning.ends_with(kConversionEnd) || ends_with_tag_name(warning);
}

std::optional<std::string> value_warnings(const RunOutput& output) {
  std::optional<std::string> joined;
  std::vector<std::string> seen;
  for (const std::string& warning : output.warnings()) {
    // One value given under two names ("-ISO=", "-EXIF:ISO=") earns the same line twice.
    if (!is_value_warning(warning) || std::ranges::count(seen, warning) > 0) continue;
    seen.push_back(warning);
    if (joined) {
      *joined += "; " + warning;
    } else {
      joined = warning;
    }
  }
  return joined;
}

}  // namespace gl::exiftool
