// The rename metadata: ExifTool's JSON answer turned into the seven texts, by the fill rules.
#include <gtest/gtest.h>

#include <string>

#include "commands/rename/rename.h"
#include "support/expect.h"

namespace gl::rename {
namespace {

// The json text is placed straight after the SourceFile member, so it must be empty or begin with
// a comma.
struct FillCase {
  const char* what;
  std::string json;  // the members of the first object
  PhotoMetadata expected;
};

class MetadataFill : public ::testing::TestWithParam<FillCase> {};

// The expected value is a whole PhotoMetadata, so a case also fails when a field it does not
// mention gets filled.
TEST_P(MetadataFill, Fields) {
  auto metadata = read_exiftool_json("[{\"SourceFile\":\"/r/a.jpg\"" + GetParam().json + "}]");
  ASSERT_OK(metadata);
  EXPECT_EQ(*metadata, GetParam().expected);
}

// The first of DateTimeOriginal, CreateDate and ModifyDate that holds text wins. A true or null is
// passed over, but an empty text counts and ends the search. The text is taken as it stands,
// fractions and time zone included.
PhotoMetadata date(std::string d) { return {std::move(d), "", "", "", "", "", ""}; }
// Nothing is filled without a usable Model, even if Make is there. Make goes in front with a space
// and is not checked for repetition, so "Canon" and "Canon AE-1" give "Canon Canon AE-1". A
// numeric model keeps its written digits: 1.50 does not become 1.5.
PhotoMetadata camera(std::string c) { return {"", std::move(c), "", "", "", "", ""}; }
// Only a JSON integer that fits a signed 64-bit number is accepted. A fraction, a quoted "400" or
// 18446744073709551615 leaves the field empty.
PhotoMetadata speed(std::string s) { return {"", "", "", "", std::move(s), "", ""}; }
// Text is kept as it is. Numbers are rounded with halves going away from zero, so 49.5 gives 50mm
// and -0.5 gives -1mm, and 1e12 is held at the largest signed 32-bit value.
PhotoMetadata focal(std::string f) { return {"", "", "", "", "", std::move(f), ""}; }
// A leading "f/" or "ƒ/" is dropped before the "f" is put in front, so "f/2.8" and 2.8 both give
// f2.8, and an empty text leaves a bare "f". Numbers are written without exponent or trailing
// zero: 1e-7 gives f0.0000001 and 4.0 gives f4. Unlike the dates, the choice goes by presence: a
// null MaxApertureValue still keeps FNumber from being used.
PhotoMetadata aperture(std::string a) { return {"", "", "", "", "", "", std::move(a)}; }

// New cases need names that still differ once every character other than a letter or digit has
// become an underscore, because GoogleTest refuses duplicate parameter names.
INSTANTIATE_TEST_SUITE_P(
    ExifToolJson, MetadataFill,
    ::testing::Values(
        FillCase{"nothing", "", PhotoMetadata{}},
        FillCase{"every field",
                 R"(,"DateTimeOriginal":"2024:05:01 10:20:30","Make":"Nikon","Model":"FM2",)"
                 R"("LensModel":"Nikkor 50mm","ISO":400,"Source":"Kodak Portra 400",)"
                 R"("FocalLength":"50.0 mm","MaxApertureValue":1.8,"FNumber":8.0)",
                 PhotoMetadata{"2024:05:01 10:20:30", "Nikon FM2", "Nikkor 50mm",
                               "Kodak Portra 400", "ISO 400", "50.0 mm", "f1.8"}},
        FillCase{"date from CreateDate", R"(,"CreateDate":"2024:01:01 00:00:00","ModifyDate":"x")",
                 date("2024:01:01 00:00:00")},
        FillCase{"date from ModifyDate", R"(,"ModifyDate":"2023:02:03 04:05:06.50+01:00")",
                 date("2023:02:03 04:05:06.50+01:00")},
        FillCase{"date that is no text is passed over",
                 R"(,"DateTimeOriginal":true,"CreateDate":null,"ModifyDate":"2023:02:03 04:05:06")",
                 date("2023:02:03 04:05:06")},
        FillCase{"empty date text still counts",
                 R"(,"DateTimeOriginal":"","ModifyDate":"2023:02:03 04:05:06")", date("")},
        FillCase{"make and model", R"(,"Make":"Canon","Model":"Canon AE-1")",
                 camera("Canon Canon AE-1")},
        FillCase{"model alone", R"(,"Model":"FM2")", camera("FM2")},
        FillCase{"empty make", R"(,"Make":"","Model":"FM2")", camera("FM2")},
        FillCase{"make alone", R"(,"Make":"Nikon")", camera("")},
        FillCase{"numeric model", R"(,"Make":"Hasselblad","Model":500)", camera("Hasselblad 500")},
        FillCase{"numeric model as written", R"(,"Model":1.50)", camera("1.50")},
        FillCase{"model that is an object", R"(,"Make":"Nikon","Model":{"a":1})", camera("")},
        FillCase{"numeric lens and source", R"(,"LensModel":80,"Source":400)",
                 PhotoMetadata{"", "", "80", "400", "", "", ""}},
        FillCase{"ISO integer", R"(,"ISO":400)", speed("ISO 400")},
        FillCase{"ISO negative integer", R"(,"ISO":-3)", speed("ISO -3")},
        FillCase{"ISO float", R"(,"ISO":400.5)", speed("")},
        FillCase{"ISO text", R"(,"ISO":"400")", speed("")},
        FillCase{"ISO beyond 64 bits", R"(,"ISO":18446744073709551615)", speed("")},
        FillCase{"focal length text", R"(,"FocalLength":"50.0 mm")", focal("50.0 mm")},
        FillCase{"focal length number rounded", R"(,"FocalLength":49.5)", focal("50mm")},
        FillCase{"focal length negative half", R"(,"FocalLength":-0.5)", focal("-1mm")},
        FillCase{"focal length integer", R"(,"FocalLength":80)", focal("80mm")},
        FillCase{"focal length beyond 32 bits", R"(,"FocalLength":1e12)", focal("2147483647mm")},
        FillCase{"focal length other", R"(,"FocalLength":[50])", focal("")},
        FillCase{"aperture with hooked f", R"(,"MaxApertureValue":"ƒ/2.8")", aperture("f2.8")},
        FillCase{"aperture with f and slash", R"(,"MaxApertureValue":"f/2.8")", aperture("f2.8")},
        FillCase{"aperture number", R"(,"MaxApertureValue":2.8)", aperture("f2.8")},
        FillCase{"aperture whole number", R"(,"MaxApertureValue":2)", aperture("f2")},
        FillCase{"aperture whole float", R"(,"MaxApertureValue":4.0)", aperture("f4")},
        FillCase{"aperture small float", R"(,"MaxApertureValue":1e-7)", aperture("f0.0000001")},
        FillCase{"aperture bare text", R"(,"MaxApertureValue":"2.8")", aperture("f2.8")},
        FillCase{"aperture empty text", R"(,"MaxApertureValue":"")", aperture("f")},
        FillCase{"aperture from FNumber", R"(,"FNumber":8)", aperture("f8")},
        FillCase{"only the first present member", R"(,"MaxApertureValue":null,"FNumber":8)",
                 aperture("")}),
    [](const auto& info) {
      // GoogleTest allows only letters, digits and underscores here, so "ISO text" is listed as
      // ISO_text.
      std::string name;
      for (char c : std::string(info.param.what)) name += std::isalnum(c) ? c : '_';
      return name;
    });

// The byte FF can never occur in valid UTF-8. It is replaced by the three bytes of U+FFFD instead
// of failing the read, and the lens name of the second object is not borrowed to fill the gap in
// the first.
TEST(MetadataRead, FirstObjectOnlyAndInvalidBytesReplaced) {
  auto metadata =
      read_exiftool_json("[{\"Model\":\"F\xFF\"},{\"Model\":\"second\",\"LensModel\":\"x\"}]");
  ASSERT_OK(metadata);
  EXPECT_EQ(metadata->camera_model, "F\xEF\xBF\xBD");
  EXPECT_EQ(metadata->lens_name, "");
}

// An empty list is valid JSON, trailing newline included, and so gets its own message. The other
// inputs are parse errors: either the text ends too early, or the value is not a list of objects.
TEST(MetadataRead, Failures) {
  EXPECT_ERROR_TEXT(read_exiftool_json("[]\n"), "No metadata found");
  EXPECT_ERROR_TEXT(read_exiftool_json(""),
                    "Failed to parse exiftool output: EOF while parsing a value at line 1 "
                    "column 0");
  EXPECT_ERROR_TEXT(read_exiftool_json("{}"),
                    "Failed to parse exiftool output: invalid type: map, expected a sequence "
                    "at line 1 column 0");
  EXPECT_ERROR_TEXT(read_exiftool_json("[1]"),
                    "Failed to parse exiftool output: invalid type: integer `1`, expected a "
                    "map at line 1 column 2");
}

// The fake script depends on the path coming last. The path is one argument, so its space needs no
// quoting.
TEST(MetadataRead, ArgumentsInOrderWithThePathLast) {
  EXPECT_EQ(metadata_arguments("/r/a b.jpg"),
            (std::vector<std::string>{"-DateTimeOriginal", "-CreateDate", "-ModifyDate", "-Make",
                                      "-Model", "-LensModel", "-ISO", "-Source", "-FocalLength",
                                      "-MaxApertureValue", "-FNumber", "-json", "/r/a b.jpg"}));
}

}  // namespace
}  // namespace gl::rename
