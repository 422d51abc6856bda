// Local stamps of preset files, in a zone with daylight-saving changes.
#include "storage/stamps.h"

#include <gtest/gtest.h>

#include "storage/store_sandbox.h"

namespace gl::storage {
namespace {

using namespace std::chrono;
using namespace std::chrono_literals;

// Checks the local-time stamps against UTC instants built by this helper. The fixture switches the
// sandbox to Europe/Berlin, so the expected texts lie one hour ahead of UTC in winter and two in
// summer. format_stamp and parse_stamp are tested apart and then chained over the repeated autumn
// hour, where two instants share one text. The last test covers stamps_for, which fills in missing
// stamps.
time::Timestamp utc(year_month_day date, hours h, minutes m = 0min, seconds s = 0s) {
  return time::Timestamp(sys_days(date) + h + m + s);
}

class LocalStamps : public testing::StoreSandbox {
 protected:
  void SetUp() override {
    // Must come first: the base creates the temporary home through which set_zone sets TZ, and it
    // selects UTC, which the next line replaces.
    StoreSandbox::SetUp();
    set_zone("Europe/Berlin");
  }
};

TEST_F(LocalStamps, FormatInLocalTime) {
  struct Case {
    time::Timestamp instant;
    const char* text;
  };
  // Milliseconds are cut, not rounded: 27.999 s prints as 27. In spring the clock jumps from
  // 01:59:59 to 03:00:00, and in autumn 00:30 and 01:30 UTC both print as 02:30.
  const Case cases[] = {
      {utc(2024y / 5 / 1, 12h, 3min, 27s) + 999ms, "2024-05-01 14:03:27"},
      {utc(2024y / 1 / 15, 23h), "2024-01-16 00:00:00"},
      {utc(2024y / 3 / 31, 0h, 59min, 59s), "2024-03-31 01:59:59"},
      {utc(2024y / 3 / 31, 1h), "2024-03-31 03:00:00"},
      {utc(2024y / 10 / 27, 0h, 30min), "2024-10-27 02:30:00"},
      {utc(2024y / 10 / 27, 1h, 30min), "2024-10-27 02:30:00"},
  };
  for (const Case& c : cases) EXPECT_EQ(format_stamp(c.instant), c.text);
}

TEST_F(LocalStamps, ParseLocalAndRfc3339) {
  struct Case {
    const char* text;
    std::optional<time::Timestamp> instant;
  };
  // Outer blanks are ignored, but a trailing letter or a missing time is refused. An offset or Z
  // overrides the local zone, so 12:00 at +02:00 is 10:00 UTC.
  const Case cases[] = {
      {"2024-05-01 14:03:27", utc(2024y / 5 / 1, 12h, 3min, 27s)},
      {"  2024-05-01 14:03:27 \t", utc(2024y / 5 / 1, 12h, 3min, 27s)},
      {"2024-01-16 00:00:00", utc(2024y / 1 / 15, 23h)},
      {"2024-05-01T12:00:00+02:00", utc(2024y / 5 / 1, 10h)},
      {"2024-05-01T12:00:00Z", utc(2024y / 5 / 1, 12h)},
      // Skipped by the spring change: no such local time.
      {"2024-03-31 02:30:00", std::nullopt},
      // Repeated by the autumn change: the earlier of the two instants.
      {"2024-10-27 02:30:00", utc(2024y / 10 / 27, 0h, 30min)},
      {"2024-10-27 03:00:00", utc(2024y / 10 / 27, 2h)},
      {"2024-02-30 10:00:00", std::nullopt},
      {"2024-05-01 24:00:00", std::nullopt},
      {"2024-05-01", std::nullopt},
      {"2024-05-01 14:03:27x", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_stamp(c.text), c.instant) << c.text;
}

TEST_F(LocalStamps, WhatIsWrittenDuringTheRepeatedHourReadsBack) {
  const time::Timestamp first = utc(2024y / 10 / 27, 0h, 45min);
  EXPECT_EQ(parse_stamp(format_stamp(first)), first);
  // The second pass through the same wall-clock time reads as the first.
  EXPECT_EQ(parse_stamp(format_stamp(first + 1h)), first);
}

TEST_F(LocalStamps, FallbacksForMissingStamps) {
  const std::filesystem::path path = root() / "film_a.txt";
  write(path, "x");
  // Five seconds of slack keep the strict comparisons below from failing when the file's time is
  // slightly behind the clock.
  const time::Timestamp before = time::now() - 5s;
  const time::Timestamp read = utc(2020y / 1 / 1, 0h);
  struct Case {
    std::optional<time::Timestamp> created, modified;
  };
  const Case cases[] = {
      {std::nullopt, std::nullopt}, {read, std::nullopt}, {std::nullopt, read}, {read, read + 1h}};
  for (const Case& c : cases) {
    Stamps stamps = stamps_for(path, c.created, c.modified);
    if (c.created) {
      EXPECT_EQ(stamps.created, *c.created);
    } else {
      EXPECT_GT(stamps.created, before);
    }
    // A missing modified stamp copies the resolved created one. A given one is kept even if it is
    // earlier than created, as in the third case.
    EXPECT_EQ(stamps.modified, c.modified ? *c.modified : stamps.created);
  }
  // A file the system cannot describe falls back to the current time.
  Stamps missing = stamps_for(root() / "gone.txt", std::nullopt, std::nullopt);
  EXPECT_GT(missing.created, before);
}

}  // namespace
}  // namespace gl::storage
