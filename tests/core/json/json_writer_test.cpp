// Writing JSON text: exact bytes of the compact and pretty forms, escapes, floats, key order.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "core/json/json.h"
#include "support/temp_home.h"

namespace gl::json {
namespace {

using namespace std::string_literals;

// Pins the exact text that write_compact and write_pretty produce for Value, which sorts its keys,
// and Ordered, which keeps insertion order. Plain tests cover layout and key order, while two
// parameterized suites pair an input with its expected text, one for strings and one for numbers.
// Each fixture holds a TempHome, constructed before the test body runs and destroyed after it.
class JsonWriterTest : public ::testing::Test {
  gl::testing::TempHome home_;
};

TEST_F(JsonWriterTest, CompactHasNoWhitespace) {
  // "b" is inserted before "a" but written after it, so the expected text also proves the sorting.
  const Value value = {{"b", Value::array({1, 2.5, "x", nullptr, true})}, {"a", Value::object()}};
  EXPECT_EQ(write_compact(value), R"({"a":{},"b":[1,2.5,"x",null,true]})");
}

TEST_F(JsonWriterTest, PrettyIndentsTwoSpacesAndKeepsEmptyContainersTogether) {
  const Value value = {{"list", Value::array({1, Value::array(), Value::object({{"k", "v"}})})},
                       {"empty", Value::object()},
                       {"none", Value::array()}};
  // No newline follows the closing brace; a caller that wants one must add it.
  EXPECT_EQ(write_pretty(value),
            "{\n"
            "  \"empty\": {},\n"
            "  \"list\": [\n"
            "    1,\n"
            "    [],\n"
            "    {\n"
            "      \"k\": \"v\"\n"
            "    }\n"
            "  ],\n"
            "  \"none\": []\n"
            "}");
  EXPECT_EQ(write_pretty(Value::array()), "[]");
  EXPECT_EQ(write_pretty(Value::object()), "{}");
  EXPECT_EQ(write_pretty(Value("x")), "\"x\"");
}

TEST_F(JsonWriterTest, OrderedKeepsDeclarationOrder) {
  Ordered record = Ordered::object();
  record["zeta"] = 1;
  record["alpha"] = Ordered::array({"a", "b"});
  record["mid"] = nullptr;
  // Sorted keys would read alpha, mid, zeta, so this text can only come from insertion order.
  EXPECT_EQ(write_compact(record), R"({"zeta":1,"alpha":["a","b"],"mid":null})");
  EXPECT_EQ(write_pretty(record),
            "{\n  \"zeta\": 1,\n  \"alpha\": [\n    \"a\",\n    \"b\"\n  ],\n  \"mid\": null\n}");
}

TEST_F(JsonWriterTest, ConvertsBetweenKeyOrders) {
  Ordered record = Ordered::object();
  record["b"] = Ordered::object({{"y", 1}});
  record["a"] = Ordered::array({Ordered::object({{"d", 1}, {"c", 2}})});
  const Value sorted = to_sorted(record);
  // Sorting reaches objects inside arrays: d, c becomes c, d. Array elements keep their places.
  EXPECT_EQ(write_compact(sorted), R"({"a":[{"c":2,"d":1}],"b":{"y":1}})");
  // The way back keeps the sorted order; the original b, a is lost.
  EXPECT_EQ(write_compact(to_ordered(sorted)), R"({"a":[{"c":2,"d":1}],"b":{"y":1}})");
}

// `written` includes the surrounding quotes. `text` is a std::string so that it can carry a NUL
// byte.
struct StringCase {
  std::string text;
  std::string written;
};

class JsonStringWriteTest : public ::testing::TestWithParam<StringCase> {
  gl::testing::TempHome home_;
};

TEST_P(JsonStringWriteTest, EscapesOnlyWhatMustBe) {
  EXPECT_EQ(write_compact(Value(GetParam().text)), GetParam().written);
  // A lone string has no layout or keys, so both forms and both types must agree.
  EXPECT_EQ(write_pretty(Ordered(GetParam().text)), GetParam().written);
}

// The number of replacement characters matters: the cut sequence \xc3 yields one, the overlong
// pair two and the three-byte surrogate three.
INSTANTIATE_TEST_SUITE_P(
    Strings, JsonStringWriteTest,
    ::testing::ValuesIn(std::vector<StringCase>{
        {"plain", "\"plain\""},
        {"quote \" and \\ backslash", R"("quote \" and \\ backslash")"},
        {"\b\f\n\r\t", R"("\b\f\n\r\t")"},
        {"\x01\x1f"s + '\0', R"("\u0001\u001f\u0000")"},
        {"slash / and del \x7f", "\"slash / and del \x7f\""},
        {"Acme Z 28mm \xc6\x92/2.8", "\"Acme Z 28mm \xc6\x92/2.8\""},
        {"emoji \xf0\x9f\x98\x80", "\"emoji \xf0\x9f\x98\x80\""},
        // Bytes that are not UTF-8 are replaced so the output is always valid text.
        {"bad \xff end", "\"bad \xef\xbf\xbd end\""},
        {"cut \xc3", "\"cut \xef\xbf\xbd\""},
        {"overlong \xc0\xaf", "\"overlong \xef\xbf\xbd\xef\xbf\xbd\""},
        {"surrogate \xed\xa0\x80", "\"surrogate \xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\""},
    }));

// The value keeps its number type: integer 0 is written "0", double 0.0 is written "0.0".
struct NumberCase {
  Value value;
  std::string written;
};

class JsonNumberWriteTest : public ::testing::TestWithParam<NumberCase> {
  gl::testing::TempHome home_;
};

TEST_P(JsonNumberWriteTest, WritesShortestRoundTripForm) {
  EXPECT_EQ(write_compact(GetParam().value), GetParam().written);
}

// The cases straddle the switches to exponent form: 1e15 is written out but 1e16 is not, and
// 0.00001 is but 0.000001 becomes 1e-6. The 64-bit limits would lose digits if passed through a
// double. JSON has no NaN or infinity, hence null.
INSTANTIATE_TEST_SUITE_P(
    Numbers, JsonNumberWriteTest,
    ::testing::ValuesIn(std::vector<NumberCase>{
        {Value(0), "0"},
        {Value(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808"},
        {Value(std::numeric_limits<std::uint64_t>::max()), "18446744073709551615"},
        {Value(400.0), "400.0"},
        {Value(2.8), "2.8"},
        {Value(-0.0), "-0.0"},
        {Value(0.0), "0.0"},
        {Value(1e20), "1e20"},
        {Value(1e16), "1e16"},
        {Value(1e15), "1000000000000000.0"},
        {Value(123456789.125), "123456789.125"},
        {Value(0.0001), "0.0001"},
        {Value(0.00001), "0.00001"},
        {Value(0.000001), "1e-6"},
        {Value(1.5e-7), "1.5e-7"},
        {Value(-1.5e300), "-1.5e300"},
        {Value(5e-324), "5e-324"},
        {Value(std::numeric_limits<double>::max()), "1.7976931348623157e308"},
        {Value(std::nan("")), "null"},
        {Value(std::numeric_limits<double>::infinity()), "null"},
    }));

}  // namespace
}  // namespace gl::json
