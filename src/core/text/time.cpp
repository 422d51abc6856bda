// RFC 3339 reading and writing, the log stamp, strftime-style and local-time formatting.
#include "core/text/time.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <string>
#include <vector>

#include "core/test_seam.h"
#include "core/text/text.h"

namespace gl::time {
namespace {

constexpr std::string_view kTooShort = "premature end of input";
constexpr std::string_view kInvalid = "input contains invalid characters";
constexpr std::string_view kOutOfRange = "input is out of range";
constexpr std::string_view kTooLong = "trailing input";

using std::chrono::days;
using std::chrono::floor;
using std::chrono::nanoseconds;
using std::chrono::seconds;

// ---- the clock ----

TestSeam<Timestamp()> clock_seam;

// ---- reading ----

void trim_front(std::string_view& s) { s = text::trim_white_space_start(s); }

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The reader follows the relaxed RFC 3339 grammar step by step; the first failing step's
// message is the answer, so the order of the checks below is part of the behaviour.
class Reader {
 public:
  explicit Reader(std::string_view text) : s_(text) {}

  std::string_view error() const { return error_; }
  bool failed() const { return !error_.empty(); }

  // Between one and `max` ASCII digits.
  bool number(size_t max, std::int64_t& out) {
    if (s_.empty()) return set(kTooShort);
    std::int64_t value = 0;
    size_t i = 0;
    for (; i < s_.size() && i < max; ++i) {
      if (!is_digit(s_[i])) break;
      if (__builtin_mul_overflow(value, 10, &value) ||
          __builtin_add_overflow(value, s_[i] - '0', &value)) {
        return set(kOutOfRange);
      }
    }
    if (i == 0) return set(kInvalid);
    s_.remove_prefix(i);
    out = value;
    return true;
  }

  // A numeric field: leading white space skipped, then `width` digits at most; `lowest` and
  // `highest` bound the value.
  bool field(size_t width, std::int64_t lowest, std::int64_t highest, std::int64_t& out) {
    trim_front(s_);
    if (!number(width, out)) return false;
    if (out < lowest || out > highest) return set(kOutOfRange);
    return true;
  }

  // The year: four digits, or any number of digits after an explicit sign.
  bool year(std::int64_t& out) {
    trim_front(s_);
    const bool negative = !s_.empty() && s_[0] == '-';
    const bool signed_year = negative || (!s_.empty() && s_[0] == '+');
    if (signed_year) s_.remove_prefix(1);
    if (!number(signed_year ? SIZE_MAX : 4, out)) return false;
    if (negative) out = -out;
    if (out < INT32_MIN || out > INT32_MAX) return set(kOutOfRange);
    return true;
  }

  // Optional white space, then `c`.
  bool separator(char c) {
    trim_front(s_);
    if (s_.empty()) return set(kTooShort);
    if (s_[0] != c) return set(kInvalid);
    s_.remove_prefix(1);
    return true;
  }

  bool date_time_separator() {
    if (s_.empty()) return set(kTooShort);
    if (s_[0] != 'T' && s_[0] != 't' && s_[0] != ' ') return set(kInvalid);
    s_.remove_prefix(1);
    return true;
  }

  // "." and 1 to 9 digits scaled to nanoseconds; further digits are skipped.
  bool fraction(std::int64_t& nanos) {
    nanos = 0;
    if (s_.empty() || s_[0] != '.') return true;
    s_.remove_prefix(1);
    const size_t before = s_.size();
    if (!number(9, nanos)) return false;
    static constexpr std::int64_t kScale[] = {0,     100000000, 10000000, 1000000, 100000,
                                              10000, 1000,      100,      10,      1};
    nanos *= kScale[before - s_.size()];
    while (!s_.empty() && is_digit(s_[0])) s_.remove_prefix(1);
    return true;
  }

  // "Z"/"z", "UTC" in any case, or a sign (+, -, U+2212), two-digit hours, optional colons or
  // white space, two-digit minutes. Gives the offset in seconds east of UTC.
  bool zone(std::int64_t& offset) {
    trim_front(s_);
    offset = 0;
    if (s_.size() >= 3 && (s_[0] | 0x20) == 'u' && (s_[1] | 0x20) == 't' && (s_[2] | 0x20) == 'c') {
      s_.remove_prefix(3);
      return true;
    }
    if (!s_.empty() && (s_[0] == 'Z' || s_[0] == 'z')) {
      s_.remove_prefix(1);
      return true;
    }
    bool negative = false;
    if (s_.empty()) return set(kTooShort);
    if (s_[0] == '+' || s_[0] == '-') {
      negative = s_[0] == '-';
      s_.remove_prefix(1);
    } else if (s_.substr(0, 3) == "\xE2\x88\x92") {  // U+2212 MINUS SIGN
      negative = true;
      s_.remove_prefix(3);
    } else {
      return set(kInvalid);
    }
    if (s_.size() < 2) return set(kTooShort);
    if (!is_digit(s_[0]) || !is_digit(s_[1])) return set(kInvalid);
    const int hours = (s_[0] - '0') * 10 + (s_[1] - '0');
    s_.remove_prefix(2);
    for (;;) {
      if (!s_.empty() && s_[0] == ':') {
        s_.remove_prefix(1);
      } else if (size_t n = text::white_space_length(s_)) {
        s_.remove_prefix(n);
      } else {
        break;
      }
    }
    if (s_.size() < 2) return set(kTooShort);
    if (s_[0] >= '6' && s_[0] <= '9' && is_digit(s_[1])) return set(kOutOfRange);
    if (s_[0] < '0' || s_[0] > '5' || !is_digit(s_[1])) return set(kInvalid);
    const int minutes = (s_[0] - '0') * 10 + (s_[1] - '0');
    s_.remove_prefix(2);
    offset = (hours * 3600 + minutes * 60) * (negative ? -1 : 1);
    return true;
  }

  bool end() {
    trim_front(s_);
    if (!s_.empty()) return set(kTooLong);
    return true;
  }

 private:
  bool set(std::string_view message) {
    error_ = message;
    return false;
  }

  std::string_view s_;
  std::string_view error_;
};

// ---- writing ----

struct Fields {
  int year;
  unsigned month, day, hour, minute, second;
  std::uint32_t nanos;
};

Fields utc_fields(Timestamp t) {
  const auto secs = floor<seconds>(t);
  const auto day_start = floor<days>(secs);
  const std::chrono::year_month_day date{day_start};
  const std::chrono::hh_mm_ss<seconds> clock{secs - day_start};
  return Fields{static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()),
                static_cast<unsigned>(date.day()),
                static_cast<unsigned>(clock.hours().count()),
                static_cast<unsigned>(clock.minutes().count()),
                static_cast<unsigned>(clock.seconds().count()),
                static_cast<std::uint32_t>((t - secs).count())};
}

// The fraction in 3, 6 or 9 digits (the fewest that hold it exactly), or nothing when zero.
std::string auto_fraction(std::uint32_t nanos) {
  char buffer[16];
  if (nanos == 0) return {};
  if (nanos % 1000000 == 0) {
    std::snprintf(buffer, sizeof buffer, ".%03u", nanos / 1000000);
  } else if (nanos % 1000 == 0) {
    std::snprintf(buffer, sizeof buffer, ".%06u", nanos / 1000);
  } else {
    std::snprintf(buffer, sizeof buffer, ".%09u", nanos);
  }
  return buffer;
}

std::string offset_text(long offset_seconds, bool colon) {
  const char sign = offset_seconds < 0 ? '-' : '+';
  const long magnitude = (offset_seconds < 0 ? -offset_seconds : offset_seconds) % 360000;
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, colon ? "%c%02ld:%02ld" : "%c%02ld%02ld", sign,
                magnitude / 3600, magnitude / 60 % 60);
  return buffer;
}

std::string date_time_text(const Fields& f) {
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02uT%02u:%02u:%02u", f.year, f.month, f.day,
                f.hour, f.minute, f.second);
  return buffer;
}

std::time_t whole_seconds(Timestamp t) {
  return static_cast<std::time_t>(floor<seconds>(t).time_since_epoch().count());
}

std::uint32_t sub_second(Timestamp t) {
  return static_cast<std::uint32_t>((t - floor<seconds>(t)).count());
}

// tzset() rereads the zone file on every call while TZ is unset, so it runs only when TZ
// has changed since the last call.
void refresh_zone() {
  static std::mutex mutex;
  static bool done = false;
  static std::string last;
  const std::lock_guard lock(mutex);
  const char* tz = std::getenv("TZ");
  const std::string current = tz ? std::string("=") + tz : std::string();
  if (done && current == last) return;
  ::tzset();
  last = current;
  done = true;
}

std::tm local_tm(std::time_t secs) {
  refresh_zone();
  std::tm tm{};
  ::localtime_r(&secs, &tm);
  return tm;
}

// Rewrites the fraction and "%:z" specifiers, which strftime lacks, into literal text.
std::string expand_extensions(const char* format, std::uint32_t nanos, long offset_seconds) {
  std::string out;
  auto literal = [&out](const std::string& text) {
    for (char c : text) {
      if (c == '%') out += '%';
      out += c;
    }
  };
  char digits[16];
  std::snprintf(digits, sizeof digits, "%09u", nanos);
  const std::string_view f(format);
  for (size_t i = 0; i < f.size(); ++i) {
    if (f[i] != '%' || i + 1 >= f.size()) {
      out += f[i];
      continue;
    }
    const std::string_view rest = f.substr(i + 1);
    auto take = [&](std::string_view spec, const std::string& text) {
      if (rest.substr(0, spec.size()) != spec) return false;
      literal(text);
      i += spec.size();
      return true;
    };
    if (take(".3f", "." + std::string(digits, 3)) || take(".6f", "." + std::string(digits, 6)) ||
        take(".9f", "." + std::string(digits, 9)) || take(".f", auto_fraction(nanos)) ||
        take("3f", std::string(digits, 3)) || take("6f", std::string(digits, 6)) ||
        take("9f", std::string(digits, 9)) || take("f", std::string(digits, 9)) ||
        take(":z", offset_text(offset_seconds, true))) {
      continue;
    }
    out += '%';
    out += f[i + 1];
    ++i;
  }
  return out;
}

std::string strftime_text(const std::tm& tm, const std::string& format) {
  if (format.empty()) return {};
  // A trailing blank tells an empty result apart from a buffer that is too small.
  const std::string marked = format + " ";
  std::vector<char> buffer(128);
  for (;;) {
    const size_t n = std::strftime(buffer.data(), buffer.size(), marked.c_str(), &tm);
    if (n > 0) return std::string(buffer.data(), n - 1);
    if (buffer.size() > (1u << 20)) return {};
    buffer.resize(buffer.size() * 4);
  }
}

long offset_at(std::time_t instant) { return local_tm(instant).tm_gmtoff; }

}  // namespace

Timestamp now() {
  return clock_seam.call(
      [] { return std::chrono::time_point_cast<nanoseconds>(std::chrono::system_clock::now()); });
}

void set_clock_for_testing(std::function<Timestamp()> clock) { clock_seam.set(std::move(clock)); }

std::string format_rfc3339(Timestamp t, Zone zone) {
  const Fields f = utc_fields(t);
  return date_time_text(f) + auto_fraction(f.nanos) + (zone == Zone::kZ ? "Z" : "+00:00");
}

Result<Timestamp> parse_rfc3339(std::string_view text) {
  Reader r(text);
  std::int64_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, nanos = 0,
               offset = 0;
  const bool read = r.year(year) && r.separator('-') && r.field(2, 1, 12, month) &&
                    r.separator('-') && r.field(2, 1, 31, day) && r.date_time_separator() &&
                    r.field(2, 0, 23, hour) && r.separator(':') && r.field(2, 0, 59, minute) &&
                    r.separator(':') && r.field(2, 0, 60, second) && r.fraction(nanos) &&
                    r.zone(offset) && r.end();
  if (!read) return fail(std::string(r.error()));

  // Years beyond what a nanosecond count can hold fail below; bounding them here keeps
  // the calendar arithmetic in range.
  if (year < -32767 || year > 32767) return fail(std::string(kOutOfRange));
  const std::chrono::year_month_day date{std::chrono::year(static_cast<int>(year)),
                                         std::chrono::month(static_cast<unsigned>(month)),
                                         std::chrono::day(static_cast<unsigned>(day))};
  if (!date.ok()) return fail(std::string(kOutOfRange));
  if (second == 60) {  // a leap second reads as the last second plus one
    second = 59;
    nanos += 1000000000;
  }
  if (offset <= -86400 || offset >= 86400) return fail(std::string(kOutOfRange));
  const __int128 secs =
      static_cast<__int128>(std::chrono::sys_days(date).time_since_epoch().count()) * 86400 +
      hour * 3600 + minute * 60 + second - offset;
  const __int128 total = secs * 1000000000 + nanos;
  if (total < INT64_MIN || total > INT64_MAX) return fail(std::string(kOutOfRange));
  return Timestamp(nanoseconds(static_cast<std::int64_t>(total)));
}

std::string format_log_stamp(Timestamp t) {
  const Fields f = utc_fields(t);
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02u %02u:%02u:%02u.%03u UTC", f.year, f.month,
                f.day, f.hour, f.minute, f.second, f.nanos / 1000000);
  return buffer;
}

std::string format_utc(Timestamp t, const char* strftime_format) {
  const std::time_t secs = whole_seconds(t);
  std::tm tm{};
  ::gmtime_r(&secs, &tm);
  tm.tm_zone = "UTC";
  return strftime_text(tm, expand_extensions(strftime_format, sub_second(t), 0));
}

std::string format_local(Timestamp t, const char* strftime_format) {
  const std::tm tm = local_tm(whole_seconds(t));
  return strftime_text(tm, expand_extensions(strftime_format, sub_second(t), tm.tm_gmtoff));
}

std::string format_local_rfc3339(Timestamp t) {
  const std::tm tm = local_tm(whole_seconds(t));
  const Fields f{tm.tm_year + 1900,
                 static_cast<unsigned>(tm.tm_mon + 1),
                 static_cast<unsigned>(tm.tm_mday),
                 static_cast<unsigned>(tm.tm_hour),
                 static_cast<unsigned>(tm.tm_min),
                 static_cast<unsigned>(tm.tm_sec),
                 sub_second(t)};
  return date_time_text(f) + auto_fraction(f.nanos) + offset_text(tm.tm_gmtoff, true);
}

std::optional<Timestamp> from_local(int year, int month, int day, int hour, int minute, int second,
                                    std::uint32_t nanosecond) {
  const std::chrono::year_month_day date{std::chrono::year(year),
                                         std::chrono::month(static_cast<unsigned>(month)),
                                         std::chrono::day(static_cast<unsigned>(day))};
  if (year < 1678 || year > 2261 || !date.ok() || hour < 0 || hour > 23 || minute < 0 ||
      minute > 59 || second < 0 || second > 59 || nanosecond > 999999999) {
    return std::nullopt;
  }
  // The wall time read as if it were UTC; the instant is that minus the zone's offset then.
  const std::time_t wall =
      static_cast<std::time_t>(std::chrono::sys_days(date).time_since_epoch().count() * 86400 +
                               hour * 3600 + minute * 60 + second);
  // Offsets in force a day either side cover any single daylight-saving change; an offset
  // fits when the instant it gives really has it.
  std::optional<std::time_t> earliest;
  for (const long offset : {offset_at(wall - 86400), offset_at(wall), offset_at(wall + 86400)}) {
    const std::time_t instant = wall - offset;
    if (offset_at(instant) == offset && (!earliest || instant < *earliest)) earliest = instant;
  }
  if (!earliest) return std::nullopt;
  return Timestamp(seconds(*earliest)) + nanoseconds(nanosecond);
}

}  // namespace gl::time
