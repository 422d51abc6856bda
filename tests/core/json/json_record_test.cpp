// Binding records to JSON: object and array forms, refusals with their texts and positions,
// unknown keys at any depth, optional and defaulted fields, number bounds, writing back.
#include "core/json/json_record.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/json/json.h"
#include "support/expect.h"
#include "support/temp_home.h"

namespace {

using namespace std::string_literals;

// One of each kind of field: required text, optional text, bounded number, defaulted flag.
struct Point {
  // Required means that the key must be present; an empty string is accepted.
  std::string name;
  // Null and an absent key both give nullopt in the object form. The array form has no keys, so
  // there the slot must be filled, if only with null.
  std::optional<std::string> note;
  std::uint32_t count = 0;
  // The only field that may be left out without being optional: absent gives false, but an
  // explicit null is refused.
  bool flag = false;
  // Last on purpose for the array cases: being required and placed after the defaulted flag, it is
  // the slot found missing when an array stops after three or four elements.
  std::int64_t size = 0;
};

// Puts a record inside a record, a list of records, an optional list and a free-form value
// together, so that refusals from inner levels can be checked for their positions.
struct Outer {
  std::string id;
  Point inner;
  std::vector<Point> list;
  // Absent or null gives nullopt, which stays distinct from an empty list.
  std::optional<std::vector<std::string>> tags;
  // Takes any JSON value as it is. Inside it the rules of parse apply rather than those of
  // records: repeated keys are allowed, the last one wins, and nesting is limited.
  std::optional<gl::json::Value> any;
};

// One field per number type. Refusals name them u32, u64, i32, i64 and f64, in this order.
struct Nums {
  std::uint32_t a = 0;
  std::uint64_t b = 0;
  std::int32_t c = 0;
  std::int64_t d = 0;
  // The one field here that takes both integers and floats; the integer fields refuse even 1.0.
  double e = 0;
};

// A text field with a codec of its own that refuses anything but "ok".
struct Stamp {
  std::string text;
};
// Shows the two functions a codec supplies to take over a field: read pulls the value from the
// source, write gives back the JSON for it.
struct StampCodec {
  static Stamp read(gl::json::Source& source) {
    // The argument is the phrase placed after "expected" when the value is not a string, so a 5 is
    // refused as "invalid type: integer `5`, expected a stamp" and never reaches the comparison
    // below.
    Stamp stamp{source.read_string("a stamp")};
    // Called after the string has been read, so the position in the refusal is the end of that
    // string and not its start.
    if (stamp.text != "ok") source.fail("input contains invalid characters");
    return stamp;
  }
  static gl::json::Ordered write(const Stamp& stamp) { return stamp.text; }
};
struct Stamped {
  std::string id;
  Stamp stamp;
};

}  // namespace

// Stands at global scope because Record belongs to gl::json and cannot be specialised from inside
// the unnamed namespace that holds Point. It also has to come before the first use of
// Record<Point>, such as from_text<Point> in the tests.
template <>
struct gl::json::Record<Point> {
  // Appears in refusals, as in "expected struct Point with 5 elements".
  static constexpr std::string_view kName = "Point";
  // The order of this tuple is part of the format: it fixes which array slot belongs to which
  // field and the order in which to_json writes the keys. Moving an entry changes both, along with
  // the expected lengths in the tables.
  static constexpr auto fields() {
    // The key text is given by hand and matched exactly, so renaming a member does not change the
    // JSON. Only flag uses field_or, whose last argument is the value taken when the key or the
    // array slot is absent.
    return std::make_tuple(field("name", &Point::name), field("note", &Point::note),
                           field("count", &Point::count), field_or("flag", &Point::flag, false),
                           field("size", &Point::size));
  }
};
template <>
struct gl::json::Record<Outer> {
  static constexpr std::string_view kName = "Outer";
  static constexpr auto fields() {
    // The optional members use plain field, like the required ones; it is their std::optional type
    // that lets the key be absent.
    return std::make_tuple(field("id", &Outer::id), field("inner", &Outer::inner),
                           field("list", &Outer::list), field("tags", &Outer::tags),
                           field("any", &Outer::any));
  }
};
template <>
struct gl::json::Record<Nums> {
  static constexpr std::string_view kName = "Nums";
  static constexpr auto fields() {
    // Alphabetical order makes the text reader and the sorted value reader meet these fields in
    // the same sequence, so both report the same first failure.
    return std::make_tuple(field("a", &Nums::a), field("b", &Nums::b), field("c", &Nums::c),
                           field("d", &Nums::d), field("e", &Nums::e));
  }
};
template <>
struct gl::json::Record<Stamped> {
  static constexpr std::string_view kName = "Stamped";
  static constexpr auto fields() {
    // field_with hands the stamp member to StampCodec, while id next to it is read in the ordinary
    // way.
    return std::make_tuple(field("id", &Stamped::id),
                           field_with<StampCodec>("stamp", &Stamped::stamp));
  }
};

namespace gl::json {
namespace {

// A null pointer marks the rows that must succeed, so it can never be mistaken for a message, not
// even an empty one.
constexpr const char* kOk = nullptr;

// A row shared by all the tables below; the test that reads it decides which type the text is
// bound to.
struct Case {
  std::string text;
  const char* error;  // kOk when the read succeeds
};

// Shared check of the parameterised tests, for whatever type T was read. On success it looks only
// at the outcome, not at the fields; their contents are checked by the JsonRecordTest cases
// further down.
template <class T>
void expect_read(const Result<T>& result, const Case& c) {
  // Compares the pointers, not the characters, which is enough because kOk is null and the other
  // rows point at literals.
  if (c.error == kOk) {
    EXPECT_OK(result);
  } else {
    EXPECT_ERROR_TEXT(result, c.error);
  }
}

// Kept apart from PointValueTest although both take a Case, because each table is bound to a
// fixture and the same text often needs a different message there.
class PointTextTest : public ::testing::TestWithParam<Case> {
  gl::testing::TempHome home_;
};
// An array is refused with the index of the first slot that cannot be filled. `["a","n",1]` has
// three elements, flag takes its default at index 3, size is missing at index 4, so the text says
// length 4. `["a"]` stops at note, index 1, which has no default in this form.
TEST_P(PointTextTest, ReadsOrRefuses) {
  expect_read(from_text<Point>(GetParam().text), GetParam());
}

// From text: positions; a key given twice is refused; extra array elements are trailing text.
INSTANTIATE_TEST_SUITE_P(
    Texts, PointTextTest,
    ::testing::ValuesIn(std::vector<Case>{
        {"{\"name\":\"a\",\"note\":null,\"count\":1,\"flag\":true,\"size\":-2}"s, kOk},
        {"{\"size\":-2,\"count\":1,\"name\":\"a\"}"s, kOk},
        {"[\"a\",null,1,true,2]"s, kOk},
        {"[\"a\",\"n\",1]"s,
         "invalid length 4, expected struct Point with 5 elements at line 1 column 11"},
        {"[\"a\",\"n\",1,false]"s,
         "invalid length 4, expected struct Point with 5 elements at line 1 column 17"},
        {"[\"a\"]"s, "invalid length 1, expected struct Point with 5 elements at line 1 column 5"},
        {"[]"s, "invalid length 0, expected struct Point with 5 elements at line 1 column 2"},
        {"[\"a\",null,1,true,2,3]"s, "trailing characters at line 1 column 20"},
        {"[\"a\",null,1,true,2,]"s, "trailing comma at line 1 column 20"},
        {"[\"a\",null,1,true,2 3]"s, "trailing characters at line 1 column 20"},
        {"[\"a\",null,1,true,2,"s, "trailing characters at line 1 column 19"},
        {"[\"a\",null,1,true,2"s, "EOF while parsing a list at line 1 column 18"},
        {"{}"s, "missing field `name` at line 1 column 2"},
        {"{\n  \"name\": \"a\"\n}"s, "missing field `count` at line 3 column 1"},
        {"{\"count\":1,\"size\":1}"s, "missing field `name` at line 1 column 20"},
        {"{\"name\":\"a\",\"name\":\"b\"}"s, "duplicate field `name` at line 1 column 18"},
        {"{\"note\":null,\"note\":null}"s, "duplicate field `note` at line 1 column 19"},
        {"{\"name\":\"a\",\"name\" :1}"s, "duplicate field `name` at line 1 column 19"},
        {"{\"name\":\"a\",\"name\"}"s, "duplicate field `name` at line 1 column 19"},
        {"{\"name\":null}"s, "invalid type: null, expected a string at line 1 column 12"},
        {"{\"name\":5}"s, "invalid type: integer `5`, expected a string at line 1 column 9"},
        {"{\"name\":[1]}"s, "invalid type: sequence, expected a string at line 1 column 8"},
        {"{\"name\":{\"x\":1}}"s, "invalid type: map, expected a string at line 1 column 8"},
        {"{\"name\":true}"s, "invalid type: boolean `true`, expected a string at line 1 column 12"},
        {"{\"name\":1.5}"s,
         "invalid type: floating point `1.5`, expected a string at line 1 column 11"},
        {"{\"name\":\"a\",\"count\":-1}"s,
         "invalid value: integer `-1`, expected u32 at line 1 column 22"},
        {"{\"name\":\"a\",\"count\":4294967296}"s,
         "invalid value: integer `4294967296`, expected u32 at line 1 column 30"},
        {"{\"name\":\"a\",\"count\":800.5}"s,
         "invalid type: floating point `800.5`, expected u32 at line 1 column 25"},
        {"{\"name\":\"a\",\"count\":\"1\"}"s,
         "invalid type: string \"1\", expected u32 at line 1 column 23"},
        {"{\"name\":\"a\",\"flag\":null}"s,
         "invalid type: null, expected a boolean at line 1 column 23"},
        {"{\"name\":\"a\",\"flag\":1}"s,
         "invalid type: integer `1`, expected a boolean at line 1 column 20"},
        {"\"a\\\"b\""s,
         "invalid type: string \"a\\\"b\", expected struct Point at line 1 column 6"},
        {"null"s, "invalid type: null, expected struct Point at line 1 column 4"},
        {"400"s, "invalid type: integer `400`, expected struct Point at line 1 column 3"},
        {"2.8"s, "invalid type: floating point `2.8`, expected struct Point at line 1 column 3"},
        {"true"s, "invalid type: boolean `true`, expected struct Point at line 1 column 4"},
        {"{\"name\":\"a\",\"extra\":{\"deep\":[1,{\"x\":[null,true,\"s\"]}]},\"count\":1,\"size\":0} "s,
         kOk},
        {"{\"name\":\"a\",\"count\":1,\"size\":0} x"s, "trailing characters at line 1 column 33"},
        {"{\"name\":\"a\",\"count\":1,\"size\":0}}"s, "trailing characters at line 1 column 32"},
        {"{\"name\":\"a\",\"extra\":[1,]}"s, "expected value at line 1 column 24"},
        {"{\"name\":\"a\",\"extra\":{\"a\":1,}}"s, "key must be a string at line 1 column 28"},
        {"{\"name\":\"a\",\"extra\":[1 2]}"s, "expected `,` or `]` at line 1 column 24"},
        {"{\"name\":\"a\",\"extra\":-}"s, "invalid number at line 1 column 22"},
        {"{\"name\":\"a\",\"extra\":1.}"s, "invalid number at line 1 column 23"},
        {"{\"name\":\"a\",\"extra\":1e400,\"count\":1,\"size\":0}"s, kOk},
        {"{\"name\":\"a\",\"extra\":\"\x01\"}"s,
         "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 21"},
        {"{\"name\":\"a\",\"extra\":\"\xff\",\"count\":1,\"size\":0}"s, kOk},
        {"{\"name\":\"a\",\"extra\":{\"k\" 1}}"s, "expected `:` at line 1 column 26"},
        {"{\"name\":\"a\",\"extra\":{1:1}}"s, "key must be a string at line 1 column 22"},
        {"{\"name\":\"a\",\"extra\":"s, "EOF while parsing a value at line 1 column 20"},
        {"{\"name\":\"a\",\"extra\":[[["s, "EOF while parsing a list at line 1 column 23"},
        {"{\"name\":\"a\",\"extra\":[1,"s, "EOF while parsing a value at line 1 column 23"},
        {"{\"name\":\"a\",\"extra\":{\"k\":1,"s, "EOF while parsing an object at line 1 column 27"},
        {"{\"name\":\"a\",\"extra\":1e"s, "invalid number at line 1 column 22"},
        {"{\"name\":\"a\",\"extra\":\"\\udc00\",\"count\":1,\"size\":0}"s, kOk},
        {"{\"name\":\"a\",\"count\":1,\"size\":0,}"s, "trailing comma at line 1 column 32"},
        {"{\"name\":\"a\" \"count\":1}"s, "expected `,` or `}` at line 1 column 13"},
        {"{\"name\":\"a\","s, "EOF while parsing a value at line 1 column 12"},
        {"{\"name\" \"a\"}"s, "expected `:` at line 1 column 9"},
        {"{\"name\""s, "EOF while parsing an object at line 1 column 7"},
        {"{\"name\":\"a\",\"note\":\"x\",\"count\":1,\"size\":9223372036854775807}"s, kOk},
        {"{\"name\":\"a\",\"count\":1,\"size\":9223372036854775808}"s,
         "invalid value: integer `9223372036854775808`, expected i64 at line 1 column 48"},
        {"{\"name\":\"a\",\"count\":1,\"size\":-9223372036854775808}"s, kOk},
        {"{\"name\":\"a\",\"count\":1,\"size\":-9223372036854775809}"s,
         "invalid type: floating point `-9.223372036854776e18`, expected i64 at line 1 column 49"},
        {"{\"name\":\"a\",\"count\":1,\"size\":1e2}"s,
         "invalid type: floating point `100.0`, expected i64 at line 1 column 32"},
        {"{\"name\":\"a\",\"count\":1,\"size\":-0}"s,
         "invalid type: floating point `-0.0`, expected i64 at line 1 column 31"},
        {"{\"name\":\"a\",\"count\":1,\"size\":nul}"s, "expected ident at line 1 column 33"},
        {"{\"name\":\"a\",\"count\":1,\"size\":nope}"s, "expected ident at line 1 column 31"},
        {"{\"name\":\"a\",\"note\":nul}"s, "expected ident at line 1 column 23"},
        {"{\"name\":\"a\",\"note\":5}"s,
         "invalid type: integer `5`, expected a string at line 1 column 20"},
    }));

// Fixture for reading the same record out of a value that has already been parsed.
class PointValueTest : public ::testing::TestWithParam<Case> {
  gl::testing::TempHome home_;
};
// Runs in two stages, so a row here must be valid JSON: a text that parse itself refuses would
// fail the test before from_value is reached.
TEST_P(PointValueTest, ReadsOrRefuses) {
  auto value = parse(GetParam().text);
  ASSERT_OK(value);
  // The stages explain the rows with repeats. `{"name":"a","name" :1}` has become a single name
  // holding 1 by this point, so the refusal is about an integer; with "b" as the second value the
  // name is fine and count is the field found missing.
  expect_read(from_value<Point>(*value), GetParam());
}

// From a parsed value: no positions, a repeated key already kept its last value, keys are
// visited in ascending order, and extra array elements are an invalid length.
INSTANTIATE_TEST_SUITE_P(
    Values, PointValueTest,
    ::testing::ValuesIn(std::vector<Case>{
        {"{\"name\":\"a\",\"note\":null,\"count\":1,\"flag\":true,\"size\":-2}"s, kOk},
        {"{\"size\":-2,\"count\":1,\"name\":\"a\"}"s, kOk},
        {"[\"a\",null,1,true,2]"s, kOk},
        {"[\"a\",\"n\",1]"s, "invalid length 4, expected struct Point with 5 elements"},
        {"[\"a\",\"n\",1,false]"s, "invalid length 4, expected struct Point with 5 elements"},
        {"[\"a\"]"s, "invalid length 1, expected struct Point with 5 elements"},
        {"[]"s, "invalid length 0, expected struct Point with 5 elements"},
        {"[\"a\",null,1,true,2,3]"s, "invalid length 6, expected fewer elements in array"},
        {"{}"s, "missing field `name`"},
        {"{\n  \"name\": \"a\"\n}"s, "missing field `count`"},
        {"{\"count\":1,\"size\":1}"s, "missing field `name`"},
        {"{\"name\":\"a\",\"name\":\"b\"}"s, "missing field `count`"},
        {"{\"note\":null,\"note\":null}"s, "missing field `name`"},
        {"{\"name\":\"a\",\"name\" :1}"s, "invalid type: integer `1`, expected a string"},
        {"{\"name\":null}"s, "invalid type: null, expected a string"},
        {"{\"name\":5}"s, "invalid type: integer `5`, expected a string"},
        {"{\"name\":[1]}"s, "invalid type: sequence, expected a string"},
        {"{\"name\":{\"x\":1}}"s, "invalid type: map, expected a string"},
        {"{\"name\":true}"s, "invalid type: boolean `true`, expected a string"},
        {"{\"name\":1.5}"s, "invalid type: floating point `1.5`, expected a string"},
        {"{\"name\":\"a\",\"count\":-1}"s, "invalid value: integer `-1`, expected u32"},
        {"{\"name\":\"a\",\"count\":4294967296}"s,
         "invalid value: integer `4294967296`, expected u32"},
        {"{\"name\":\"a\",\"count\":800.5}"s, "invalid type: floating point `800.5`, expected u32"},
        {"{\"name\":\"a\",\"count\":\"1\"}"s, "invalid type: string \"1\", expected u32"},
        {"{\"name\":\"a\",\"flag\":null}"s, "invalid type: null, expected a boolean"},
        {"{\"name\":\"a\",\"flag\":1}"s, "invalid type: integer `1`, expected a boolean"},
        {"\"a\\\"b\""s, "invalid type: string \"a\\\"b\", expected struct Point"},
        {"null"s, "invalid type: null, expected struct Point"},
        {"400"s, "invalid type: integer `400`, expected struct Point"},
        {"2.8"s, "invalid type: floating point `2.8`, expected struct Point"},
        {"true"s, "invalid type: boolean `true`, expected struct Point"},
        {"{\"name\":\"a\",\"extra\":{\"deep\":[1,{\"x\":[null,true,\"s\"]}]},\"count\":1,\"size\":0} "s,
         kOk},
        {"{\"name\":\"a\",\"note\":\"x\",\"count\":1,\"size\":9223372036854775807}"s, kOk},
        {"{\"name\":\"a\",\"count\":1,\"size\":9223372036854775808}"s,
         "invalid value: integer `9223372036854775808`, expected i64"},
        {"{\"name\":\"a\",\"count\":1,\"size\":-9223372036854775808}"s, kOk},
        {"{\"name\":\"a\",\"count\":1,\"size\":-9223372036854775809}"s,
         "invalid type: floating point `-9.223372036854776e18`, expected i64"},
        {"{\"name\":\"a\",\"count\":1,\"size\":1e2}"s,
         "invalid type: floating point `100.0`, expected i64"},
        {"{\"name\":\"a\",\"count\":1,\"size\":-0}"s,
         "invalid type: floating point `-0.0`, expected i64"},
        {"{\"name\":\"a\",\"note\":5}"s, "invalid type: integer `5`, expected a string"},
    }));

// Fixture for the limits of each number type when read straight from text.
class NumsTextTest : public ::testing::TestWithParam<Case> {
  gl::testing::TempHome home_;
};
// A number too large for its field is an invalid value as long as it fits 64 bits: 4294967296 for
// u32. Beyond 64 bits it has already turned into a float, so 18446744073709551616 for u64 is an
// invalid type instead.
TEST_P(NumsTextTest, HonoursBounds) { expect_read(from_text<Nums>(GetParam().text), GetParam()); }

// The rows that fail can leave out the later fields, because a bad number is refused as soon as it
// is met and missing fields are looked for only at the closing brace. The first two rows put the
// integer fields at their lowest and highest values.
INSTANTIATE_TEST_SUITE_P(
    Texts, NumsTextTest,
    ::testing::ValuesIn(std::vector<Case>{
        {"{\"a\":4294967295,\"b\":18446744073709551615,\"c\":-2147483648,\"d\":-9223372036854775808,\"e\":1}"s,
         kOk},
        {"{\"a\":0,\"b\":0,\"c\":2147483647,\"d\":9223372036854775807,\"e\":-1.5e300}"s, kOk},
        {"{\"a\":4294967296}"s,
         "invalid value: integer `4294967296`, expected u32 at line 1 column 15"},
        {"{\"a\":-1}"s, "invalid value: integer `-1`, expected u32 at line 1 column 7"},
        {"{\"a\":0,\"b\":18446744073709551616}"s,
         "invalid type: floating point `1.8446744073709552e19`, expected u64 at line 1 column 31"},
        {"{\"a\":0,\"b\":-1}"s, "invalid value: integer `-1`, expected u64 at line 1 column 13"},
        {"{\"a\":0,\"b\":0,\"c\":2147483648}"s,
         "invalid value: integer `2147483648`, expected i32 at line 1 column 27"},
        {"{\"a\":0,\"b\":0,\"c\":-2147483649}"s,
         "invalid value: integer `-2147483649`, expected i32 at line 1 column 28"},
        {"{\"a\":0,\"b\":0,\"c\":0,\"d\":9223372036854775808}"s,
         "invalid value: integer `9223372036854775808`, expected i64 at line 1 column 42"},
        {"{\"a\":0,\"b\":0,\"c\":0,\"d\":0,\"e\":\"1\"}"s,
         "invalid type: string \"1\", expected f64 at line 1 column 32"},
        {"{\"a\":0,\"b\":0,\"c\":0,\"d\":0,\"e\":1e400}"s,
         "number out of range at line 1 column 34"},
        {"{\"a\":0,\"b\":0,\"c\":0,\"d\":0,\"e\":18446744073709551616}"s, kOk},
        {"{\"a\":1.0}"s, "invalid type: floating point `1.0`, expected u32 at line 1 column 8"},
        {"{\"a\":1e0}"s, "invalid type: floating point `1.0`, expected u32 at line 1 column 8"},
        {"{\"a\":null}"s, "invalid type: null, expected u32 at line 1 column 9"},
    }));

// Fixture for the same limits when the numbers come from a parsed value.
class NumsValueTest : public ::testing::TestWithParam<Case> {
  gl::testing::TempHome home_;
};
// By now parse has already chosen integer or float for each number, so only the range and the kind
// are left to check.
TEST_P(NumsValueTest, HonoursBounds) {
  auto value = parse(GetParam().text);
  ASSERT_OK(value);
  expect_read(from_value<Nums>(*value), GetParam());
}

// The rows of the text table without their positions, less the one with 1e400: parse refuses that
// number itself, so it never becomes a value that could be read.
INSTANTIATE_TEST_SUITE_P(
    Values, NumsValueTest,
    ::testing::ValuesIn(std::vector<Case>{
        {"{\"a\":4294967295,\"b\":18446744073709551615,\"c\":-2147483648,\"d\":-9223372036854775808,\"e\":1}"s,
         kOk},
        {"{\"a\":0,\"b\":0,\"c\":2147483647,\"d\":9223372036854775807,\"e\":-1.5e300}"s, kOk},
        {"{\"a\":4294967296}"s, "invalid value: integer `4294967296`, expected u32"},
        {"{\"a\":-1}"s, "invalid value: integer `-1`, expected u32"},
        {"{\"a\":0,\"b\":18446744073709551616}"s,
         "invalid type: floating point `1.8446744073709552e19`, expected u64"},
        {"{\"a\":0,\"b\":-1}"s, "invalid value: integer `-1`, expected u64"},
        {"{\"a\":0,\"b\":0,\"c\":2147483648}"s,
         "invalid value: integer `2147483648`, expected i32"},
        {"{\"a\":0,\"b\":0,\"c\":-2147483649}"s,
         "invalid value: integer `-2147483649`, expected i32"},
        {"{\"a\":0,\"b\":0,\"c\":0,\"d\":9223372036854775808}"s,
         "invalid value: integer `9223372036854775808`, expected i64"},
        {"{\"a\":0,\"b\":0,\"c\":0,\"d\":0,\"e\":\"1\"}"s,
         "invalid type: string \"1\", expected f64"},
        {"{\"a\":0,\"b\":0,\"c\":0,\"d\":0,\"e\":18446744073709551616}"s, kOk},
        {"{\"a\":1.0}"s, "invalid type: floating point `1.0`, expected u32"},
        {"{\"a\":1e0}"s, "invalid type: floating point `1.0`, expected u32"},
        {"{\"a\":null}"s, "invalid type: null, expected u32"},
    }));

// Fixture for records nested in other records and in lists.
class OuterTextTest : public ::testing::TestWithParam<Case> {
  gl::testing::TempHome home_;
};
// A refusal deep inside keeps the position where it arose. With `"inner":{"name":"a"}` the missing
// count is reported at column 30, the closing brace of inner, before the rest of the outer object
// is read.
TEST_P(OuterTextTest, ReadsNestedRecordsAndLists) {
  expect_read(from_text<Outer>(GetParam().text), GetParam());
}

// The two long list rows differ only by ",false" in the last element. Both say length 4, since
// flag has a default and size does not, and the columns 102 and 108 differ by those six bytes. An
// outer array of three elements stops at tags, index 3: optional fields need a null there, as the
// accepted row with two nulls shows. Repeated keys are fine inside any but refused for tags.
INSTANTIATE_TEST_SUITE_P(
    Texts, OuterTextTest,
    ::testing::ValuesIn(std::vector<Case>{
        {"{\"id\":\"o\",\"inner\":{\"name\":\"a\"},\"list\":[]}"s,
         "missing field `count` at line 1 column 30"},
        {"{\"id\":\"o\",\"inner\":{\"name\":\"a\",\"count\":1,\"size\":0},\"list\":[{\"name\":\"b\",\"count\":2,\"size\":0},[\"c\",null,3,false]]}"s,
         "invalid length 4, expected struct Point with 5 elements at line 1 column 108"},
        {"{\"id\":\"o\",\"inner\":{\"name\":\"a\",\"count\":1,\"size\":0},\"list\":[{\"name\":\"b\",\"count\":2,\"size\":0},[\"c\",null,3]]}"s,
         "invalid length 4, expected struct Point with 5 elements at line 1 column 102"},
        {"{\"id\":\"o\",\"inner\":{\"name\":\"a\",\"count\":1,\"size\":0},\"list\":{}}"s,
         "invalid type: map, expected a sequence at line 1 column 57"},
        {"{\"id\":\"o\",\"inner\":{\"name\":\"a\",\"count\":1,\"size\":0},\"list\":[],\"tags\":[\"x\",1]}"s,
         "invalid type: integer `1`, expected a string at line 1 column 73"},
        {"{\"id\":\"o\",\"inner\":{\"name\":\"a\",\"count\":1,\"size\":0},\"list\":[],\"tags\":\"x\"}"s,
         "invalid type: string \"x\", expected a sequence at line 1 column 70"},
        {"{\"id\":\"o\",\"inner\":{\"name\":\"a\",\"count\":1,\"size\":0},\"list\":[],\"any\":{\"b\":1,\"a\":[1,2],\"b\":3}}"s,
         kOk},
        {"{\"id\":\"o\",\"inner\":\"p\",\"list\":[]}"s,
         "invalid type: string \"p\", expected struct Point at line 1 column 21"},
        {"{\"id\":\"o\",\"inner\":{\"name\":\"a\",\"count\":1,\"size\":0},\"list\":[null]}"s,
         "invalid type: null, expected struct Point at line 1 column 62"},
        {"{\"id\":\"o\",\"id\":\"p\"}"s, "duplicate field `id` at line 1 column 14"},
        {"[\"o\",[\"a\",null,1,false,0],[],null,null]"s, kOk},
        {"[\"o\",[\"a\",null,1,false,0],[]]"s,
         "invalid length 3, expected struct Outer with 5 elements at line 1 column 29"},
        {"{\"id\":\"o\",\"inner\":{\"name\":\"a\",\"count\":1,\"size\":0},\"list\":[],\"tags\":null,\"tags\":[]}"s,
         "duplicate field `tags` at line 1 column 78"},
    }));

// Fixture for a list at the top level, with no record around it.
class ListTextTest : public ::testing::TestWithParam<Case> {
  gl::testing::TempHome home_;
};
// A plain vector needs no Record specialisation to be read from text.
TEST_P(ListTextTest, ReadsOrRefuses) {
  expect_read(from_text<std::vector<std::string>>(GetParam().text), GetParam());
}

// An object is refused before its brace is taken, and nothing precedes it at the top level, hence
// column 0. Text left over after the list is refused just as it is after a record.
INSTANTIATE_TEST_SUITE_P(Texts, ListTextTest,
                         ::testing::ValuesIn(std::vector<Case>{
                             {"{}"s, "invalid type: map, expected a sequence at line 1 column 0"},
                             {"[\"a\",1]"s,
                              "invalid type: integer `1`, expected a string at line 1 column 6"},
                             {"[\"a\"] x"s, "trailing characters at line 1 column 7"},
                         }));

// Fixture for the tests that look at the contents of what was read, not only at success or
// refusal.
class JsonRecordTest : public ::testing::Test {
  gl::testing::TempHome home_;
};

// The object lists its keys in mixed order to show that order does not matter there, while the
// array has to follow fields(): name, note, count, flag, size.
TEST_F(JsonRecordTest, ObjectAndArrayFormsReadTheSameRecord) {
  for (const char* text :
       {R"({"size":-2,"note":"n","count":7,"name":"a","flag":true})", R"(["a","n",7,true,-2])"}) {
    auto point = from_text<Point>(text);
    ASSERT_OK(point);
    EXPECT_EQ(point->name, "a");
    EXPECT_EQ(point->note, "n");
    EXPECT_EQ(point->count, 7u);
    EXPECT_TRUE(point->flag);
    // Shares the last slot of the array with the -2 of the object form, so a shift in the field
    // order would show up here or in the checks above.
    EXPECT_EQ(point->size, -2);
  }
}

// Tells three inputs for note apart: no key, null and an empty string. The first two give nullopt,
// the third is a real value.
TEST_F(JsonRecordTest, OptionalFieldsReadNullOrAbsentAsNoneAndDefaultsFillAbsentKeys) {
  auto absent = from_text<Point>(R"({"name":"","count":0,"size":0})");
  ASSERT_OK(absent);
  EXPECT_EQ(absent->name, "");
  EXPECT_EQ(absent->note, std::nullopt);
  EXPECT_FALSE(absent->flag);
  auto null_note = from_text<Point>(R"({"name":"","note":null,"count":0,"size":0})");
  ASSERT_OK(null_note);
  EXPECT_EQ(null_note->note, std::nullopt);
  auto empty_note = from_text<Point>(R"({"name":"","note":"","count":0,"size":0})");
  ASSERT_OK(empty_note);
  // Comparing with "" also fails for nullopt, so this proves that the empty text was kept.
  EXPECT_EQ(empty_note->note, "");
}

TEST_F(JsonRecordTest, KeysMatchExactlyAfterEscapesAreDecoded) {
  auto escaped = from_text<Point>(R"({"\u006eame":"a","count":1,"size":0})");
  ASSERT_OK(escaped);
  EXPECT_EQ(escaped->name, "a");
  // "Name" differs in case and therefore counts as an unknown key. It is skipped, and the missing
  // name is noticed only at the closing brace, column 31.
  EXPECT_ERROR_TEXT(from_text<Point>(R"({"Name":"a","count":1,"size":0})"),
                    "missing field `name` at line 1 column 31");
}

// The text reader sees both keys and stops at the end of the second one, byte 41. In a parsed
// value the first has already been overwritten, so there is nothing left to refuse.
TEST_F(JsonRecordTest, RepeatedKeyIsRefusedInTextButKeepsItsLastValueInAParsedValue) {
  const std::string text = R"({"name":"first","count":1,"size":0,"name":"last"})";
  EXPECT_ERROR_TEXT(from_text<Point>(text), "duplicate field `name` at line 1 column 41");
  auto value = parse(text);
  ASSERT_OK(value);
  auto point = from_value<Point>(*value);
  ASSERT_OK(point);
  EXPECT_EQ(point->name, "last");
}

// Both readers stop at their first failure, so which of the two faults is reported depends only on
// the order in which the keys are visited.
TEST_F(JsonRecordTest, ParsedValueIsReadInAscendingKeyOrder) {
  // Both "count" and "name" are wrong; the text reports the first written, the value the
  // first in byte order.
  const std::string text = R"({"name":5,"count":"x","size":0})";
  EXPECT_ERROR_TEXT(from_text<Point>(text),
                    "invalid type: integer `5`, expected a string at line 1 column 9");
  auto value = parse(text);
  ASSERT_OK(value);
  EXPECT_ERROR_TEXT(from_value<Point>(*value), "invalid type: string \"x\", expected u32");
}

// Skipped values are not bound by the limit of 127 levels that parse applies. At 100000 levels, a
// skipper that called itself once per bracket would risk running out of stack.
TEST_F(JsonRecordTest, UnknownKeysAreSkippedAtAnyDepth) {
  // Ends inside inner, right after the unknown key "x"; the text added in the loop supplies its
  // value and then closes inner. The length of 53 bytes matters for the column checked at the end.
  const std::string head = R"({"id":"o","inner":{"name":"a","count":1,"size":0,"x":)";
  // Two shapes of the same depth, since arrays and objects may be skipped by different steps:
  // first bare nested arrays, then objects that each hold one key, with a null in the innermost.
  for (const std::string& deep : {std::string(100000, '[') + std::string(100000, ']'), [] {
                                    std::string nested;
                                    for (int i = 0; i < 100000; ++i) nested += R"({"k":)";
                                    nested += "null";
                                    for (int i = 0; i < 100000; ++i) nested += '}';
                                    return nested;
                                  }()}) {
    // A second unknown key, "more", sits in the outer record, so skipping is tried at both levels,
    // and the known list between them must still be found.
    auto outer = from_text<Outer>(head + deep + R"(},"list":[],"more":{"a":[1,{"b":null}]}})");
    ASSERT_OK(outer);
    EXPECT_EQ(outer->inner.name, "a");
  }
  // Deep but broken: still refused with a position, never a crash.
  EXPECT_ERROR_TEXT(from_text<Outer>(head + std::string(100000, '[')),
                    "EOF while parsing a list at line 1 column 100053");
}

// The record's own brace uses up one level. One object and 126 arrays make 127 levels, the most
// that parse allows as well. The object inner is closed before any begins, so it does not count.
TEST_F(JsonRecordTest, ValueFieldsCountTowardsTheDepthLimit) {
  const std::string head = R"({"id":"o","inner":{"name":"a","count":1,"size":0},"list":[],"any":)";
  auto ok = from_text<Outer>(head + std::string(126, '[') + std::string(126, ']') + "}");
  ASSERT_OK(ok);
  ASSERT_TRUE(ok->any.has_value());
  EXPECT_TRUE(ok->any->is_array());
  // With 127 arrays the last bracket opens level 128. It follows the 66 bytes of head, so it is
  // byte 66 + 127 = 193.
  EXPECT_ERROR_TEXT(from_text<Outer>(head + std::string(127, '[') + std::string(127, ']') + "}"),
                    "recursion limit exceeded at line 1 column 193");
}

// Inside any, the first "b" is dropped for the later 3 and the keys come out sorted, as parse
// would do. A repeat at the level of the record itself would be refused. The inner record is given
// in array form here, which may be mixed freely with the object form around it.
TEST_F(JsonRecordTest, ValueFieldKeepsLastRepeatInSortedOrder) {
  auto outer = from_text<Outer>(
      R"({"id":"o","inner":["a",null,1,false,0],"list":[],"any":{"b":1,"a":[1,2.5],"b":3}})");
  ASSERT_OK(outer);
  ASSERT_TRUE(outer->any.has_value());
  EXPECT_EQ(write_compact(*outer->any), R"({"a":[1,2.5],"b":3})");
}

// The list mixes one element in array form with one in object form, and the outer keys are written
// in an order unlike that of fields().
TEST_F(JsonRecordTest, NestedRecordsReadFromAParsedValue) {
  auto value = parse(R"({"list":[["b",null,2,true,3],{"size":0,"count":1,"name":"c"}],)"
                     R"("inner":{"name":"a","count":1,"size":0},"id":"o","tags":["t"]})");
  ASSERT_OK(value);
  auto outer = from_value<Outer>(*value);
  ASSERT_OK(outer);
  // Must hold before the elements are indexed below.
  ASSERT_EQ(outer->list.size(), 2u);
  EXPECT_EQ(outer->list[0].name, "b");
  EXPECT_TRUE(outer->list[0].flag);
  EXPECT_EQ(outer->list[1].name, "c");
  EXPECT_EQ(outer->tags, std::vector<std::string>{"t"});
  (*value)["list"][1] = Value::array({"c", nullptr, 1, false, 0, "extra"});
  // The second element now has six entries for five fields. From a value the refusal gives the
  // full size, 6, whereas too short an array is reported by the index of the slot that is missing.
  EXPECT_ERROR_TEXT(from_value<Outer>(*value),
                    "invalid length 6, expected fewer elements in array");
}

// In the refused text the string "bad" fills bytes 19 to 23, so the codec's own refusal lands on
// 23.
TEST_F(JsonRecordTest, CodecRefusalIsPlacedAfterTheValueItRead) {
  EXPECT_OK(from_text<Stamped>(R"({"id":"x","stamp":"ok"})"));
  EXPECT_ERROR_TEXT(from_text<Stamped>(R"({"id":"x","stamp":"bad"})"),
                    "input contains invalid characters at line 1 column 23");
  // Here the refusal comes from read_string rather than from the codec's comparison.
  EXPECT_ERROR_TEXT(from_text<Stamped>(R"({"id":"x","stamp":5})"),
                    "invalid type: integer `5`, expected a stamp at line 1 column 19");
  auto value = parse(R"({"id":"x","stamp":"bad"})");
  ASSERT_OK(value);
  // The codec is the same for both sources; a parsed value has no position to add, so its text
  // stands alone.
  EXPECT_ERROR_TEXT(from_value<Stamped>(*value), "input contains invalid characters");
}

// These helpers build the wording without any position. Only the count 1 takes "element"; the
// tables above depend on the plural form for Point and Outer.
TEST_F(JsonRecordTest, LengthTextUsesTheSingularForOneElement) {
  EXPECT_EQ(detail::struct_length("One", 1), "struct One with 1 element");
  EXPECT_EQ(detail::struct_length("Point", 5), "struct Point with 5 elements");
  EXPECT_EQ(detail::struct_expected("Point"), "struct Point");
  // The second argument is put in as given, which lets the same helper serve "expected fewer
  // elements in array" as well.
  EXPECT_EQ(detail::invalid_length(4, "struct Point with 5 elements"),
            "invalid length 4, expected struct Point with 5 elements");
  EXPECT_EQ(detail::missing_field("name"), "missing field `name`");
  EXPECT_EQ(detail::duplicate_field("name"), "duplicate field `name`");
}

// Leaves note and flag unset, so the output also shows what becomes of them: an empty optional is
// written as null, not left out, and the flag as false.
TEST_F(JsonRecordTest, WritesInDeclarationOrderOrSortedAndReadsBack) {
  Point point;
  point.name = "Acme Z 28mm \xc6\x92/2.8";
  point.count = 3;
  point.size = -2;
  EXPECT_EQ(write_compact(to_json(point)),
            "{\"name\":\"Acme Z 28mm "
            "\xc6\x92/2.8\",\"note\":null,\"count\":3,\"flag\":false,\"size\":-2}");
  // The same content through to_value comes out sorted by key, with count first.
  EXPECT_EQ(write_compact(to_value(point)),
            "{\"count\":3,\"flag\":false,\"name\":\"Acme Z 28mm "
            "\xc6\x92/2.8\",\"note\":null,\"size\":-2}");
  // An empty list stays on one line even in pretty form; the next check shows two spaces of indent
  // per level.
  EXPECT_EQ(write_pretty(to_json(std::vector<Point>{})), "[]");
  EXPECT_EQ(write_pretty(to_json(std::vector<Point>{point})),
            "[\n  {\n    \"name\": \"Acme Z 28mm \xc6\x92/2.8\",\n    \"note\": null,\n"
            "    \"count\": 3,\n    \"flag\": false,\n    \"size\": -2\n  }\n]");
  // Closes the circle: the null written for note is read back as nullopt, and the line breaks and
  // indents do not disturb the reader.
  auto back = from_text<Point>(write_pretty(to_json(point)));
  ASSERT_OK(back);
  EXPECT_EQ(back->name, point.name);
  EXPECT_EQ(back->note, std::nullopt);
  EXPECT_EQ(back->size, -2);
}

}  // namespace
}  // namespace gl::json
