// Film and camera presets: constructors, display names, JSON writing and reading.
#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "core/json/json.h"
#include "core/json/json_record.h"
#include "models/camera.h"
#include "models/film.h"

namespace gl::models {
namespace {

using namespace std::chrono;
using namespace std::chrono_literals;

// Builds a UTC instant: sys_days counts whole days from the Unix epoch with no time zone, and the
// clock parts are added as plain durations. The fraction is in nanoseconds, so a test can set
// instants one nanosecond apart.
time::Timestamp at(int y, unsigned m, unsigned d, int h, int min, int s,
                   nanoseconds fraction = 0ns) {
  return time::Timestamp(sys_days(year(y) / month(m) / day(d)) + hours(h) + minutes(min) +
                         seconds(s) + fraction);
}

// Accepts lower-case version 4 UUIDs only: the third group must begin with 4, and the fourth with
// 8, 9, a or b, the variant bits of a random UUID.
const std::regex kUuid("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");

// The film name is the maker, film name and ISO joined by one space each, with no trimming and no
// skipping of empty parts. An empty film name therefore leaves two spaces in a row, and three
// empty parts still leave the two separators.
TEST(FilmPresetCreate, JoinsNameAndStampsOnce) {
  struct Case {
    const char* manufacturer;
    const char* film_name;
    const char* iso;
    const char* name;
  };
  const Case cases[] = {
      {"Kodak", "Portra", "400", "Kodak Portra 400"},
      {"Kodak", "", "400", "Kodak  400"},
      {"", "", "", "  "},
  };
  for (const Case& c : cases) {
    FilmPreset film = FilmPreset::create(c.manufacturer, c.film_name, "C-41", c.iso, "35mm");
    EXPECT_EQ(film.name, c.name);
    EXPECT_TRUE(std::regex_match(film.id, kUuid)) << film.id;
    // Timestamps are compared in full, so create has to use one clock reading for both fields; two
    // separate readings could differ by nanoseconds and fail here.
    EXPECT_EQ(film.created, film.modified);
    EXPECT_EQ(film.film_stock_type, "C-41");
    EXPECT_EQ(film.icon, std::nullopt);
    EXPECT_EQ(film.format, "35mm");
  }
  // The arguments are the same on each pass, so the ids can't be derived from the names. A set
  // drops repeats, so a size below 50 means that an id came up twice.
  std::set<std::string> ids;
  for (int i = 0; i < 50; ++i) ids.insert(FilmPreset::create("a", "b", {}, "c", "d").id);
  EXPECT_EQ(ids.size(), 50u);
}

// Unlike films, cameras get a space only between two non-empty parts, and a fixed name when both
// are empty. A maker of one space counts as non-empty and is kept as it is, which shows that
// nothing is trimmed before the check or after the join.
TEST(CameraPresetCreate, NamesFromMakerAndModel) {
  struct Case {
    const char* manufacturer;
    const char* model;
    const char* name;
  };
  const Case cases[] = {
      {"Nikon", "F3", "Nikon F3"}, {"", "F3", "F3"}, {"Nikon", "", "Nikon"},
      {"", "", "Unnamed Camera"},  {" ", "", " "},
  };
  for (const Case& c : cases) {
    CameraPreset camera = CameraPreset::create(c.manufacturer, c.model, "123", "35mm");
    EXPECT_EQ(camera.name, c.name);
    EXPECT_TRUE(std::regex_match(camera.id, kUuid));
    // Create has no parameter for the frame sizes or the backs, so a new camera starts with the
    // list unset, which is not the same as an empty list, and with the flag off.
    EXPECT_EQ(camera.supported_frame_sizes, std::nullopt);
    EXPECT_FALSE(camera.interchangeable_backs);
    EXPECT_EQ(camera.created, camera.modified);
    EXPECT_EQ(camera.serial, "123");
  }
}

// A film with fixed values, so that its JSON can be compared letter by letter. The stock type and
// icon stay unset to show how absent values are written, and modified lies half a second after
// created so that one of the two stamps carries a fraction. Changing a value here breaks the
// expected texts in the writing tests.
FilmPreset sample_film() {
  FilmPreset film;
  film.id = "film-1";
  film.name = "Kodak Portra 400";
  film.manufacturer = "Kodak";
  film.film_name = "Portra";
  film.iso = "400";
  film.format = "35mm";
  film.created = at(2024, 5, 1, 10, 0, 0);
  film.modified = at(2024, 5, 1, 10, 0, 0, 500ms);
  return film;
}

// The camera counterpart, with its optional fields filled. The serial is an empty string, which
// must be written as "" and not as null, and the model holds a slash, which must come out
// unescaped.
CameraPreset sample_camera() {
  CameraPreset camera;
  camera.id = "cam-1";
  camera.name = "Hasselblad 500C/M";
  camera.manufacturer = "Hasselblad";
  camera.model = "500C/M";
  camera.serial = "";
  camera.film_format = "medium_format";
  camera.supported_frame_sizes = std::vector<std::string>{"6x6", "6x4.5"};
  camera.interchangeable_backs = true;
  camera.created = at(2024, 5, 1, 10, 0, 0);
  camera.modified = at(2024, 5, 2, 11, 30, 0, 120ms);
  return camera;
}

// Unset optional fields are written as null rather than left out, so a written record has all ten
// keys. The whole text is compared, so a change in the order of the fields fails here too.
TEST(PresetJsonWriting, CompactKeepsDeclarationOrderAndNulls) {
  EXPECT_EQ(
      json::write_compact(json::to_json(sample_film())),
      R"({"id":"film-1","name":"Kodak Portra 400","manufacturer":"Kodak",)"
      R"("film_name":"Portra","film_stock_type":null,"iso":"400","format":"35mm",)"
      R"("icon":null,"created":"2024-05-01T10:00:00Z","modified":"2024-05-01T10:00:00.500Z"})");
  CameraPreset camera = sample_camera();
  EXPECT_EQ(json::write_compact(json::to_json(camera)),
            R"({"id":"cam-1","name":"Hasselblad 500C/M","manufacturer":"Hasselblad",)"
            R"("model":"500C/M","serial":"","film_format":"medium_format",)"
            R"("supported_frame_sizes":["6x6","6x4.5"],"interchangeable_backs":true,)"
            R"("created":"2024-05-01T10:00:00Z","modified":"2024-05-02T11:30:00.120Z"})");
  // An empty list is written as [] while an unset one would be null, so the two states stay
  // distinct in the file. The camera is changed in place, and only the three neighbouring keys are
  // looked for, since the rest was compared above.
  camera.supported_frame_sizes = std::vector<std::string>{};
  camera.film_format.reset();
  camera.interchangeable_backs = false;
  const std::string text = json::write_compact(json::to_json(camera));
  EXPECT_NE(
      text.find(R"("film_format":null,"supported_frame_sizes":[],"interchangeable_backs":false)"),
      std::string::npos)
      << text;
}

// Pretty text is indented by two spaces, puts one space after each colon and ends at the closing
// brace with no line break.
TEST(PresetJsonWriting, PrettyAndValueForms) {
  EXPECT_EQ(json::write_pretty(json::to_json(sample_film())),
            "{\n"
            "  \"id\": \"film-1\",\n"
            "  \"name\": \"Kodak Portra 400\",\n"
            "  \"manufacturer\": \"Kodak\",\n"
            "  \"film_name\": \"Portra\",\n"
            "  \"film_stock_type\": null,\n"
            "  \"iso\": \"400\",\n"
            "  \"format\": \"35mm\",\n"
            "  \"icon\": null,\n"
            "  \"created\": \"2024-05-01T10:00:00Z\",\n"
            "  \"modified\": \"2024-05-01T10:00:00.500Z\"\n"
            "}");
  // A record turned into a plain value lists its keys alphabetically, from created to
  // supported_frame_sizes, whereas to_json above keeps the declaration order. The two can't be
  // swapped where the text of the output matters.
  EXPECT_EQ(json::write_compact(json::to_value(sample_camera())),
            R"({"created":"2024-05-01T10:00:00Z","film_format":"medium_format","id":"cam-1",)"
            R"("interchangeable_backs":true,"manufacturer":"Hasselblad","model":"500C/M",)"
            R"("modified":"2024-05-02T11:30:00.120Z","name":"Hasselblad 500C/M","serial":"",)"
            R"("supported_frame_sizes":["6x6","6x4.5"]})");
}

// The fraction takes the shortest of none, three, six or nine digits that loses nothing. 120ms
// gives .120 and not .12, one microsecond needs six digits (.000001), and one nanosecond needs all
// nine.
TEST(PresetJsonWriting, FractionsUseThreeSixOrNineDigits) {
  struct Case {
    nanoseconds fraction;
    const char* text;
  };
  const Case cases[] = {
      {0ns, "2024-05-01T10:00:00Z"},           {500ms, "2024-05-01T10:00:00.500Z"},
      {120ms, "2024-05-01T10:00:00.120Z"},     {1us, "2024-05-01T10:00:00.000001Z"},
      {1ns, "2024-05-01T10:00:00.000000001Z"}, {123456789ns, "2024-05-01T10:00:00.123456789Z"},
  };
  for (const Case& c : cases) {
    FilmPreset film = sample_film();
    film.created = at(2024, 5, 1, 10, 0, 0, c.fraction);
    EXPECT_EQ(json::to_json(film)["created"], c.text);
  }
}

TEST(PresetJsonReading, RoundTripsAndDefaults) {
  // The first film has unset fields and a fixed time. The second has all its text fields set and a
  // time from the clock, so its round trip also fails if writing or reading drops part of a
  // fraction.
  for (const FilmPreset& film : {sample_film(), FilmPreset::create("a", "b", "c", "d", "e")}) {
    const std::string text = json::write_compact(json::to_json(film));
    auto back = json::from_text<FilmPreset>(text);
    ASSERT_TRUE(back.ok()) << back.error();
    EXPECT_EQ(*back, film);
  }
  // This object leaves out film_format and interchangeable_backs, gives null for the frame sizes,
  // writes its two times in different styles and carries a key that the record doesn't have. All
  // of that is accepted.
  auto camera = json::from_text<CameraPreset>(
      R"({"id":"c","name":"n","manufacturer":"m","model":"x","serial":"",)"
      R"("supported_frame_sizes":null,"created":"2024-05-01T12:00:00+02:00",)"
      R"("modified":"2024-05-01 10:00:00Z","lens_name":"extra"})");
  ASSERT_TRUE(camera.ok()) << camera.error();
  EXPECT_FALSE(camera->interchangeable_backs);
  EXPECT_EQ(camera->supported_frame_sizes, std::nullopt);
  EXPECT_EQ(camera->created, at(2024, 5, 1, 10, 0, 0));
  // The offset is applied on reading and then forgotten: 12:00 at +02:00 becomes 10:00 UTC and is
  // written back with a Z.
  EXPECT_EQ(json::to_json(*camera)["created"], "2024-05-01T10:00:00Z");
  // Unknown keys are skipped on reading and not remembered, so reading a record and writing it
  // again drops them.
  EXPECT_EQ(json::to_json(*camera).count("lens_name"), 0u);

  // A record may also come as an array of its values in declaration order. The optional fields
  // need a null to hold their place, because position alone says which field a value belongs to.
  auto array = json::from_text<FilmPreset>(
      R"(["i","n","m","f",null,"400","35mm",null,"2024-05-01T10:00:00Z","2024-05-01T10:00:00Z"])");
  ASSERT_TRUE(array.ok()) << array.error();
  EXPECT_EQ(array->film_stock_type, std::nullopt);

  // A camera array that stops after the frame sizes takes the flag's default.
  auto short_camera = json::from_value<CameraPreset>(*json::parse(
      R"(["i","n","m","x","s",null,[],false,"2024-05-01T10:00:00Z","2024-05-01T10:00:00Z"])"));
  ASSERT_TRUE(short_camera.ok()) << short_camera.error();
  EXPECT_EQ(short_camera->supported_frame_sizes, std::vector<std::string>{});
}

// The offset is subtracted to reach UTC: 10:00 at +02:00 is 08:00, and 10:00 at -01:30 is 11:30.
// Date and time may be parted by T, t or a space, and the zone may be Z or UTC in either case,
// with or without a space before it.
TEST(PresetJsonReading, DateTimeForms) {
  struct Case {
    const char* text;
    time::Timestamp instant;
  };
  // The bytes E2 88 92 are the Unicode minus sign, accepted in place of the hyphen. Its literal is
  // split before 02:00 because a hex escape in C++ takes in all hex digits that follow, so the 0
  // and 2 would become part of the escape.
  const Case cases[] = {
      {"2024-03-01T10:00:00Z", at(2024, 3, 1, 10, 0, 0)},
      {"2024-03-01T10:00:00+02:00", at(2024, 3, 1, 8, 0, 0)},
      {"2024-03-01 10:00:00+02:00", at(2024, 3, 1, 8, 0, 0)},
      {"2024-03-01t10:00:00z", at(2024, 3, 1, 10, 0, 0)},
      {"2024-03-01T10:00:00 UTC", at(2024, 3, 1, 10, 0, 0)},
      {"2024-03-01T10:00:00utc", at(2024, 3, 1, 10, 0, 0)},
      {"2024-03-01T10:00:00 -01:30", at(2024, 3, 1, 11, 30, 0)},
      {"2024-03-01T10:00:00\xE2\x88\x92"
       "02:00",
       at(2024, 3, 1, 12, 0, 0)},
      {"2024-03-01T10:00:00.5Z", at(2024, 3, 1, 10, 0, 0, 500ms)},
      {"2024-03-01T10:00:00.123456789Z", at(2024, 3, 1, 10, 0, 0, 123456789ns)},
  };
  for (const Case& c : cases) {
    const std::string created = std::string("\"") + c.text + "\"";
    // The case goes into the created field alone, and the other required fields hold good values,
    // so a failure can only come from the date under test. The two optional film fields are left
    // out, which an object allows.
    auto film = json::from_text<FilmPreset>(
        R"({"id":"i","name":"n","manufacturer":"m","film_name":"f","iso":"1","format":"x",)"
        R"("created":)" +
        created + R"(,"modified":"2024-03-01T10:00:00Z"})");
    ASSERT_TRUE(film.ok()) << c.text << ": " << film.error();
    EXPECT_EQ(film->created, c.instant) << c.text;
  }
}

// Every refusal is checked from a parsed value (no position) and from text (with one).
struct Refusal {
  // The JSON must be well formed even where the record is refused, because it is also run through
  // json::parse, which has to succeed.
  const char* json;
  // The error without a position, as expected from the parsed value. An empty message means that
  // the parsed value is accepted and only the text is refused.
  const char* message;
  const char* text_message;  // when text reads differently (duplicates, long arrays)
};

// Runs each case twice: once straight from text, and once through json::parse and from_value. Both
// readers are passed as callables, so one helper serves films and cameras. A failed ASSERT returns
// from this helper and leaves the later cases of that table unchecked, while a failed EXPECT goes
// on.
void expect_refusals(const char* what, const Refusal* begin, const Refusal* end, auto from_text,
                     auto from_value) {
  const std::regex position(" at line [0-9]+ column [0-9]+$");
  for (const Refusal* c = begin; c != end; ++c) {
    SCOPED_TRACE(std::string(what) + " " + c->json);
    auto text = from_text(c->json);
    ASSERT_FALSE(text.ok());
    const std::string expected_text = c->text_message ? c->text_message : c->message;
    // The position is cut off before the messages are compared, so the tables don't have to count
    // columns. A message without a position would pass this comparison unchanged, hence the
    // separate search for it on the next line.
    EXPECT_EQ(std::regex_replace(text.error(), position, ""), expected_text) << text.error();
    EXPECT_TRUE(std::regex_search(text.error(), position)) << text.error();
    auto parsed = json::parse(c->json);
    ASSERT_TRUE(parsed.ok()) << parsed.error();
    auto value = from_value(*parsed);
    // Used for repeated keys: the parser keeps one value per key, so the repeat is gone before the
    // record is read.
    if (c->message[0] == '\0') {
      EXPECT_TRUE(value.ok()) << value.error();
    } else {
      ASSERT_FALSE(value.ok());
      EXPECT_EQ(value.error(), c->message);
    }
  }
}

// The required film fields except iso, without braces, so that a case can add its own iso or leave
// it out. What a case adds must begin with a comma, as the last pair here has none after it.
#define FILM_BASE                                                              \
  R"("id":"i","name":"n","manufacturer":"m","film_name":"f","format":"35mm",)" \
  R"("created":"2024-05-01T10:00:00Z","modified":"2024-05-01T10:00:00Z")"
// A date with its JSON quotes, for the array cases, where it is joined to the raw string literals
// on either side.
#define DT "\"2024-05-01T10:00:00Z\""

// Values are checked as they are met, and missing fields only once the object ends. So an object
// with a numeric created is refused for that number although its id is missing too. Missing fields
// are reported in declaration order, id first. Keys must match exactly: ISO doesn't stand for iso.
// A repeated icon is refused even when both are null, so a field counts as seen whatever its
// value.
TEST(PresetJsonReading, FilmRefusals) {
  const Refusal cases[] = {
      {R"("text")", "invalid type: string \"text\", expected struct FilmPreset", nullptr},
      {"null", "invalid type: null, expected struct FilmPreset", nullptr},
      {"400", "invalid type: integer `400`, expected struct FilmPreset", nullptr},
      {"true", "invalid type: boolean `true`, expected struct FilmPreset", nullptr},
      {"{}", "missing field `id`", nullptr},
      {"{" FILM_BASE "}", "missing field `iso`", nullptr},
      {"{" FILM_BASE R"(,"ISO":"400","film_iso":"1"})", "missing field `iso`", nullptr},
      {"{" FILM_BASE R"(,"iso":400})", "invalid type: integer `400`, expected a string", nullptr},
      {"{" FILM_BASE R"(,"iso":4.5})", "invalid type: floating point `4.5`, expected a string",
       nullptr},
      {R"({"id":"i","name":null})", "invalid type: null, expected a string", nullptr},
      {"{" FILM_BASE R"(,"iso":"400","film_stock_type":["a"]})",
       "invalid type: sequence, expected a string", nullptr},
      {"{" FILM_BASE R"(,"iso":"400","icon":{}})", "invalid type: map, expected a string", nullptr},
      {R"({"iso":"400","created":5})",
       "invalid type: integer `5`, expected an RFC 3339 formatted date and time string", nullptr},
      {R"({"iso":"400","created":null})",
       "invalid type: null, expected an RFC 3339 formatted date and time string", nullptr},
      {R"({"iso":"400","modified":"2024-05-01T10:00:00"})", "premature end of input", nullptr},
      {R"({"iso":"400","modified":"yesterday"})", "input contains invalid characters", nullptr},
      {R"({"iso":"400","modified":"2024-13-01T10:00:00Z"})", "input is out of range", nullptr},
      {R"({"iso":"400","modified":"2024-05-01T10:00:00Zjunk"})", "trailing input", nullptr},
      {R"({"name":"n"})", "missing field `id`", nullptr},
      // A parsed object is visited in ascending key order: `created` before `iso`.
      {R"({"iso":400,"created":"2024-05-01"})", "premature end of input",
       "invalid type: integer `400`, expected a string"},
      // Text sees the repeat; a parsed value keeps the last one.
      {"{" FILM_BASE R"(,"iso":"100","iso":"400"})", "", "duplicate field `iso`"},
      {"{" FILM_BASE R"(,"iso":"400","icon":null,"icon":null})", "", "duplicate field `icon`"},
      {"[]", "invalid length 0, expected struct FilmPreset with 10 elements", nullptr},
      {R"(["i","n","m","f",null,"400","35mm",null,)" DT "]",
       "invalid length 9, expected struct FilmPreset with 10 elements", nullptr},
      {R"(["i","n","m","f",null,400,"35mm",null,)" DT "," DT "]",
       "invalid type: integer `400`, expected a string", nullptr},
      {R"(["i","n","m","f",null,"400","35mm",null,)" DT "," DT ",1]",
       "invalid length 11, expected fewer elements in array", "trailing characters"},
  };
  // The lambdas fix the record type; the name of a function template can't itself be passed to an
  // auto parameter.
  expect_refusals(
      "film", std::begin(cases), std::end(cases),
      [](const char* t) { return json::from_text<FilmPreset>(t); },
      [](const json::Value& v) { return json::from_value<FilmPreset>(v); });
  // Kept out of the table because this text isn't valid JSON, so the json::parse step there would
  // fail. Calling rfind with position 0 tests for a prefix, which leaves the position at the end
  // of the message open.
  EXPECT_EQ(
      json::from_text<FilmPreset>(R"(["i","n","m","f",null,"400","35mm",null,)" DT "," DT ",])")
          .error()
          .rfind("trailing comma", 0),
      0u);
}

// The seven fields a camera object must have. The three left out, film_format,
// supported_frame_sizes and interchangeable_backs, may be absent, and the cases add them one at a
// time.
#define CAMERA_BASE                                                    \
  R"("id":"i","name":"n","manufacturer":"m","model":"x","serial":"",)" \
  R"("created":"2024-05-01T10:00:00Z","modified":"2024-05-01T10:00:00Z")"

// The flag may be left out but not set to null, unlike the optional fields. In array form seven
// values report length 8: the missing flag, at index 7, takes its default, and the reader then
// stops at index 8, where created should be. Six values report 6, since the frame sizes at index 6
// have no such default in an array.
TEST(PresetJsonReading, CameraRefusals) {
  const Refusal cases[] = {
      {R"("cam")", "invalid type: string \"cam\", expected struct CameraPreset", nullptr},
      {"{}", "missing field `id`", nullptr},
      {R"({"id":"i"})", "missing field `name`", nullptr},
      {"{" CAMERA_BASE R"(,"interchangeable_backs":null})",
       "invalid type: null, expected a boolean", nullptr},
      {"{" CAMERA_BASE R"(,"interchangeable_backs":"true"})",
       "invalid type: string \"true\", expected a boolean", nullptr},
      {"{" CAMERA_BASE R"(,"interchangeable_backs":1})",
       "invalid type: integer `1`, expected a boolean", nullptr},
      {"{" CAMERA_BASE R"(,"supported_frame_sizes":"6x6"})",
       "invalid type: string \"6x6\", expected a sequence", nullptr},
      {"{" CAMERA_BASE R"(,"supported_frame_sizes":{}})", "invalid type: map, expected a sequence",
       nullptr},
      {"{" CAMERA_BASE R"(,"supported_frame_sizes":["6x6",7]})",
       "invalid type: integer `7`, expected a string", nullptr},
      {"{" CAMERA_BASE R"(,"film_format":false})",
       "invalid type: boolean `false`, expected a string", nullptr},
      {"{" CAMERA_BASE R"(,"interchangeable_backs":true,"interchangeable_backs":false})", "",
       "duplicate field `interchangeable_backs`"},
      {R"(["i","n","m","x","s",null])",
       "invalid length 6, expected struct CameraPreset with 10 elements", nullptr},
      {R"(["i","n","m","x","s",null,null])",
       "invalid length 8, expected struct CameraPreset with 10 elements", nullptr},
      {R"(["i","n","m","x","s",null,null,true])",
       "invalid length 8, expected struct CameraPreset with 10 elements", nullptr},
      {R"(["i","n","m","x","s",null,null,true,)" DT "]",
       "invalid length 9, expected struct CameraPreset with 10 elements", nullptr},
      {R"(["i","n","m","x","s",null,null,null,)" DT "," DT "]",
       "invalid type: null, expected a boolean", nullptr},
      {R"(["i","n","m","x","s",null,null,true,)" DT "," DT ",null]",
       "invalid length 11, expected fewer elements in array", "trailing characters"},
  };
  expect_refusals(
      "camera", std::begin(cases), std::end(cases),
      [](const char* t) { return json::from_text<CameraPreset>(t); },
      [](const json::Value& v) { return json::from_value<CameraPreset>(v); });
}

TEST(PresetJsonReading, ListsOfRecords) {
  const std::string film = json::write_compact(json::to_json(sample_film()));
  auto empty = json::from_text<std::vector<FilmPreset>>(" [ ] ");
  ASSERT_TRUE(empty.ok());
  EXPECT_TRUE(empty->empty());
  // Each element picks its own form, so one list may mix a record written as an object with one
  // written as an array.
  auto mixed = json::from_text<std::vector<FilmPreset>>(
      "[" + film + R"(,["i","n","m","f",null,"400","35mm",null,)" DT "," DT "]]");
  ASSERT_TRUE(mixed.ok()) << mixed.error();
  EXPECT_EQ(mixed->size(), 2u);
  EXPECT_EQ(json::from_value<std::vector<FilmPreset>>(json::Value::object()).error(),
            "invalid type: map, expected a sequence");
  // One bad record refuses the whole list, even after two good ones. The third has an id, so name
  // is the first field found missing.
  auto third_bad = json::from_text<std::vector<CameraPreset>>(
      "[" + json::write_compact(json::to_json(sample_camera())) + "," +
      json::write_compact(json::to_json(sample_camera())) + R"(,{"id":"x"}])");
  ASSERT_FALSE(third_bad.ok());
  // The compact text has no line breaks, so the line is 1. The column depends on the length of the
  // two cameras before it and is left open.
  EXPECT_EQ(third_bad.error().rfind("missing field `name` at line 1 column ", 0), 0u)
      << third_bad.error();
  // A complete list isn't enough: whatever follows it, other than white space, is refused.
  EXPECT_EQ(
      json::from_text<std::vector<FilmPreset>>("[] x").error().rfind("trailing characters", 0), 0u);
}

// Lines and columns count from 1, and the column is that of the last character read. On the third
// line two spaces, the quoted key, the colon and a space fill columns 1 to 9, so 400 takes 10 to
// 12 and 12 is reported.
TEST(PresetJsonReading, TextPositionsCountLinesAndColumns) {
  auto refused = json::from_text<FilmPreset>("{\n  \"id\": \"x\",\n  \"iso\": 400\n}");
  EXPECT_EQ(refused.error(), "invalid type: integer `400`, expected a string at line 3 column 12");
}

}  // namespace
}  // namespace gl::models
