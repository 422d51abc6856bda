// Lens presets: the display name, the constructor, and the JSON forms with their refusals.
#include "models/lens.h"

#include <gtest/gtest.h>

#include <regex>

#include "core/json/json.h"
#include "core/json/json_record.h"

namespace gl::models {
namespace {

using namespace std::chrono;
using namespace std::chrono_literals;
using Opt = std::optional<std::string>;

// Absent, as distinct from an empty string; the rows below try both where a value is missing.
const Opt kNone = std::nullopt;

// The name is the lens name, or manufacturer and model when that is empty or exactly "Unnamed
// Lens", followed by the focal range and the aperture range. With no model to fall back on, the
// result is the bare placeholder, and the focal length and aperture are dropped as well.
TEST(LensDisplayName, FollowsTheLensParticulars) {
  struct Case {
    const char* lens_name;
    Opt manufacturer, model;
    // The first value of a range is a plain string, and an empty one drops the whole range: ""
    // with "200" gives no length, while "100" with "" gives "100mm".
    const char* focal_min;
    Opt focal_max;
    const char* aperture_max;
    Opt aperture_min;
    const char* name;
  };
  // Equal ends shrink to one value, so 28 and 28 give "28mm". A name that already holds "mm" or
  // "f/" gets nothing appended, and the search minds case: "Hammer" stays bare, "Big MM F/2" does
  // not. A single blank counts as a name, hence the two blanks in "  50mm". The bytes C6 92 are ƒ
  // in UTF-8.
  const Case cases[] = {
      {"", "Acme", "Z", "28", "28", "2.8", "2.8", "Acme Z 28mm \xC6\x92/2.8"},
      {"Zoom", kNone, kNone, "24", "70", "3.5", "4.5", "Zoom 24-70mm \xC6\x92/3.5-4.5"},
      {"", "Acme", kNone, "50", kNone, "1.8", kNone, "Unnamed Lens"},
      {"", "Acme", "", "50", kNone, "1.8", kNone, "Unnamed Lens"},
      {"", kNone, kNone, "50", kNone, "1.8", kNone, "Unnamed Lens"},
      {"Unnamed Lens", "Acme", "Z", "50", kNone, "", kNone, "Acme Z 50mm"},
      {"Unnamed Lens", "Acme", kNone, "50", kNone, "", kNone, "Unnamed Lens"},
      {"unnamed lens", kNone, kNone, "50", kNone, "2", kNone, "unnamed lens 50mm \xC6\x92/2"},
      {"Summicron 50mm", kNone, kNone, "50", kNone, "2", kNone, "Summicron 50mm"},
      {"Hammer", kNone, kNone, "50", kNone, "2", kNone, "Hammer"},
      {"Nikkor f/2", kNone, kNone, "50", kNone, "2", kNone, "Nikkor f/2"},
      {"Nikkor \xC6\x92/2", kNone, kNone, "50", kNone, "2", kNone, "Nikkor \xC6\x92/2"},
      {"Big MM F/2", kNone, kNone, "50", kNone, "2", kNone, "Big MM F/2 50mm \xC6\x92/2"},
      {"Tele", kNone, kNone, "", "200", "4", "5.6", "Tele \xC6\x92/4-5.6"},
      {"Tele", kNone, kNone, "100", "", "", "5.6", "Tele 100mm"},
      {"Tele", kNone, kNone, "100", "200", "4", "", "Tele 100-200mm \xC6\x92/4"},
      {" ", kNone, kNone, "50", kNone, "", kNone, "  50mm"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(lens_display_name(c.lens_name, c.manufacturer, c.model, c.focal_min, c.focal_max,
                                c.aperture_max, c.aperture_min),
              c.name)
        << c.lens_name;
  }
}

// Both presets get the same arguments, so a difference in id can only come from create itself.
TEST(LensPresetCreate, KeepsArgumentsAndGivesFreshIds) {
  LensPreset a = LensPreset::create("Planar", "Zeiss", "T*", "50", kNone, "1.4", kNone, "S1",
                                    "lenses/lens-prime.svg");
  LensPreset b = LensPreset::create("Planar", "Zeiss", "T*", "50", kNone, "1.4", kNone, "S1",
                                    "lenses/lens-prime.svg");
  EXPECT_NE(a.id, b.id);
  // The pattern is a lower-case version 4 UUID: the third group starts with 4 and the fourth with
  // 8, 9, a or b.
  EXPECT_TRUE(std::regex_match(a.id, std::regex("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-"
                                                "[89ab][0-9a-f]{3}-[0-9a-f]{12}$")));
  EXPECT_EQ(a.created, a.modified);
  // The name is derived, not passed in; manufacturer and model stay out of it because the lens has
  // a name of its own.
  EXPECT_EQ(a.name, "Planar 50mm \xC6\x92/1.4");
  EXPECT_EQ(a.lens_serial, "S1");
  EXPECT_EQ(a.icon, "lenses/lens-prime.svg");
  // create takes no 35mm equivalent, so it starts absent and has to be set afterwards.
  EXPECT_EQ(a.focal_length_35mm, kNone);
}

// A lens with only the required fields set, and fixed stamps so that its JSON can be compared
// literally. The name is set by hand and lacks the aperture, which shows that writing keeps the
// stored name instead of deriving it again.
LensPreset bare_lens() {
  LensPreset lens;
  lens.id = "l";
  lens.name = "Helios 58mm";
  lens.lens_name = "Helios";
  lens.focal_min = "58";
  lens.aperture_max = "2";
  lens.created = time::Timestamp(sys_days(2024y / 3 / 1) + 8h);
  // One nanosecond apart, so the two stamps show both written forms: whole seconds without a
  // fraction, and a fraction of nine digits.
  lens.modified = lens.created + 1ns;
  return lens;
}

TEST(LensJson, WritesAllFourteenKeys) {
  // to_json keeps the order of the fields, and absent values are written as null, not left out.
  EXPECT_EQ(json::write_compact(json::to_json(bare_lens())),
            R"({"id":"l","name":"Helios 58mm","lens_name":"Helios","manufacturer":null,)"
            R"("model":null,"focal_min":"58","focal_max":null,"focal_length_35mm":null,)"
            R"("aperture_max":"2","aperture_min":null,"lens_serial":null,"icon":null,)"
            R"("created":"2024-03-01T08:00:00Z","modified":"2024-03-01T08:00:00.000000001Z"})");
  // The same record as a json::Value comes out with its keys sorted by name.
  EXPECT_EQ(json::write_compact(json::to_value(bare_lens())),
            R"({"aperture_max":"2","aperture_min":null,"created":"2024-03-01T08:00:00Z",)"
            R"("focal_length_35mm":null,"focal_max":null,"focal_min":"58","icon":null,"id":"l",)"
            R"("lens_name":"Helios","lens_serial":null,"manufacturer":null,"model":null,)"
            R"("modified":"2024-03-01T08:00:00.000000001Z","name":"Helios 58mm"})");
  // The ƒ is written as it is, only the quote and the backslash are escaped, and an empty
  // manufacturer stays "" where an absent one would be null.
  LensPreset named = bare_lens();
  named.name = "\xC6\x92 \"q\" \\";
  named.manufacturer = "";
  EXPECT_NE(json::write_compact(json::to_json(named))
                .find(R"("name":"ƒ \"q\" \\","lens_name":"Helios","manufacturer":"",)"),
            std::string::npos);
  std::vector<LensPreset> none;
  EXPECT_EQ(json::write_pretty(json::to_json(none)), "[]");
  const std::string pretty =
      json::write_pretty(json::to_json(std::vector<LensPreset>{bare_lens()}));
  EXPECT_EQ(pretty.substr(0, 30), "[\n  {\n    \"id\": \"l\",\n    \"name");
}

TEST(LensJson, ReadsBackWhatItWrites) {
  for (LensPreset lens :
       {bare_lens(), LensPreset::create("", "A", "B", "1", "2", "3", "4", "5", "6")}) {
    // Neither lens has this field yet, so without this line the round trip would try it only as
    // null.
    lens.focal_length_35mm = "75";
    auto text = json::from_text<LensPreset>(json::write_pretty(json::to_json(lens)));
    ASSERT_TRUE(text.ok()) << text.error();
    EXPECT_EQ(*text, lens);
    auto value = json::from_value<LensPreset>(json::to_value(lens));
    ASSERT_TRUE(value.ok()) << value.error();
    EXPECT_EQ(*value, lens);
  }
  // Missing optional keys read as absent and the unknown "note" is skipped, nested values
  // included. A blank may stand for the T in a stamp, and the offset is taken off: 10:00 at +02:00
  // is 08:00Z.
  auto spaced = json::from_text<LensPreset>(
      R"({"id":"l","name":"n","lens_name":"x","focal_min":"50","aperture_max":"2",)"
      R"("created":"2024-03-01 10:00:00+02:00","modified":"2024-03-01T10:00:00Z","note":[1,{}]})");
  ASSERT_TRUE(spaced.ok()) << spaced.error();
  EXPECT_EQ(json::to_json(*spaced)["created"], "2024-03-01T08:00:00Z");
  // An array is read by position, in the order to_json writes the keys, and needs a value or null
  // in each of the fourteen places.
  auto positional =
      json::from_text<LensPreset>(R"(["l","n","x",null,null,"50",null,null,"2",null,null,null,)"
                                  R"("2024-03-01T10:00:00Z","2024-03-01T10:00:00Z"])");
  ASSERT_TRUE(positional.ok()) << positional.error();
  EXPECT_EQ(positional->manufacturer, kNone);
}

// A macro because adjacent string literals are joined at compile time, which lets the rows add
// brackets and further elements around it. It stops before the last field, modified.
#define LENS_ARRAY_13 \
  R"("l","n","x",null,null,"50",null,null,"2",null,null,null,"2024-03-01T10:00:00Z")"

TEST(LensJson, Refusals) {
  struct Case {
    const char* json;
    const char* message;       // from a parsed value; empty when it reads
    const char* text_message;  // from text, when it differs
  };
  // The two routes differ where order or duplicates matter. Text is read in written order, so
  // focal_min fails first; a parsed value is visited by sorted key, so created does. Parsing also
  // folds a repeated key into one, leaving a missing field as the error. A wrong type in an array
  // is reported before its length.
  const Case cases[] = {
      {"[1]", "invalid type: integer `1`, expected a string", nullptr},
      {"2.5", "invalid type: floating point `2.5`, expected struct LensPreset", nullptr},
      {"false", "invalid type: boolean `false`, expected struct LensPreset", nullptr},
      {R"({"focalMin":"50","lensName":"x"})", "missing field `id`", nullptr},
      {R"({"id":"l","lens_name":"x"})", "missing field `name`", nullptr},
      {R"({"id":"l","name":"n","lens_name":"x","focal_min":50})",
       "invalid type: integer `50`, expected a string", nullptr},
      {R"({"id":"l","name":"n","lens_name":"x","focal_min":"50"})", "missing field `aperture_max`",
       nullptr},
      {R"({"id":"l","name":"n","lens_name":"x","focal_min":"50","aperture_max":"2"})",
       "missing field `created`", nullptr},
      {R"({"id":"l","name":"n","lens_name":null})", "invalid type: null, expected a string",
       nullptr},
      {R"({"focal_min":50,"created":"2024-03-01T10:00:00"})", "premature end of input",
       "invalid type: integer `50`, expected a string"},
      {R"({"id":"l","id":"m"})", "missing field `name`", "duplicate field `id`"},
      {R"({"icon":null,"icon":"x"})", "missing field `id`", "duplicate field `icon`"},
      {"[" LENS_ARRAY_13 "]", "invalid length 13, expected struct LensPreset with 14 elements",
       nullptr},
      {"[" LENS_ARRAY_13 ",\"2024-03-01T10:00:00Z\",null]",
       "invalid length 15, expected fewer elements in array", "trailing characters"},
  };
  const std::regex position(" at line [0-9]+ column [0-9]+$");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    auto text = json::from_text<LensPreset>(c.json);
    ASSERT_FALSE(text.ok());
    EXPECT_EQ(std::regex_replace(text.error(), position, ""),
              c.text_message ? c.text_message : c.message);
    // Errors from text carry a position; those from a value, compared whole below, have none.
    EXPECT_TRUE(std::regex_search(text.error(), position)) << text.error();
    auto value = json::from_value<LensPreset>(*json::parse(c.json));
    ASSERT_FALSE(value.ok());
    EXPECT_EQ(value.error(), c.message);
  }
  EXPECT_EQ(json::from_value<std::vector<LensPreset>>(json::Value("x")).error(),
            "invalid type: string \"x\", expected a sequence");
  const std::string good = json::write_compact(json::to_json(bare_lens()));
  // Only the start is compared, as the column depends on the length of the first, valid element.
  EXPECT_EQ(json::from_text<std::vector<LensPreset>>("[" + good + R"(,{"name":"n"}])")
                .error()
                .rfind("missing field `id` at line 1 column ", 0),
            0u);
}

}  // namespace
}  // namespace gl::models
