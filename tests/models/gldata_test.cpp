// Reading companion data documents: accepted forms and the exact message for each fault.
#include "models/gldata.h"

#include <gtest/gtest.h>

#include <string>

#include "support/expect.h"

namespace gl::models {
namespace {

// The columns expected in the fault cases count the bytes of these four texts, so a longer or
// shorter value here shifts every position after it. The camera takes 30 bytes, for instance.
// Numbers are quoted because the reader accepts only strings for them, and the optional members
// are left out so that cases can add them.
const std::string kCamera = R"({"make":"Nikon","model":"FM2"})";
const std::string kLens = R"({"name":"Nikkor 50mm","focal_length":"50"})";
const std::string kFilm = R"({"manufacturer":"Kodak","type":"Portra","iso":"400"})";
const std::string kExif =
    R"({"date_time_original":"2024:05:01 10:00:00","exposure_time":"1/125","f_number":"8",)"
    R"("exposure_compensation":"0","flash":"No Flash"})";

// The camera text is put in unchecked, so a case can pass an array or a bare string in its place.
// The extra text lands straight after the exif object and must bring its own leading comma, as in
// `,"gps":null`.
std::string record(const std::string& camera = kCamera, const std::string& extra = "") {
  return R"({"camera":)" + camera + R"(,"lens":)" + kLens + R"(,"film":)" + kFilm + R"(,"exif":)" +
         kExif + extra + "}";
}

// The text before the first record is 67 bytes long, so that record's opening brace is at column
// 68. Several records are passed already joined by commas; an empty string gives an empty list and
// a document of 69 bytes, which is why a second document is refused at column 70.
std::string document(const std::string& records) {
  return R"({"version":"1.0","exported":"2024-05-02","source":"app","records":[)" + records + "]}";
}

struct FaultCase {
  const char* what;
  std::string text;
  // The position is part of the message, so a case fails when the right fault is reported at the
  // wrong place.
  std::string message;
};

class GlDataFaults : public ::testing::TestWithParam<FaultCase> {};

// Reading stops at the first fault met, and a missing member is known only at the closing brace.
// The float f_number and boolean flash cases also lack the required date, yet the wrong type is
// what they report.
TEST_P(GlDataFaults, RefusedWithMessageAndPosition) {
  EXPECT_ERROR_TEXT(read_gldata(GetParam().text), GetParam().message);
}

// Ends in a comma, 43 bytes in, so that a case can supply its own records member. With
// `"records":` the text reaches column 53: a null there is reported at its last byte, column 57,
// but an object at 53, before its brace is consumed.
const std::string kHead = R"({"version":"1","exported":"x","source":"s",)";

// A duplicate is reported at the end of the second key, before its value is read, so equal values
// do not help and a first null still counts as seen. Of several missing members the first in table
// order is named: without exported and records, it is exported. In array form a short array is
// reported at its closing bracket, and one too long at the first byte of the surplus element,
// column 98 for the fourth camera element. An unknown member is skipped but must still be valid
// JSON.
INSTANTIATE_TEST_SUITE_P(
    Documents, GlDataFaults,
    ::testing::Values(
        FaultCase{"empty file", "", "EOF while parsing a value at line 1 column 0"},
        FaultCase{"only whitespace", " \n\t", "EOF while parsing a value at line 2 column 1"},
        FaultCase{"byte-order mark", "\xEF\xBB\xBF" + document(""),
                  "expected value at line 1 column 1"},
        FaultCase{"text after the document", document("") + " x",
                  "trailing characters at line 1 column 71"},
        FaultCase{"second document", document("") + "{}",
                  "trailing characters at line 1 column 70"},
        FaultCase{"document is a number", "42",
                  "invalid type: integer `42`, expected struct GlDataFile at line 1 column 2"},
        FaultCase{"document array too short", R"(["1","x","s"])",
                  "invalid length 3, expected struct GlDataFile with 4 elements at line 1 "
                  "column 13"},
        FaultCase{"records missing", R"({"version":"1","exported":"x","source":"s"})",
                  "missing field `records` at line 1 column 43"},
        FaultCase{"first missing member in table order", R"({"version":"1","source":"s"})",
                  "missing field `exported` at line 1 column 28"},
        FaultCase{"duplicate member with equal values",
                  R"({"version":"1","version":"1","exported":"x","source":"s","records":[]})",
                  "duplicate field `version` at line 1 column 24"},
        FaultCase{"records null", kHead + R"("records":null})",
                  "invalid type: null, expected a sequence at line 1 column 57"},
        FaultCase{"records an object", kHead + R"("records":{}})",
                  "invalid type: map, expected a sequence at line 1 column 53"},
        FaultCase{"record is a string", kHead + R"("records":["frame"]})",
                  "invalid type: string \"frame\", expected struct GlDataRecord at line 1 "
                  "column 61"},
        FaultCase{"iso as a number",
                  document(R"({"camera":)" + kCamera + R"(,"lens":)" + kLens +
                           R"(,"film":{"manufacturer":"Kodak","type":"Portra","iso":400},"exif":)" +
                           kExif + "}"),
                  "invalid type: integer `400`, expected a string at line 1 column 214"},
        FaultCase{"make null", document(record(R"({"make":null,"model":"FM2"})")),
                  "invalid type: null, expected a string at line 1 column 89"},
        FaultCase{"camera as a string", document(record(R"("Nikon FM2")")),
                  "invalid type: string \"Nikon FM2\", expected struct GlDataCamera at line 1 "
                  "column 88"},
        FaultCase{"camera array too short", document(record(R"(["Nikon","FM2"])")),
                  "invalid length 2, expected struct GlDataCamera with 3 elements at line 1 "
                  "column 92"},
        FaultCase{"camera array too long", document(record(R"(["Nikon","FM2",null,"x"])")),
                  "trailing characters at line 1 column 98"},
        FaultCase{"camera array with a trailing comma",
                  document(record(R"(["Nikon","FM2",null,])")),
                  "trailing comma at line 1 column 98"},
        FaultCase{"f-number as a float",
                  document(R"({"camera":)" + kCamera + R"(,"lens":)" + kLens + R"(,"film":)" +
                           kFilm + R"(,"exif":{"exposure_time":"1/125","f_number":2.8}})"),
                  "invalid type: floating point `2.8`, expected a string at line 1 column 264"},
        FaultCase{"flash as a boolean",
                  document(R"({"camera":)" + kCamera + R"(,"lens":)" + kLens + R"(,"film":)" +
                           kFilm + R"(,"exif":{"flash":true}})"),
                  "invalid type: boolean `true`, expected a string at line 1 column 238"},
        FaultCase{"exif missing its date",
                  document(R"({"camera":)" + kCamera + R"(,"lens":)" + kLens + R"(,"film":)" +
                           kFilm + R"(,"exif":{}})"),
                  "missing field `date_time_original` at line 1 column 227"},
        FaultCase{"lens as an empty array", document(R"({"camera":)" + kCamera + R"(,"lens":[]})"),
                  "invalid length 0, expected struct GlDataLens with 4 elements at line 1 "
                  "column 117"},
        FaultCase{"film missing",
                  document(R"({"camera":)" + kCamera + R"(,"lens":)" + kLens + R"(,"exif":)" +
                           kExif + "}"),
                  "missing field `film` at line 1 column 296"},
        FaultCase{"gps as a string", document(record(kCamera, R"(,"gps":"N 52"})")),
                  "invalid type: string \"N 52\", expected struct GlDataGps at line 1 column 368"},
        FaultCase{
            "gps without longitude_ref",
            document(record(kCamera,
                            R"(,"gps":{"latitude":"52.1","latitude_ref":"N","longitude":"4.3"})")),
            "missing field `longitude_ref` at line 1 column 418"},
        FaultCase{"gps twice, the first null",
                  document(record(kCamera, R"(,"gps":null,"gps":null)")),
                  "duplicate field `gps` at line 1 column 372"},
        FaultCase{"serial twice",
                  document(record(R"({"make":"N","model":"M","serial":"1",)"
                                  R"("serial":"1"})")),
                  "duplicate field `serial` at line 1 column 122"},
        FaultCase{"unknown member that is not valid JSON",
                  kHead + R"("extra":[1,2,}],"records":[]})", "expected value at line 1 column 57"},
        FaultCase{"missing colon", R"({"version" "1"})", "expected `:` at line 1 column 12"},
        FaultCase{"misspelt null", kHead + R"("records":nul})",
                  "expected ident at line 1 column 57"},
        FaultCase{"unterminated string", R"({"version":"1)",
                  "EOF while parsing a string at line 1 column 13"},
        FaultCase{"unterminated object", R"({"version":"1")",
                  "EOF while parsing an object at line 1 column 14"},
        FaultCase{"key not a string", R"({version:"1"})",
                  "key must be a string at line 1 column 2"},
        FaultCase{"bad escape", R"({"version":"\q"})", "invalid escape at line 1 column 14"},
        FaultCase{"control character", "{\"version\":\"a\tb\"}",
                  "control character (\\u0000-\\u001F) found while parsing a string at line 1 "
                  "column 14"},
        FaultCase{"position on a later line", "{\n  \"version\": \"1\",\n  \"exported\": 7\n}",
                  "invalid type: integer `7`, expected a string at line 3 column 15"}),
    [](const auto& info) {
      // GoogleTest allows only letters, digits and underscores in these names and requires them to
      // be unique, so "byte-order mark" becomes byte_order_mark. Two labels that differ only in
      // punctuation or spaces would collide.
      std::string name;
      for (char c : std::string(info.param.what)) name += std::isalnum(c) ? c : '_';
      return name;
    });

TEST(GlDataRead, FullRecordInObjectForm) {
  auto file = read_gldata(document(record(
      R"({"make":"Nikon","model":"FM2","serial":"N 123"})",
      R"(,"gps":{"latitude":"52.1","latitude_ref":"N","longitude":"4.3","longitude_ref":"E"})")));
  ASSERT_OK(file);
  EXPECT_EQ(file->version, "1.0");
  EXPECT_EQ(file->exported, "2024-05-02");
  EXPECT_EQ(file->source, "app");
  ASSERT_EQ(file->records.size(), 1u);
  const GlDataRecord& r = file->records[0];
  EXPECT_EQ(r.camera.make, "Nikon");
  EXPECT_EQ(r.camera.serial, "N 123");
  EXPECT_EQ(r.lens.name, "Nikkor 50mm");
  EXPECT_EQ(r.lens.focal_length_35mm, std::nullopt);
  EXPECT_EQ(r.film.iso, "400");
  EXPECT_EQ(r.exif.flash, "No Flash");
  EXPECT_EQ(r.exif.user_comment, std::nullopt);
  ASSERT_TRUE(r.gps.has_value());
  EXPECT_EQ(r.gps->latitude, "52.1");
  EXPECT_EQ(r.gps->longitude_ref, "E");
}

// Whitespace is accepted on both sides of the document, while any other byte after it is a fault.
// A list with no records is accepted, unlike one that is missing or null.
TEST(GlDataRead, EmptyRecordsIsAValidRoll) {
  auto file = read_gldata(" \r\n" + document("") + "\n\t ");
  ASSERT_OK(file);
  EXPECT_TRUE(file->records.empty());
}

// The first record writes its optional members as null and the second leaves them out; the loop
// expects the same result from both. Null is accepted for optional members only: a null make is
// among the faults above.
TEST(GlDataRead, NullAndMissingOptionalsAreAbsent) {
  auto file =
      read_gldata(document(record(R"({"make":"N","model":"M","serial":null})", R"(,"gps":null)") +
                           "," + record(R"({"make":"N","model":"M"})")));
  ASSERT_OK(file);
  ASSERT_EQ(file->records.size(), 2u);
  for (const auto& r : file->records) {
    EXPECT_EQ(r.camera.serial, std::nullopt);
    EXPECT_FALSE(r.gps.has_value());
  }
}

TEST(GlDataRead, ArrayFormsAtEveryLevel) {
  // An array gives its members by position, in the order of the object form, so reordering them
  // would change how such documents read. Optional members keep their place: the camera needs its
  // null for serial, and "75" is focal_length_35mm because it comes third in the lens. The gps
  // array reads latitude, its reference, longitude, its reference, which makes "2" the longitude.
  const std::string text =
      R"(["1","x","s",[[["Nikon","FM2",null],["50mm","50","75",null],["Kodak","Portra","400"],)"
      R"(["2024:05:01 10:00:00","1/125","8","0","Fired","hi"],["1","N","2","E"]]]])";
  auto file = read_gldata(text);
  ASSERT_OK(file);
  ASSERT_EQ(file->records.size(), 1u);
  const GlDataRecord& r = file->records[0];
  EXPECT_EQ(r.camera.model, "FM2");
  EXPECT_EQ(r.camera.serial, std::nullopt);
  EXPECT_EQ(r.lens.focal_length_35mm, "75");
  EXPECT_EQ(r.exif.user_comment, "hi");
  ASSERT_TRUE(r.gps.has_value());
  EXPECT_EQ(r.gps->longitude, "2");
}

TEST(GlDataRead, UnknownMembersSkippedAtEveryLevel) {
  const std::string junk = R"("zz":{"a":[[1,2.5,{"b":[true,null]}],"s"]})";
  // Inserting at index 1 puts the junk member right after the opening brace, ahead of the known
  // ones. The comma added after it means the object must already have a member. The parameter is a
  // copy, so the shared constants stay unchanged.
  auto with = [&](std::string object) { return object.insert(1, junk + ","); };
  // Built from the inside out, so that the document, the record and each of its five parts carry
  // the unknown member once. Its nested arrays and objects make the reader find the matching close
  // before it goes on.
  const std::string text =
      with(R"({"version":"1","exported":"x","source":"s","records":[)" +
           with(R"({"camera":)" + with(kCamera) + R"(,"lens":)" + with(kLens) + R"(,"film":)" +
                with(kFilm) + R"(,"exif":)" + with(kExif) + R"(,"gps":)" +
                with(R"({"latitude":"1","latitude_ref":"N",)"
                     R"("longitude":"2","longitude_ref":"E"})") +
                "}") +
           "]}");
  auto file = read_gldata(text);
  ASSERT_OK(file);
  ASSERT_EQ(file->records.size(), 1u);
  EXPECT_EQ(file->records[0].film.type, "Portra");
  EXPECT_TRUE(file->records[0].gps.has_value());
}

TEST(GlDataRead, ValuesKeptExactlyAsWrittenWithEscapesDecoded) {
  auto file = read_gldata(
      document(record(R"({"make":"  Nik\u00f6n \"x\" ","model":"F\\M2\n","serial":""})")));
  ASSERT_OK(file);
  EXPECT_EQ(file->records[0].camera.make, "  Nik\xC3\xB6n \"x\" ");
  EXPECT_EQ(file->records[0].camera.model, "F\\M2\n");
  EXPECT_EQ(file->records[0].camera.serial, "");
}

}  // namespace
}  // namespace gl::models
