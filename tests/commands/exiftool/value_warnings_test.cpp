// Telling ExifTool's warnings about refused values from those about tags.
#include <gtest/gtest.h>

#include <utility>

#include "commands/exiftool/exiftool.h"

namespace gl::exiftool {
namespace {

// Runs is_value_warning over a table of ExifTool messages, each paired with the answer it must
// give: true when a value was refused, false otherwise.
TEST(ValueWarningTest, TellsValuesFromTags) {
  // The word "value" does not decide it: "Value above int16u maximum" is about a value, while
  // "Shift value for a photo" is not.
  const std::pair<const char*, bool> cases[] = {
      {"Not a floating point number for ExifIFD:FocalLength", true},
      {"Not an integer for ExifIFD:FocalLengthIn35mmFormat", true},
      {"Value above int16u maximum for IFD0:ISO", true},
      {"Can't convert ExifIFD:MeteringMode (not in PrintConv)", true},
      {"Invalid date/time (use YYYY:mm:dd HH:MM:SS[.ss][+/-HH:MM|Z]) in "
       "ExifIFD:DateTimeOriginal (PrintConvInv)",
       true},
      {"Sorry, EXIF:LensManufacturer doesn't exist or isn't writable", false},
      {"Sorry, ShutterSpeed is not writable", false},
      {"Tag 'XMP-grainledger:ISO' is not defined", false},
      {"[minor] Fixed incorrect URI for xmlns:MicrosoftPhoto", false},
      {"Shift value for a photo taken on a day of rain", false},
  };
  for (const auto& [warning, about_a_value] : cases) {
    // The message is printed on a mismatch, and the remaining rows still run.
    EXPECT_EQ(is_value_warning(warning), about_a_value) << warning;
  }
}

}  // namespace
}  // namespace gl::exiftool
