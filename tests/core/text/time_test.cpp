// RFC 3339 reading and writing, the log stamp, local time and the injectable clock.
#include "core/text/time.h"

#include <gtest/gtest.h>

#include <ctime>

#include "support/expect.h"
#include "support/temp_home.h"

namespace gl::time {
namespace {

using std::chrono::milliseconds;
using std::chrono::nanoseconds;
using std::chrono::seconds;

// The nanoseconds are added, so before 1970 they count forward from the lower second: at(-1,
// 250000000) is 0.75 s before the epoch, written 23:59:59.250.
Timestamp at(std::int64_t unix_seconds, std::int64_t nanos = 0) {
  return Timestamp(seconds(unix_seconds)) + nanoseconds(nanos);
}

constexpr std::int64_t k2024_03_01_08 = 1709280000;  // 2024-03-01T08:00:00Z

struct ReadCase {
  const char* text;
  const char* utc;  // the instant written back with "Z"
};

// The instants are compared through format_rfc3339, which brings the varied spellings to one form.
// An offset is subtracted: 05:30 at -02:30 is 08:00 UTC. A tenth fraction digit is dropped, not
// rounded, and second 60 becomes the first second of the next minute. The 2262 row is the last
// whole second that a signed 64-bit count of nanoseconds can hold; one second more is refused in
// the next test.
TEST(ParseRfc3339, AcceptsTheAllowedForms) {
  const ReadCase cases[] = {
      {"2024-03-01T08:00:00Z", "2024-03-01T08:00:00Z"},
      {"2024-03-01T10:00:00+02:00", "2024-03-01T08:00:00Z"},
      {"2024-03-01 10:00:00+02:00", "2024-03-01T08:00:00Z"},
      {"2024-03-01t08:00:00z", "2024-03-01T08:00:00Z"},
      {"2024-03-01T08:00:00 UTC", "2024-03-01T08:00:00Z"},
      {"2024-03-01T08:00:00utc", "2024-03-01T08:00:00Z"},
      {"2024-03-01T08:00:00 uTc", "2024-03-01T08:00:00Z"},
      {"2024-03-01T08:00:00 Z", "2024-03-01T08:00:00Z"},
      {"2024-03-01T06:00:00\xE2\x88\x92"
       "02:00",
       "2024-03-01T08:00:00Z"},  // U+2212
      {"2024-03-01T05:30:00-02:30", "2024-03-01T08:00:00Z"},
      {"2024-03-01T10:00:00+0200", "2024-03-01T08:00:00Z"},
      {"2024-03-01T10:00:00+02 00", "2024-03-01T08:00:00Z"},
      {"2024-03-01T00:30:00-07:30", "2024-03-01T08:00:00Z"},
      {"2024-03-01T08:00:00.5Z", "2024-03-01T08:00:00.500Z"},
      {"2024-03-01T08:00:00.120Z", "2024-03-01T08:00:00.120Z"},
      {"2024-03-01T08:00:00.000001Z", "2024-03-01T08:00:00.000001Z"},
      {"2024-03-01T08:00:00.123456789Z", "2024-03-01T08:00:00.123456789Z"},
      {"2024-03-01T08:00:00.1234567899Z", "2024-03-01T08:00:00.123456789Z"},
      {"2024-03-01T08:00:00.000000000Z", "2024-03-01T08:00:00Z"},
      {"  2024-03-01T08:00:00Z  ", "2024-03-01T08:00:00Z"},
      {"2024-3-1T8:0:0Z", "2024-03-01T08:00:00Z"},
      {"2024-02-29T23:59:59-01:00", "2024-03-01T00:59:59Z"},
      {"2016-12-31T23:59:60Z", "2017-01-01T00:00:00Z"},  // leap second
      {"1969-12-31T23:59:59.5Z", "1969-12-31T23:59:59.500Z"},
      {"2262-04-11T23:47:16Z", "2262-04-11T23:47:16Z"},
  };
  for (const auto& c : cases) {
    auto read = parse_rfc3339(c.text);
    ASSERT_TRUE(read.ok()) << c.text << ": " << read.error();
    EXPECT_EQ(format_rfc3339(*read), c.utc) << c.text;
  }
}

struct RefuseCase {
  const char* text;
  const char* message;
};

// The message tells how the reading stopped: the text ended while it still fitted, a character did
// not fit, a number had the right form but not a possible value, or something followed a complete
// stamp. So +2 is a premature end, while +2:00 has an invalid character, because the colon stands
// where the second hour digit belongs.
TEST(ParseRfc3339, RefusesWithTheDateParsersMessages) {
  const RefuseCase cases[] = {
      {"", "premature end of input"},
      {"2024", "premature end of input"},
      {"2024-03-01", "premature end of input"},
      {"2024-03-01T10:00", "premature end of input"},
      {"2024-03-01T10:00:00", "premature end of input"},  // no zone
      {"2024-03-01T10:00:00.", "premature end of input"},
      {"2024-03-01T10:00:00+", "premature end of input"},
      {"2024-03-01T10:00:00+2", "premature end of input"},
      {"2024-03-01T10:00:00+02", "premature end of input"},
      {"2024-03-01T10:00:00+02:0", "premature end of input"},
      {"yesterday", "input contains invalid characters"},
      {"2024/03/01T10:00:00Z", "input contains invalid characters"},
      {"2024-03-01X10:00:00Z", "input contains invalid characters"},
      {"2024-03-01\t10:00:00Z", "input contains invalid characters"},
      {"2024-03-01T10:00Z", "input contains invalid characters"},
      {"2024-03-01T10:00:00.Z", "input contains invalid characters"},
      {"2024-03-01T10:00:00 GMT", "input contains invalid characters"},
      {"2024-03-01T10:00:00+2:00", "input contains invalid characters"},
      {"2024-03-01T10:00:00+02:5x", "input contains invalid characters"},
      {"20245-03-01T10:00:00Z", "input contains invalid characters"},
      {"2024-13-01T10:00:00Z", "input is out of range"},
      {"2024-00-01T10:00:00Z", "input is out of range"},
      {"2023-02-29T10:00:00Z", "input is out of range"},
      {"2024-04-31T10:00:00Z", "input is out of range"},
      {"2024-03-01T24:00:00Z", "input is out of range"},
      {"2024-03-01T10:60:00Z", "input is out of range"},
      {"2024-03-01T10:00:61Z", "input is out of range"},
      {"2024-03-01T10:00:00+02:60", "input is out of range"},
      {"2024-03-01T10:00:00+24:00", "input is out of range"},
      {"+99999999999999999999-01-01T00:00:00Z", "input is out of range"},
      // Outside what a nanosecond count since 1970 can hold.
      {"1500-01-01T00:00:00Z", "input is out of range"},
      {"2262-04-11T23:47:17Z", "input is out of range"},
      {"2024-03-01T10:00:00Zjunk", "trailing input"},
      {"2024-03-01T10:00:00+02:00:00", "trailing input"},
      {"2024-03-01T10:00:00Z Z", "trailing input"},
  };
  for (const auto& c : cases) EXPECT_ERROR_TEXT(parse_rfc3339(c.text), c.message);
}

struct WriteCase {
  Timestamp t;
  const char* with_z;
  const char* with_offset;
};

// The fraction takes the shortest of the three widths that loses nothing: 123450000 ns needs five
// digits and is written .123450.
TEST(FormatRfc3339, WritesAFractionOfThreeSixOrNineDigitsOnlyWhenNotZero) {
  const WriteCase cases[] = {
      {at(k2024_03_01_08), "2024-03-01T08:00:00Z", "2024-03-01T08:00:00+00:00"},
      {at(k2024_03_01_08, 120000000), "2024-03-01T08:00:00.120Z", "2024-03-01T08:00:00.120+00:00"},
      {at(k2024_03_01_08, 1000), "2024-03-01T08:00:00.000001Z", "2024-03-01T08:00:00.000001+00:00"},
      {at(k2024_03_01_08, 1), "2024-03-01T08:00:00.000000001Z",
       "2024-03-01T08:00:00.000000001+00:00"},
      {at(k2024_03_01_08, 123450000), "2024-03-01T08:00:00.123450Z",
       "2024-03-01T08:00:00.123450+00:00"},
      {at(-1, 250000000), "1969-12-31T23:59:59.250Z", "1969-12-31T23:59:59.250+00:00"},
      {at(0), "1970-01-01T00:00:00Z", "1970-01-01T00:00:00+00:00"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(format_rfc3339(c.t), c.with_z);
    EXPECT_EQ(format_rfc3339(c.t, Zone::kOffset), c.with_offset);
    // Reading the text back must give the same Timestamp to the nanosecond, so writing loses
    // nothing.
    auto back = parse_rfc3339(c.with_offset);
    ASSERT_TRUE(back.ok()) << c.with_offset;
    EXPECT_EQ(*back, c.t) << c.with_offset;
  }
}

TEST(FormatLogStamp, AlwaysThreeFractionDigitsAndUtc) {
  EXPECT_EQ(format_log_stamp(at(k2024_03_01_08)), "2024-03-01 08:00:00.000 UTC");
  EXPECT_EQ(format_log_stamp(at(k2024_03_01_08, 120000000)), "2024-03-01 08:00:00.120 UTC");
  // Digits past the millisecond are cut off; rounding .999999999 would carry into the next second.
  EXPECT_EQ(format_log_stamp(at(k2024_03_01_08, 999999999)), "2024-03-01 08:00:00.999 UTC");
}

TEST(FormatUtc, HandlesStrftimeAndFractionSpecifiers) {
  const Timestamp t = at(k2024_03_01_08, 5000000);
  EXPECT_EQ(format_utc(t, "%Y-%m-%d %H:%M:%S"), "2024-03-01 08:00:00");
  EXPECT_EQ(format_utc(t, "%Y:%m:%d %H:%M:%S"), "2024:03:01 08:00:00");
  EXPECT_EQ(format_utc(t, "%H:%M:%S%.3f"), "08:00:00.005");
  // The fraction specifiers are not strftime's own. With 5 ms, %.6f writes the dot and six digits,
  // %.f the dot and here only the three digits needed, and %3f three digits without a dot.
  EXPECT_EQ(format_utc(t, "%S%.6f|%.9f|%.f|%3f"), "00.005000|.005000000|.005|005");
  EXPECT_EQ(format_utc(t, "100%% %Z %:z"), "100% UTC +00:00");
  // strftime returns 0 both for an empty result and for a buffer that is too small, so an empty
  // pattern is a case of its own.
  EXPECT_EQ(format_utc(t, ""), "");
}

// Runs a test body in a zone with daylight saving; the previous TZ comes back afterwards.
class LocalTime : public ::testing::Test {
 protected:
  // zone_ has already set TZ while the fixture was constructed; tzset makes the C library read it.
  void SetUp() override { ::tzset(); }
  void TearDown() override {
    // The old TZ must be back before tzset runs; in the other order the C library could keep the
    // test's zone for later tests.
    zone_.reset();
    ::tzset();
  }
  // May be called several times in one test. The earlier ScopedEnv ends before the next begins, so
  // they do not overlap and the TZ from before the test is the one restored.
  void use_zone(const char* zone) {
    zone_.reset();
    zone_.emplace("TZ", zone);
    ::tzset();
  }
  // Held in an optional so that TearDown can end it; a plain member would last until the fixture
  // is destroyed, after TearDown's tzset.
  std::optional<testing::ScopedEnv> zone_{std::in_place, "TZ", "Europe/Berlin"};
};

// The offset belongs to the instant, not to the day. On 31 March one second leads from
// 01:59:59+01:00 to 03:00:00+02:00, and on 27 October two instants an hour apart both read
// 02:30:00, so only the offset tells them apart.
TEST_F(LocalTime, WritesTheOffsetOfEachInstant) {
  struct Case {
    Timestamp t;
    const char* text;
  };
  const Case cases[] = {
      {*parse_rfc3339("2024-01-15T12:00:00Z"), "2024-01-15T13:00:00+01:00"},
      {*parse_rfc3339("2024-07-15T12:00:00.5Z"), "2024-07-15T14:00:00.500+02:00"},
      {*parse_rfc3339("2024-03-31T00:59:59Z"), "2024-03-31T01:59:59+01:00"},
      {*parse_rfc3339("2024-03-31T01:00:00Z"), "2024-03-31T03:00:00+02:00"},
      {*parse_rfc3339("2024-10-27T00:30:00Z"), "2024-10-27T02:30:00+02:00"},
      {*parse_rfc3339("2024-10-27T01:30:00Z"), "2024-10-27T02:30:00+01:00"},
  };
  for (const auto& c : cases) EXPECT_EQ(format_local_rfc3339(c.t), c.text);
  EXPECT_EQ(format_local(cases[0].t, "%Y-%m-%d %H:%M:%S %:z"), "2024-01-15 13:00:00 +01:00");
}

TEST_F(LocalTime, ZeroOffsetIsWrittenAsNumbersNotZ) {
  use_zone("UTC");
  EXPECT_EQ(format_local_rfc3339(at(k2024_03_01_08)), "2024-03-01T08:00:00+00:00");
  // A negative offset with minutes: 08:00 less 3 h 30 min is 04:30, and the sign covers both
  // parts.
  use_zone("America/St_Johns");
  EXPECT_EQ(format_local_rfc3339(at(k2024_03_01_08)), "2024-03-01T04:30:00-03:30");
}

// A local time that does not exist gives no value instead of a nearby one; mktime by itself would
// turn 30 February into 1 March. Where the clock goes back, 02:30 happens twice and the first is
// chosen: at +02:00 it is 00:30 UTC, not 01:30.
TEST_F(LocalTime, FromLocalFollowsDaylightSaving) {
  struct Case {
    const char* name;
    int year, month, day, hour, minute;
    const char* utc;  // nullptr: no such local time
  };
  const Case cases[] = {
      {"winter", 2024, 1, 15, 13, 0, "2024-01-15T12:00:00Z"},
      {"summer", 2024, 7, 15, 14, 0, "2024-07-15T12:00:00Z"},
      {"skipped by the spring change", 2024, 3, 31, 2, 30, nullptr},
      {"just after the gap", 2024, 3, 31, 3, 0, "2024-03-31T01:00:00Z"},
      {"repeated in autumn: the earlier", 2024, 10, 27, 2, 30, "2024-10-27T00:30:00Z"},
      {"after the repeat", 2024, 10, 27, 3, 0, "2024-10-27T02:00:00Z"},
      {"no 30 February", 2024, 2, 30, 12, 0, nullptr},
      {"no hour 24", 2024, 2, 1, 24, 0, nullptr},
  };
  for (const auto& c : cases) {
    auto instant = from_local(c.year, c.month, c.day, c.hour, c.minute, 0);
    if (!c.utc) {
      EXPECT_FALSE(instant.has_value()) << c.name;
    } else {
      ASSERT_TRUE(instant.has_value()) << c.name;
      EXPECT_EQ(format_rfc3339(*instant), c.utc) << c.name;
    }
  }
  // The last argument is in nanoseconds: 250000000 gives .250.
  auto with_fraction = from_local(2024, 7, 15, 14, 0, 0, 250000000);
  ASSERT_TRUE(with_fraction.has_value());
  EXPECT_EQ(format_rfc3339(*with_fraction), "2024-07-15T12:00:00.250Z");
}

TEST(Clock, CanBeReplacedAndRestored) {
  const Timestamp fixed = at(k2024_03_01_08);
  set_clock_for_testing([fixed] { return fixed; });
  EXPECT_EQ(now(), fixed);
  // An empty function puts the system clock back; without this, later tests in the process would
  // read the fixed time. EXPECT_EQ goes on after a failure, so a wrong now() above does not skip
  // the restore.
  set_clock_for_testing({});
  const auto real = std::chrono::system_clock::now();
  EXPECT_LT(std::chrono::abs(now() - real), std::chrono::minutes(1));
}

}  // namespace
}  // namespace gl::time
