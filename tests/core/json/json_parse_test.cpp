// Reading whole JSON texts: every syntax error with its position, numbers, repeats, nesting.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/json/json.h"
#include "support/expect.h"
#include "support/temp_home.h"

namespace gl::json {
namespace {

using namespace std::string_literals;

// Fixture for the single tests. GoogleTest builds a new object for each test, so each one gets its
// own TempHome, which lives until that test ends.
class JsonParseTest : public ::testing::Test {
  gl::testing::TempHome home_;
};

// One refused text and the message it must give, with the position at the end of the message.
struct SyntaxCase {
  // A std::string rather than a char pointer, because a text may hold a NUL byte: "\x00"s is one
  // byte long and is refused at column 1, whereas read as a C string it would be empty and belong
  // with the EOF cases.
  std::string text;
  std::string message;
};

class JsonSyntaxErrorTest : public ::testing::TestWithParam<SyntaxCase> {
  gl::testing::TempHome home_;
};

TEST_P(JsonSyntaxErrorTest, RefusesWithTextAndPosition) {
  // A refusal can come before the end of a token: `1e999999999999` is 14 bytes long but is refused
  // at column 12, the tenth digit of its exponent.
  EXPECT_ERROR_TEXT(parse(GetParam().text), GetParam().message);
}

// Columns count the bytes before the reported place on its line; a byte looked at but not
// taken counts as taken.
INSTANTIATE_TEST_SUITE_P(
    Texts, JsonSyntaxErrorTest,
    ::testing::ValuesIn(std::vector<SyntaxCase>{
        {""s, "EOF while parsing a value at line 1 column 0"},
        {"   "s, "EOF while parsing a value at line 1 column 3"},
        {"\xef\xbb\xbf{}"s, "expected value at line 1 column 1"},
        {"{"s, "EOF while parsing an object at line 1 column 1"},
        {"["s, "EOF while parsing a list at line 1 column 1"},
        {"[1"s, "EOF while parsing a list at line 1 column 2"},
        {"[1,"s, "EOF while parsing a value at line 1 column 3"},
        {"\"abc"s, "EOF while parsing a string at line 1 column 4"},
        {"{\"a\" 1}"s, "expected `:` at line 1 column 6"},
        {"{\"a\""s, "EOF while parsing an object at line 1 column 4"},
        {"{\"a\":"s, "EOF while parsing a value at line 1 column 5"},
        {"{\"a\":1"s, "EOF while parsing an object at line 1 column 6"},
        {"{\"a\":1,"s, "EOF while parsing a value at line 1 column 7"},
        {"{\"a\":1 \"b\":2}"s, "expected `,` or `}` at line 1 column 8"},
        {"[1 2]"s, "expected `,` or `]` at line 1 column 4"},
        {"nul"s, "EOF while parsing a value at line 1 column 3"},
        {"nulx"s, "expected ident at line 1 column 4"},
        {"tru"s, "EOF while parsing a value at line 1 column 3"},
        {"fals"s, "EOF while parsing a value at line 1 column 4"},
        {"nx"s, "expected ident at line 1 column 2"},
        {"{1:2}"s, "key must be a string at line 1 column 2"},
        {"{,}"s, "key must be a string at line 1 column 2"},
        {"[,1]"s, "expected value at line 1 column 2"},
        {"[1,]"s, "trailing comma at line 1 column 4"},
        {"{\"a\":1,}"s, "trailing comma at line 1 column 8"},
        {"{} x"s, "trailing characters at line 1 column 4"},
        {"1 2"s, "trailing characters at line 1 column 3"},
        {"\"\\x\""s, "invalid escape at line 1 column 3"},
        {"\"\\"s, "EOF while parsing a string at line 1 column 2"},
        {"01"s, "invalid number at line 1 column 2"},
        {"-"s, "EOF while parsing a value at line 1 column 1"},
        {"-a"s, "invalid number at line 1 column 2"},
        {"1."s, "EOF while parsing a value at line 1 column 2"},
        {"1.a"s, "invalid number at line 1 column 3"},
        {"1e"s, "EOF while parsing a value at line 1 column 2"},
        {"1e+"s, "EOF while parsing a value at line 1 column 3"},
        {"1ea"s, "invalid number at line 1 column 3"},
        {".5"s, "expected value at line 1 column 1"},
        {"+1"s, "expected value at line 1 column 1"},
        {"1e400"s, "number out of range at line 1 column 5"},
        {"-1e400"s, "number out of range at line 1 column 6"},
        {"1e999999999999"s, "number out of range at line 1 column 12"},
        {"\"a\x01\""s,
         "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
        {"\"\x1f\""s,
         "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 2"},
        {"{\n  \"a\": [1,\n  2 3]\n}"s, "expected `,` or `]` at line 3 column 5"},
        {"\r\n x"s, "expected value at line 2 column 2"},
        {"\"\\ud800\""s, "unexpected end of hex escape at line 1 column 8"},
        {"\"\\ud800\\x\""s, "unexpected end of hex escape at line 1 column 9"},
        {"\"\\udc00\""s, "lone leading surrogate in hex escape at line 1 column 7"},
        {"\"\\u12\""s, "EOF while parsing a string at line 1 column 6"},
        {"\"\\u12g4\""s, "invalid escape at line 1 column 6"},
        {"\"\xff\""s, "invalid unicode code point at line 1 column 3"},
        {"\"\xc3(\""s, "invalid unicode code point at line 1 column 4"},
        {"[1] ]"s, "trailing characters at line 1 column 5"},
        {"x"s, "expected value at line 1 column 1"},
        {"[}"s, "expected value at line 1 column 2"},
        {"{\"a\":1]"s, "expected `,` or `}` at line 1 column 7"},
        {"\"\\ud83d\\ude00"s, "EOF while parsing a string at line 1 column 13"},
        {"\x00"s, "expected value at line 1 column 1"},
        {"[-]"s, "invalid number at line 1 column 3"},
        {"{\"a\":tru}"s, "expected ident at line 1 column 9"},
        {"[1.5e]"s, "invalid number at line 1 column 6"},
        {"123abc"s, "trailing characters at line 1 column 4"},
        {"true false"s, "trailing characters at line 1 column 6"},
    }));

// The limit counts open brackets: 127 nested arrays are read, and the 128th opening bracket is
// refused at its own column.
TEST_F(JsonParseTest, NestingStopsAtTheDepthLimit) {
  const std::string deep_ok = std::string(127, '[') + std::string(127, ']');
  EXPECT_OK(parse(deep_ok));
  EXPECT_ERROR_TEXT(parse(std::string(128, '[')), "recursion limit exceeded at line 1 column 128");
  // A far longer run gives the same column as 128 brackets, which shows that parsing stops at the
  // limit instead of going on to the end of the text.
  EXPECT_ERROR_TEXT(parse(std::string(100000, '[')),
                    "recursion limit exceeded at line 1 column 128");
}

TEST_F(JsonParseTest, RepeatedKeyKeepsItsLastValueAndKeysAreSorted) {
  auto value = parse(R"({"b":1,"a":2,"b":{"x":3},"\u0061":4})");
  ASSERT_OK(value);
  EXPECT_EQ(write_compact(*value), R"({"a":4,"b":{"x":3}})");
}

TEST_F(JsonParseTest, StringEscapesAreDecoded) {
  auto value = parse(R"("\"\\\/\b\f\n\r\t\u00e9\u20ac\ud83d\ude00\u0000")");
  ASSERT_OK(value);
  EXPECT_EQ(value->get<std::string>(),
            "\"\\/\b\f\n\r\t\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80"s + '\0');
}

// Space, tab, carriage return and newline are accepted before and after the value as well as
// around the punctuation inside it, and none of them survives into the compact output.
TEST_F(JsonParseTest, WhitespaceAroundTheValueIsAllowed) {
  auto value = parse(" \t\r\n{ \"a\" : [ 1 , 2 ] }\n ");
  ASSERT_OK(value);
  EXPECT_EQ(write_compact(*value), R"({"a":[1,2]})");
}

// One number text with the kind it is stored as and the way it is written back.
struct NumberCase {
  std::string text;
  // Checked apart from the written text, because the kind decides later whether an integer field
  // accepts the number.
  Value::value_t type;
  // Floats keep a mark of their kind here: 1E2 comes back as 100.0, never as a bare 100.
  std::string written;
};

class JsonNumberTest : public ::testing::TestWithParam<NumberCase> {
  gl::testing::TempHome home_;
};

// 18446744073709551615 is the largest unsigned 64-bit integer, so one more turns into a float and
// loses digits. -0 is a float too, since an integer cannot hold the sign. Too small an exponent
// gives zero with its sign kept, while too large a one is refused in the syntax table, unless the
// digits are zero as in 0e999999999999.
TEST_P(JsonNumberTest, ReadsKindAndValue) {
  auto value = parse(GetParam().text);
  ASSERT_OK(value);
  EXPECT_EQ(value->type(), GetParam().type);
  EXPECT_EQ(write_compact(*value), GetParam().written);
}

// Integers that fit 64 bits stay integers; everything else is a float.
INSTANTIATE_TEST_SUITE_P(
    Numbers, JsonNumberTest,
    ::testing::ValuesIn(std::vector<NumberCase>{
        {"0", Value::value_t::number_unsigned, "0"},
        {"400", Value::value_t::number_unsigned, "400"},
        {"18446744073709551615", Value::value_t::number_unsigned, "18446744073709551615"},
        {"18446744073709551616", Value::value_t::number_float, "1.8446744073709552e19"},
        {"-1", Value::value_t::number_integer, "-1"},
        {"-9223372036854775808", Value::value_t::number_integer, "-9223372036854775808"},
        {"-9223372036854775809", Value::value_t::number_float, "-9.223372036854776e18"},
        {"-0", Value::value_t::number_float, "-0.0"},
        {"1.0", Value::value_t::number_float, "1.0"},
        {"1E2", Value::value_t::number_float, "100.0"},
        {"2.5e-31", Value::value_t::number_float, "2.5e-31"},
        {"1e-400", Value::value_t::number_float, "0.0"},
        {"-1e-400", Value::value_t::number_float, "-0.0"},
        {"0e999999999999", Value::value_t::number_float, "0.0"},
        {"1e-999999999999", Value::value_t::number_float, "0.0"},
        {"5e-324", Value::value_t::number_float, "5e-324"},
        {"1.7976931348623157e308", Value::value_t::number_float, "1.7976931348623157e308"},
        {"0.1", Value::value_t::number_float, "0.1"},
    }));

// A value and the phrase that describes it in a refusal.
struct FoundCase {
  Value value;
  std::string text;
};

class JsonFoundTextTest : public ::testing::TestWithParam<FoundCase> {
  gl::testing::TempHome home_;
};

// The same phrases follow "invalid type:" in the record refusals, for instance integer `400`, so a
// change of wording here shows up there too.
TEST_P(JsonFoundTextTest, NamesTheValue) {
  EXPECT_EQ(found_text(GetParam().value), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Values, JsonFoundTextTest,
                         ::testing::ValuesIn(std::vector<FoundCase>{
                             {Value(), "null"},
                             {Value(true), "boolean `true`"},
                             {Value(false), "boolean `false`"},
                             {Value(400u), "integer `400`"},
                             {Value(-1), "integer `-1`"},
                             {Value(2.8), "floating point `2.8`"},
                             {Value(400.0), "floating point `400.0`"},
                             {Value(1e20), "floating point `1e20`"},
                             {Value(-0.0), "floating point `-0.0`"},
                             {Value(1.5e-7), "floating point `1.5e-7`"},
                             {Value(0.001), "floating point `0.001`"},
                             {Value("a\"b"), "string \"a\\\"b\""},
                             {Value("back\\slash\ttab\nline\rret"s + '\0'),
                              "string \"back\\\\slash\\ttab\\nline\\rret\\0\""},
                             {Value("\x01\x1f\x7f"), "string \"\\u{1}\\u{1f}\\u{7f}\""},
                             {Value("it's \xc3\xa9"), "string \"it's \xc3\xa9\""},
                             {Value("soft\xc2\xadhyphen e\xcc\x81"),
                              "string \"soft\\u{ad}hyphen e\\u{301}\""},
                             {Value("bad \xff byte"), "string \"bad \xef\xbf\xbd byte\""},
                             {Value::array({1, 2}), "sequence"},
                             {Value::object({{"a", 1}}), "map"},
                         }));

}  // namespace
}  // namespace gl::json
