// PhotoMetadata: reading it from JSON, its debug form and its ExifTool tag arguments.
#include "models/photo_metadata.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/json/json.h"
#include "models/iptc_text.h"
#include "support/expect.h"

namespace gl::models {
namespace {

using Args = std::vector<std::string>;

// The IPTC arguments that convert a photo's IPTC to UTF-8 and make its keyword list again
// without `take_out`, with `keyword` added (their form is iptc_text_test's).
Args iptc_block(const Args& take_out, const std::optional<std::string>& keyword = std::nullopt) {
  // The expected block comes from the same builder the arguments use, so these tests pin which
  // keywords are passed to it and where the block stands, not its wording.
  return iptc::copy_own_iptc_as_utf8_with_keywords(take_out, keyword);
}

// `before`, then the IPTC block, then `after`.
Args with_block(Args before, const Args& block, const Args& after) {
  // The first list is taken by value, so the shared constants passed in stay unchanged.
  before.insert(before.end(), block.begin(), block.end());
  before.insert(before.end(), after.begin(), after.end());
  return before;
}

// The camera and lens arguments of a record with nothing in them.
const Args kEmptyCameraAndLens = {"-Software=GrainLedger v1.0",
                                  "-EXIF:Software=GrainLedger v1.0",
                                  "-XMP:CreatorTool=GrainLedger v1.0",
                                  "-Make=",
                                  "-EXIF:Make=",
                                  "-Model=",
                                  "-EXIF:Model=",
                                  "-UniqueCameraModel=",
                                  "-EXIF:UniqueCameraModel=",
                                  "-EXIF:SerialNumber=",
                                  "-LensModel=",
                                  "-EXIF:LensModel=",
                                  "-XMP:Lens=",
                                  "-LensManufacturer=",
                                  "-EXIF:LensManufacturer=",
                                  "-XMP:LensManufacturer=",
                                  "-LensMake=",
                                  "-EXIF:LensMake=",
                                  "-XMP:LensMake=",
                                  "-LensSerialNumber=",
                                  "-EXIF:LensSerialNumber=",
                                  "-FocalLength=",
                                  "-FocalLengthIn35mmFormat=",
                                  "-EXIF:FocalLengthIn35mmFormat=",
                                  "-MaxApertureValue="};
// The film arguments of a record with nothing in it, after the IPTC block.
const Args kEmptyFilm = {"-IPTC:Source=",
                         "-XMP:Source=",
                         "-IPTC:SourceType=",
                         "-XMP:SourceType=",
                         "-ISO=",
                         "-EXIF:ISO=",
                         "-XMP-grainledger:StockType=",
                         "-XMP-grainledger:FilmManufacturer=",
                         "-XMP-grainledger:FilmName=",
                         "-XMP-grainledger:FilmFormat=",
                         "-XMP-grainledger:ISO="};

// The length of kEmptyCameraAndLens. These arguments are written whether set or emptied, so the
// count holds for each record and serves as a fixed offset to the IPTC block.
constexpr std::size_t kCameraAndLensArgs = 25;
// Matched as a prefix, because the film speed may follow the equals sign. The group name keeps
// "-ISO=" and "-EXIF:ISO=" from matching.
constexpr const char* kLastFilmTag = "-XMP-grainledger:ISO=";

// Throws when the record is refused, so a mistake in a test's own JSON fails with the reader's
// message instead of going on with an empty record.
PhotoMetadata read(const std::string& text) {
  auto record = json::from_text<PhotoMetadata>(text);
  if (!record) throw std::runtime_error(record.error());
  return *record;
}

// By default no known stock keywords are passed, so the take-out list holds at most what the
// record's own stock type brings.
Args args_of(const PhotoMetadata& record, const Args& stock_keywords = {}) {
  return to_exiftool_args(record, stock_keywords);
}

// Where the film's arguments end: after the last XMP-grainledger one.
Args::const_iterator film_end(const Args& all) {
  // The result points into the caller's list, so the list must be a named variable that outlives
  // it; film and tail each keep one for that reason.
  auto last = std::find_if(all.begin(), all.end(),
                           [](const std::string& a) { return a.starts_with(kLastFilmTag); });
  // One past the match, to serve as the end of the film's range and the start of the next. Without
  // a match it is the end of the list, and the tail comes out empty.
  return last == all.end() ? last : last + 1;
}

// The film's arguments, after the camera and lens ones.
Args film(const PhotoMetadata& record, const Args& stock_keywords = {}) {
  const Args all = args_of(record, stock_keywords);
  // The range opens with the IPTC block, whose length varies with the keywords. That is why its
  // end is found by tag and not by a count.
  return Args(all.begin() + kCameraAndLensArgs, film_end(all));
}

// The date and exposure arguments, after the film's.
Args tail(const PhotoMetadata& record) {
  const Args all = args_of(record);
  return Args(film_end(all), all.end());
}

// The four model arguments (places 6 to 9).
Args model_args(const PhotoMetadata& record) {
  Args all = args_of(record);
  // Places 0 to 2 hold the software tags and 3 and 4 the make, so the model's four are 5 to 8,
  // counted from zero.
  return Args(all.begin() + 5, all.begin() + 9);
}

// "-Tag=" with nothing after it makes ExifTool delete the tag, so an empty record clears what an
// earlier write left. Date and exposure tags are different: the comparison covers the whole list
// and ends with the film's, so an absent date or shutter speed leaves the photo's own value alone.
TEST(PhotoMetadataArgsTest, EmptyRecordEmptiesCameraLensAndFilmTags) {
  EXPECT_EQ(args_of(PhotoMetadata{}), with_block(kEmptyCameraAndLens, iptc_block({}), kEmptyFilm));
}

// Pins the complete order and the fan-out of each field with everything filled in. The other tests
// cut the list into parts by position and by tag, and rely on this order.
TEST(PhotoMetadataArgsTest, FullRecord) {
  const PhotoMetadata record = read(R"({
    "camera_make": "Nikon", "camera_model": "F3", "camera_serial": "1234",
    "lens_name": "Nikkor 50mm f/1.4", "lens_manufacturer": "Nikon", "lens_serial": "L9",
    "focal_length": "50", "focal_length_35mm": "50", "max_aperture": "1.4",
    "film_manufacturer": "Kodak", "film_name": "Portra 400", "film_format": "35mm",
    "film_iso": "400", "film_stock_type": "color_negative",
    "film_stock_type_label": "Color Negative", "date_time_original": "2024:05:01 10:00:00",
    "shutter_speed": "1/125", "aperture_value": "8", "exposure_compensation": "0",
    "metering_mode": "Spot", "exposure_mode": "Manual", "white_balance": "Auto",
    "flash_mode": "Off"})");
  // The make is put before the model, "Nikon" and "F3" giving "Nikon F3", whereas the lens name is
  // written as it stands. The camera's serial number goes to a single tag, the lens's to two.
  const Args camera_and_lens = {"-Software=GrainLedger v1.0",
                                "-EXIF:Software=GrainLedger v1.0",
                                "-XMP:CreatorTool=GrainLedger v1.0",
                                "-Make=Nikon",
                                "-EXIF:Make=Nikon",
                                "-Model=Nikon F3",
                                "-EXIF:Model=Nikon F3",
                                "-UniqueCameraModel=Nikon F3",
                                "-EXIF:UniqueCameraModel=Nikon F3",
                                "-EXIF:SerialNumber=1234",
                                "-LensModel=Nikkor 50mm f/1.4",
                                "-EXIF:LensModel=Nikkor 50mm f/1.4",
                                "-XMP:Lens=Nikkor 50mm f/1.4",
                                "-LensManufacturer=Nikon",
                                "-EXIF:LensManufacturer=Nikon",
                                "-XMP:LensManufacturer=Nikon",
                                "-LensMake=Nikon",
                                "-EXIF:LensMake=Nikon",
                                "-XMP:LensMake=Nikon",
                                "-LensSerialNumber=L9",
                                "-EXIF:LensSerialNumber=L9",
                                "-FocalLength=50",
                                "-FocalLengthIn35mmFormat=50",
                                "-EXIF:FocalLengthIn35mmFormat=50",
                                "-MaxApertureValue=1.4"};
  // Source joins the film's manufacturer and name, while the XMP-grainledger tags keep them apart.
  // The one date goes to eight tags, and each exposure value to two.
  const Args rest = {"-IPTC:Source=Kodak Portra 400",
                     "-XMP:Source=Kodak Portra 400",
                     "-IPTC:SourceType=35mm",
                     "-XMP:SourceType=35mm",
                     "-ISO=400",
                     "-EXIF:ISO=400",
                     "-XMP-grainledger:StockType=color_negative",
                     "-XMP-grainledger:FilmManufacturer=Kodak",
                     "-XMP-grainledger:FilmName=Portra 400",
                     "-XMP-grainledger:FilmFormat=35mm",
                     "-XMP-grainledger:ISO=400",
                     "-DateTimeOriginal=2024:05:01 10:00:00",
                     "-EXIF:DateTimeOriginal=2024:05:01 10:00:00",
                     "-CreateDate=2024:05:01 10:00:00",
                     "-ModifyDate=2024:05:01 10:00:00",
                     "-DateTimeDigitized=2024:05:01 10:00:00",
                     "-XMP:DateTimeOriginal=2024:05:01 10:00:00",
                     "-XMP:CreateDate=2024:05:01 10:00:00",
                     "-XMP:ModifyDate=2024:05:01 10:00:00",
                     "-ShutterSpeed=1/125",
                     "-EXIF:ExposureTime=1/125",
                     "-ApertureValue=8",
                     "-EXIF:FNumber=8",
                     "-ExposureCompensation=0",
                     "-EXIF:ExposureCompensation=0",
                     "-MeteringMode=Spot",
                     "-EXIF:MeteringMode=Spot",
                     "-ExposureMode=Manual",
                     "-EXIF:ExposureMode=Manual",
                     "-WhiteBalance=Auto",
                     "-EXIF:WhiteBalance=Auto",
                     "-Flash=Off",
                     "-EXIF:Flash=Off"};
  // The label, not the identifier "color_negative", becomes the keyword. It is already among the
  // stock keywords passed in, so the take-out list names it once and not twice.
  EXPECT_EQ(args_of(record, {"Black & White (Standard)", "Color Negative"}),
            with_block(camera_and_lens,
                       iptc_block({"Black & White (Standard)", "Color Negative"}, "Color Negative"),
                       rest));
}

// A record's JSON and the four model arguments it must give; shared by the two model tests.
struct ModelCase {
  const char* record;
  Args model_args;
};

// The make goes before the model unless the model already begins with it, compared without regard
// to case or outer white space. This avoids "Nikon Nikon F3" when the user typed the make in both
// fields.
TEST(PhotoMetadataArgsTest, ModelRule) {
  // Trimming and lowering serve the comparison only: "Nikon " against " NIKON F" matches, and the
  // model is written with its leading blank and capitals. The match need not end at a word, so
  // "Canonet QL17" gets no "Canon" in front. A make alone leaves the model empty. The literals
  // with É are split because a C after \x89 would be read as part of the escape.
  const ModelCase cases[] = {
      {R"({"camera_make":"Nikon","camera_model":"F3"})",
       {"-Model=Nikon F3", "-EXIF:Model=Nikon F3", "-UniqueCameraModel=Nikon F3",
        "-EXIF:UniqueCameraModel=Nikon F3"}},
      {R"({"camera_make":"Nikon","camera_model":"nikon FM2"})",
       {"-Model=nikon FM2", "-EXIF:Model=nikon FM2", "-UniqueCameraModel=nikon FM2",
        "-EXIF:UniqueCameraModel=nikon FM2"}},
      {R"({"camera_make":"Nikon ","camera_model":" NIKON F"})",
       {"-Model= NIKON F", "-EXIF:Model= NIKON F", "-UniqueCameraModel= NIKON F",
        "-EXIF:UniqueCameraModel= NIKON F"}},
      {R"({"camera_make":"Canon","camera_model":"Canonet QL17"})",
       {"-Model=Canonet QL17", "-EXIF:Model=Canonet QL17", "-UniqueCameraModel=Canonet QL17",
        "-EXIF:UniqueCameraModel=Canonet QL17"}},
      {R"({"camera_make":"","camera_model":"F3"})",
       {"-Model=F3", "-EXIF:Model=F3", "-UniqueCameraModel=F3", "-EXIF:UniqueCameraModel=F3"}},
      {R"({"camera_model":"F3"})",
       {"-Model=F3", "-EXIF:Model=F3", "-UniqueCameraModel=F3", "-EXIF:UniqueCameraModel=F3"}},
      {R"({"camera_make":"Nikon"})",
       {"-Model=", "-EXIF:Model=", "-UniqueCameraModel=", "-EXIF:UniqueCameraModel="}},
      // Unicode case and white space: "ÉCLAIR" begins with "éclair" once lowered; a
      // no-break space is trimmed.
      {"{\"camera_make\":\"\xC3\xA9"
       "clair\xC2\xA0\",\"camera_model\":\"\xC3\x89"
       "CLAIR NPR\"}",
       {"-Model=\xC3\x89"
        "CLAIR NPR",
        "-EXIF:Model=\xC3\x89"
        "CLAIR NPR",
        "-UniqueCameraModel=\xC3\x89"
        "CLAIR NPR",
        "-EXIF:UniqueCameraModel=\xC3\x89"
        "CLAIR NPR"}},
  };
  for (const auto& c : cases) {
    // Names the record in the failure message, as the rows share one assertion.
    SCOPED_TRACE(c.record);
    EXPECT_EQ(model_args(read(c.record)), c.model_args);
  }
  // Make absent and model present: the make arguments stay empty.
  Args all = args_of(read(R"({"camera_model":"F3"})"));
  // The make keeps places 3 and 4 when absent, which is what lets model_args count on fixed
  // places.
  EXPECT_EQ(all[3], "-Make=");
  EXPECT_EQ(all[4], "-EXIF:Make=");
}

// The make and model comparison's case rule, pinned as it has always worked: only letters
// change case, a sigma is final unless a letter follows, and a NUL ends the compared text.
TEST(PhotoMetadataArgsTest, ModelRuleCaseMapping) {
  const ModelCase cases[] = {
      // "Σ" alone lowers to "ς", which "σα" does not begin with.
      {R"({"camera_make":"\u03a3","camera_model":"\u03a3\u0391 1"})",
       {"-Model=\xCE\xA3 \xCE\xA3\xCE\x91 1", "-EXIF:Model=\xCE\xA3 \xCE\xA3\xCE\x91 1",
        "-UniqueCameraModel=\xCE\xA3 \xCE\xA3\xCE\x91 1",
        "-EXIF:UniqueCameraModel=\xCE\xA3 \xCE\xA3\xCE\x91 1"}},
      // Before a letter it is "σ" in both.
      {R"({"camera_make":"\u03a3\u0391","camera_model":"\u03c3\u03b1 2"})",
       {"-Model=\xCF\x83\xCE\xB1 2", "-EXIF:Model=\xCF\x83\xCE\xB1 2",
        "-UniqueCameraModel=\xCF\x83\xCE\xB1 2", "-EXIF:UniqueCameraModel=\xCF\x83\xCE\xB1 2"}},
      // The compared make ends at its NUL: "ni" begins "nikon f".
      {R"({"camera_make":"Ni\u0000kon","camera_model":"Nikon F"})",
       {"-Model=Nikon F", "-EXIF:Model=Nikon F", "-UniqueCameraModel=Nikon F",
        "-EXIF:UniqueCameraModel=Nikon F"}},
      // Roman numerals and circled letters keep their case.
      {R"({"camera_make":"\u216b","camera_model":"\u217b X"})",
       {"-Model=\xE2\x85\xAB \xE2\x85\xBB X", "-EXIF:Model=\xE2\x85\xAB \xE2\x85\xBB X",
        "-UniqueCameraModel=\xE2\x85\xAB \xE2\x85\xBB X",
        "-EXIF:UniqueCameraModel=\xE2\x85\xAB \xE2\x85\xBB X"}},
      {R"({"camera_make":"\u24b6","camera_model":"\u24d0 1"})",
       {"-Model=\xE2\x92\xB6 \xE2\x93\x90 1", "-EXIF:Model=\xE2\x92\xB6 \xE2\x93\x90 1",
        "-UniqueCameraModel=\xE2\x92\xB6 \xE2\x93\x90 1",
        "-EXIF:UniqueCameraModel=\xE2\x92\xB6 \xE2\x93\x90 1"}},
      // The dotted capital I lowers to i and a combining dot.
      {R"({"camera_make":"\u0130","camera_model":"i\u0307 Z"})",
       {"-Model=i\xCC\x87 Z", "-EXIF:Model=i\xCC\x87 Z", "-UniqueCameraModel=i\xCC\x87 Z",
        "-EXIF:UniqueCameraModel=i\xCC\x87 Z"}},
      // An ideographic space is trimmed, a zero-width space is not.
      {R"({"camera_make":"\u3000Kiev","camera_model":"KIEV 88"})",
       {"-Model=KIEV 88", "-EXIF:Model=KIEV 88", "-UniqueCameraModel=KIEV 88",
        "-EXIF:UniqueCameraModel=KIEV 88"}},
      {R"({"camera_make":"\u200bKiev","camera_model":"KIEV 88"})",
       {"-Model=\xE2\x80\x8BKiev KIEV 88", "-EXIF:Model=\xE2\x80\x8BKiev KIEV 88",
        "-UniqueCameraModel=\xE2\x80\x8BKiev KIEV 88",
        "-EXIF:UniqueCameraModel=\xE2\x80\x8BKiev KIEV 88"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.record);
    EXPECT_EQ(model_args(read(c.record)), c.model_args);
  }
}

// One record with the stock keywords known to the caller, and what must come out of both.
struct FilmCase {
  const char* label;
  // A std::string and not a literal, because one row is put together around long_cjk.
  std::string record;
  // Passed on as the second argument of to_exiftool_args; forms of these keywords must leave the
  // photo whatever film the record names.
  Args stock_keywords;
  // The IPTC block's keyword texts taken out and the keyword added, then the film's tags.
  Args take_out;
  // Without a value no keyword is added, though the take-out list may still remove some.
  std::optional<std::string> keyword;
  // The eleven tags that follow the block, in the order of kEmptyFilm.
  Args film;
};

// Every film tag is set or emptied on each write, so that a photo tagged again names one
// film; the keyword list loses every form of the stock keywords an earlier film may have
// left, and gains the record's own once, cut to IPTC's 64 bytes as its take-out is.
TEST(PhotoMetadataArgsTest, FilmTagsAreSetOrEmptiedAndTheStockKeywordReplaced) {
  // Two keywords, of which the rows use the second also as the record's own, to show that it is
  // not taken out twice.
  const Args kKnown = {"Black & White (Standard)", "Colour Negative (C-41)"};
  // 72 bytes: 24 three-byte characters, cut to 21 of them (63 bytes).
  const std::string long_cjk = "富士フイルム業務用カラーネガフィルム四百度写真用";
  // Written out instead of computed, so that the expected cut does not depend on the code under
  // test. A 22nd character would need 66 bytes.
  const std::string long_cjk_cut = "富士フイルム業務用カラーネガフィルム四百度";
  // The keyword is chosen in steps: a built-in type gives its own label, whatever label was sent;
  // another type gives the label sent with it, or else the type itself; an empty or absent type
  // gives none. IPTC's Source holds 32 bytes: six characters, a blank and four more make 31, and
  // the next would make 34. Rows holding "(C-41)" need the json delimiter, since the parenthesis
  // and quote in them would end a plain raw string.
  const FilmCase cases[] = {
      {"film name without manufacturer: no source",
       R"({"film_name":"HP5"})",
       {},
       {},
       std::nullopt,
       {"-IPTC:Source=", "-XMP:Source=", "-IPTC:SourceType=", "-XMP:SourceType=", "-ISO=",
        "-EXIF:ISO=", "-XMP-grainledger:StockType=", "-XMP-grainledger:FilmManufacturer=",
        "-XMP-grainledger:FilmName=HP5", "-XMP-grainledger:FilmFormat=", "-XMP-grainledger:ISO="}},
      {"manufacturer alone",
       R"({"film_manufacturer":"Ilford"})",
       {},
       {},
       std::nullopt,
       {"-IPTC:Source=Ilford", "-XMP:Source=Ilford",
        "-IPTC:SourceType=", "-XMP:SourceType=", "-ISO=", "-EXIF:ISO=",
        "-XMP-grainledger:StockType=", "-XMP-grainledger:FilmManufacturer=Ilford",
        "-XMP-grainledger:FilmName=", "-XMP-grainledger:FilmFormat=", "-XMP-grainledger:ISO="}},
      {"no stock type: the known stock keywords go, none comes, a label alone is not one",
       R"({"film_manufacturer":"Ilford","film_name":"HP5 Plus","film_format":"35mm",
           "film_iso":"400","film_stock_type_label":"B&W"})",
       kKnown,
       kKnown,
       std::nullopt,
       {"-IPTC:Source=Ilford HP5 Plus", "-XMP:Source=Ilford HP5 Plus", "-IPTC:SourceType=35mm",
        "-XMP:SourceType=35mm", "-ISO=400", "-EXIF:ISO=400", "-XMP-grainledger:StockType=",
        "-XMP-grainledger:FilmManufacturer=Ilford", "-XMP-grainledger:FilmName=HP5 Plus",
        "-XMP-grainledger:FilmFormat=35mm", "-XMP-grainledger:ISO=400"}},
      {"the label is the keyword, taken out once before it is added",
       R"json({"film_stock_type":"Colour Negative (C-41)",
           "film_stock_type_label":"Colour Negative (C-41)"})json",
       kKnown,
       kKnown,
       "Colour Negative (C-41)",
       {"-IPTC:Source=", "-XMP:Source=", "-IPTC:SourceType=", "-XMP:SourceType=", "-ISO=",
        "-EXIF:ISO=", "-XMP-grainledger:StockType=Colour Negative (C-41)",
        "-XMP-grainledger:FilmManufacturer=", "-XMP-grainledger:FilmName=",
        "-XMP-grainledger:FilmFormat=", "-XMP-grainledger:ISO="}},
      {"a built-in type's keyword is its own label, not one the caller made up",
       R"json({"film_stock_type":"Colour Negative (C-41)",
           "film_stock_type_label":"Colour neg"})json",
       kKnown,
       kKnown,
       "Colour Negative (C-41)",
       {"-IPTC:Source=", "-XMP:Source=", "-IPTC:SourceType=", "-XMP:SourceType=", "-ISO=",
        "-EXIF:ISO=", "-XMP-grainledger:StockType=Colour Negative (C-41)",
        "-XMP-grainledger:FilmManufacturer=", "-XMP-grainledger:FilmName=",
        "-XMP-grainledger:FilmFormat=", "-XMP-grainledger:ISO="}},
      {"a built-in type sent without a label: its label",
       R"json({"film_stock_type":"Infrared B&W"})json",
       {},
       {"Infrared B&W"},
       "Infrared B&W",
       {"-IPTC:Source=", "-XMP:Source=", "-IPTC:SourceType=", "-XMP:SourceType=", "-ISO=",
        "-EXIF:ISO=", "-XMP-grainledger:StockType=Infrared B&W",
        "-XMP-grainledger:FilmManufacturer=", "-XMP-grainledger:FilmName=",
        "-XMP-grainledger:FilmFormat=", "-XMP-grainledger:ISO="}},
      {"a stock type no film type knows, without a label, is the keyword",
       R"({"film_stock_type":"slide"})",
       kKnown,
       {"Black & White (Standard)", "Colour Negative (C-41)", "slide"},
       "slide",
       {"-IPTC:Source=", "-XMP:Source=", "-IPTC:SourceType=", "-XMP:SourceType=", "-ISO=",
        "-EXIF:ISO=", "-XMP-grainledger:StockType=slide", "-XMP-grainledger:FilmManufacturer=",
        "-XMP-grainledger:FilmName=", "-XMP-grainledger:FilmFormat=", "-XMP-grainledger:ISO="}},
      {"an empty stock type adds no keyword",
       R"({"film_stock_type":"","film_format":"medium_format"})",
       {},
       {},
       std::nullopt,
       {"-IPTC:Source=", "-XMP:Source=", "-IPTC:SourceType=Medium Format",
        "-XMP:SourceType=Medium Format", "-ISO=", "-EXIF:ISO=", "-XMP-grainledger:StockType=",
        "-XMP-grainledger:FilmManufacturer=", "-XMP-grainledger:FilmName=",
        "-XMP-grainledger:FilmFormat=medium_format", "-XMP-grainledger:ISO="}},
      {"Cyrillic and CJK as typed; a Polish label also goes in the form earlier versions wrote",
       R"({"film_manufacturer":"Фома","film_name":"富士 100",
           "film_stock_type":"czarno_biala","film_stock_type_label":"Czarno-biała klasyczna"})",
       {"Czarno-biała klasyczna"},
       {"Czarno-biała klasyczna", "Czarno-bia?a klasyczna"},
       "Czarno-biała klasyczna",
       {"-IPTC:Source=Фома 富士 100", "-XMP:Source=Фома 富士 100", "-IPTC:SourceType=",
        "-XMP:SourceType=", "-ISO=", "-EXIF:ISO=", "-XMP-grainledger:StockType=czarno_biala",
        "-XMP-grainledger:FilmManufacturer=Фома", "-XMP-grainledger:FilmName=富士 100",
        "-XMP-grainledger:FilmFormat=", "-XMP-grainledger:ISO="}},
      {"IPTC's source and keyword cut at a character boundary; XMP's whole",
       (R"({"film_manufacturer":"富士フイルム","film_name":"業務用カラー 400",)"
        R"("film_stock_type":")" +
        long_cjk + R"("})"),
       {},
       {long_cjk_cut},
       long_cjk_cut,
       {"-IPTC:Source=富士フイルム 業務用カ", "-XMP:Source=富士フイルム 業務用カラー 400",
        "-IPTC:SourceType=", "-XMP:SourceType=", "-ISO=", "-EXIF:ISO=",
        "-XMP-grainledger:StockType=" + long_cjk, "-XMP-grainledger:FilmManufacturer=富士フイルム",
        "-XMP-grainledger:FilmName=業務用カラー 400",
        "-XMP-grainledger:FilmFormat=", "-XMP-grainledger:ISO="}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // Comparing the block and the film's tags as one list also pins that the block comes first and
    // that nothing stands between them.
    EXPECT_EQ(film(read(c.record), c.stock_keywords),
              with_block({}, iptc_block(c.take_out, c.keyword), c.film));
  }
}

// A film format and the words it must give in both source type tags.
struct SourceTypeCase {
  const char* label;
  const char* format;  // JSON text of the film_format value
  // A std::string because one expected value has a NUL inside, where a plain C string would end.
  std::string source_type;
};

TEST(PhotoMetadataArgsTest, SourceTypeWords) {
  const SourceTypeCase cases[] = {
      {"medium format", R"("medium_format")", "Medium Format"},
      {"words", R"("  large__format aps ")", "Large Format Aps"},
      {"sharp s raised to SS",
       "\"\xC3\x9F"
       "x\"",
       "SSx"},
      // Only small and title-case letters are raised; a NUL raises to nothing.
      {"title-case and small letters raised", R"("\u01c6_\u01c5_x")", "\xC7\x84 \xC7\x84 X"},
      {"roman numerals and digits stay", R"("\u2170_1x")", "\xE2\x85\xB0 1x"},
      {"a NUL first in a word is dropped, inside it stays", R"("\u0000ab c\u0000d")",
       std::string("ab C\0d", 6)},
      {"a word of one NUL is no word", R"("a \u0000 b")", "A B"},
      {"words split at Unicode white space", R"("a\u3000b\u00a0c\u200bd")",
       "A B C\xE2\x80\x8B"
       "d"},
      {"only underscores", R"("__ _")", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // The format is put in as ready JSON text, quotes included, so a row can use JSON escapes of
    // its own.
    const Args block = film(read(std::string(R"({"film_format":)") + c.format + "}"));
    // Found by tag, as the IPTC block before it has no fixed length.
    const auto at = std::find_if(block.begin(), block.end(), [](const std::string& a) {
      return a.starts_with("-IPTC:SourceType=");
    });
    ASSERT_LE(at + 2, block.end());
    // The IPTC and XMP forms stand side by side, so a range of two takes in both, and they must
    // agree.
    EXPECT_EQ(Args(at, at + 2),
              (Args{"-IPTC:SourceType=" + c.source_type, "-XMP:SourceType=" + c.source_type}));
  }
}

// A record and the arguments expected after the film's; an empty list means that none may follow.
struct TailCase {
  const char* label;
  const char* record;
  Args tail;
};

TEST(PhotoMetadataArgsTest, DateAndExposureRowsOnlyWhenPresent) {
  // The APEX aperture is twice the base-2 logarithm of the f-number: 0 at f/1 and about -0.15 at
  // f/0.95, which an unsigned rational cannot hold. That tag is emptied and not left out, or an
  // older value could stay beside the new FNumber. The flash row shows that an equals sign, quotes
  // and a line break in a value pass through without quoting or escaping.
  const TailCase cases[] = {
      {"date alone",
       R"({"date_time_original":"2024:01:02 03:04:05"})",
       {"-DateTimeOriginal=2024:01:02 03:04:05", "-EXIF:DateTimeOriginal=2024:01:02 03:04:05",
        "-CreateDate=2024:01:02 03:04:05", "-ModifyDate=2024:01:02 03:04:05",
        "-DateTimeDigitized=2024:01:02 03:04:05", "-XMP:DateTimeOriginal=2024:01:02 03:04:05",
        "-XMP:CreateDate=2024:01:02 03:04:05", "-XMP:ModifyDate=2024:01:02 03:04:05"}},
      {"nothing", R"({"film_name":"HP5"})", {}},
      // FNumber, a rational, holds f/0.95; the APEX ApertureValue cannot and is emptied.
      {"f/0.95", R"({"aperture_value":"0.95"})", {"-ApertureValue=", "-EXIF:FNumber=0.95"}},
      {"f/1", R"({"aperture_value":"1"})", {"-ApertureValue=1", "-EXIF:FNumber=1"}},
      {"value kept whole",
       R"({"flash_mode":"a=b \"q\"\nline"})",
       {"-Flash=a=b \"q\"\nline", "-EXIF:Flash=a=b \"q\"\nline"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(tail(read(c.record)), c.tail);
  }
  // The largest aperture's APEX tag is emptied below f/1 the same way.
  EXPECT_EQ(args_of(read(R"({"max_aperture":"0.95"})"))[kCameraAndLensArgs - 1],
            "-MaxApertureValue=");
}

// A JSON text and either the exact error, position included, or a null pointer when it must be
// read.
struct ReadCase {
  const char* text;
  const char* error;  // nullptr: read
};

// A record may come as an object, with fields missing or unknown, or as an array that must have
// exactly 23 elements.
TEST(PhotoMetadataReadTest, ObjectAndArrayForms) {
  const std::string nulls23 = "[" + std::string(22 * 5, ' ') + "]";
  // The column is that of the last character read when the error arises. For {"focal_length":50}
  // the key and colon end at 16 and the number at 18. A repeated key is refused at column 32,
  // where the second key ends and before its value is read. A short array is refused only at its
  // closing bracket, column 15. A null counts as absent, and unknown keys are skipped with what
  // they hold.
  const ReadCase cases[] = {
      {R"({"camera_make":"Leica","unknown":[1,{"x":2}],"film_iso":null})", nullptr},
      {R"({"focal_length":50})",
       "invalid type: integer `50`, expected a string at line 1 column 18"},
      {R"({"camera_make":true})",
       "invalid type: boolean `true`, expected a string at line 1 column 19"},
      {R"({"camera_make":"a","camera_make":"b"})",
       "duplicate field `camera_make` at line 1 column 32"},
      {R"("Leica")",
       "invalid type: string \"Leica\", expected struct PhotoMetadata at line 1 column 7"},
      {R"(["Leica", null])",
       "invalid length 2, expected struct PhotoMetadata with 23 elements at line 1 column 15"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto record = json::from_text<PhotoMetadata>(c.text);
    if (c.error) {
      EXPECT_ERROR_TEXT(record, c.error);
    } else {
      EXPECT_OK(record);
    }
  }
  // Left without its closing bracket, so that the same text can be ended at 23 elements or carried
  // on to 24.
  std::string array = "[\"Leica\"";
  // Adds 22 elements after the make. Counted from zero, place 12 is the film speed, so a value
  // there shows that the fields are matched by position far into the record.
  for (int i = 1; i < 23; ++i) array += i == 12 ? ",\"400\"" : ",null";
  auto from_array = json::from_text<PhotoMetadata>(array + "]");
  ASSERT_OK(from_array);
  EXPECT_EQ(from_array->camera_make, "Leica");
  EXPECT_EQ(from_array->film_iso, "400");
  // Place 11, just before the film speed; it would hold "400" if the positions were off by one.
  EXPECT_FALSE(from_array->film_format);
  // One element too many is refused as well, even though it is null.
  EXPECT_FALSE(json::from_text<PhotoMetadata>(array + ",null]").ok());
}

// The form names each field, with Some("...") around a value and None for an absent one. The test
// checks the start, the middle and the end instead of spelling out the whole text.
TEST(PhotoMetadataDebugTest, FieldsInOrderWithQuotedValues) {
  PhotoMetadata record;
  record.camera_make = "Nikon";
  // A quote and a backslash, to show that field values go through the same escaping as
  // debug_quoted.
  record.film_name = "Tri-X \"400\"\\";
  const std::string form = debug_form(record);
  // rfind from position 0 can match only at the start, which makes this a prefix check.
  EXPECT_EQ(form.rfind("PhotoMetadata { camera_make: Some(\"Nikon\"), camera_model: None, ", 0),
            0u);
  EXPECT_NE(form.find(", film_name: Some(\"Tri-X \\\"400\\\"\\\\\"), film_format: None, "),
            std::string::npos);
  // The ending is 20 characters long and shows that flash_mode comes last, with a blank and no
  // comma before the brace.
  EXPECT_EQ(form.substr(form.size() - 20), ", flash_mode: None }");
}

TEST(PhotoMetadataDebugTest, QuotedFormEscapes) {
  const std::pair<std::string, std::string> cases[] = {
      {"plain", "\"plain\""},
      {"tab\tcr\rlf\n", "\"tab\\tcr\\rlf\\n\""},
      {std::string("nul\0x", 5), "\"nul\\0x\""},
      {"bell\x07", "\"bell\\u{7}\""},
      {"e\xCC\x81", "\"e\\u{301}\""},                          // combining acute accent
      {"\xC3\xA9t\xC3\xA9 'q'", "\"\xC3\xA9t\xC3\xA9 'q'\""},  // letters and single quotes stay
      // By category: controls, format, unassigned, private use, separators other than the
      // blank, and marks are escaped; other symbols and letters stay.
      {"\xC2\xA0|\xC2\xAD|\xCD\xB8|\xE0\xB8\xB1|\xE3\x80\x80|\xE2\x80\xA8|\xEE\x80\x80",
       "\"\\u{a0}|\\u{ad}|\\u{378}|\\u{e31}|\\u{3000}|\\u{2028}|\\u{e000}\""},
      {"\xE2\x85\xAB\xE2\x92\xB6\xF0\x9F\x8E\x9E\xEF\xBF\xBD",
       "\"\xE2\x85\xAB\xE2\x92\xB6\xF0\x9F\x8E\x9E\xEF\xBF\xBD\""},
  };
  for (const auto& [text, quoted] : cases) {
    EXPECT_EQ(debug_quoted(text), quoted);
  }
  // Each element is quoted by the same rules, so the quotes inside the second one are escaped and
  // the list stays readable as separate arguments.
  EXPECT_EQ(debug_list({"-Make=", "-Model=\"F\""}), "[\"-Make=\", \"-Model=\\\"F\\\"\"]");
}

}  // namespace
}  // namespace gl::models
