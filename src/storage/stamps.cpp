// Formatting and reading the stamps of preset files, and their fallbacks.
#include "storage/stamps.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>

#include "core/text/text.h"

namespace gl::storage {
namespace {

// Turns instants into local wall-clock text and back, and completes the pair of times a preset
// file carries. Reading trims the text, tries RFC 3339 first, then scans the local form from left
// to right and checks its ranges before converting. When a file gives no created time, the file
// system is asked for one.
constexpr const char* kStampFormat = "%Y-%m-%d %H:%M:%S";

// Holds a view, so the text must outlive the scanner. A failed read does not step back, which is
// why parse_local gives up at the first failure.
class Scanner {
 public:
  explicit Scanner(std::string_view text) : text_(text) {}

  // Between `min` and `max` digits as a number; false when fewer than `min` are there.
  bool number(int min, int max, int& out) {
    int digits = 0;
    out = 0;
    // Digits past `max` stay for the next read: "20245-01-01" gives 2024, then the "-" expected
    // meets "5" and fails.
    while (digits < max && at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') {
      out = out * 10 + (text_[at_] - '0');
      ++at_;
      ++digits;
    }
    return digits >= min;
  }
  bool literal(char c) {
    if (at_ >= text_.size() || text_[at_] != c) return false;
    ++at_;
    return true;
  }
  void spaces() {
    while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t')) ++at_;
  }
  bool done() const { return at_ == text_.size(); }

 private:
  std::string_view text_;
  std::size_t at_ = 0;
};

int days_in_month(int year, int month) {
  using namespace std::chrono;
  const auto last_day = (std::chrono::year(year) / std::chrono::month(month) / last).day();
  return static_cast<int>(static_cast<unsigned>(last_day));
}

std::optional<time::Timestamp> parse_local(std::string_view text) {
  Scanner scan(text);
  int year, month, day, hour, minute, second;
  if (!scan.number(4, 4, year) || !scan.literal('-') || !scan.number(1, 2, month) ||
      !scan.literal('-') || !scan.number(1, 2, day)) {
    return std::nullopt;
  }
  // No blank is required here: "2024-05-0110:00:00" still reads as day 1, hour 10.
  scan.spaces();
  if (!scan.number(1, 2, hour) || !scan.literal(':') || !scan.number(1, 2, minute) ||
      !scan.literal(':') || !scan.number(1, 2, second) || !scan.done()) {
    return std::nullopt;
  }
  // The month is checked before days_in_month uses it. "2023-02-29" is refused because that month
  // has 28 days. No sign is ever read, so the time fields need only upper bounds.
  if (month < 1 || month > 12 || day < 1 || day > days_in_month(year, month) || hour > 23 ||
      minute > 59 || second > 59) {
    return std::nullopt;
  }
  return time::from_local(year, month, day, hour, minute, second);
}

std::optional<time::Timestamp> creation_time(const std::filesystem::path& file) {
  struct statx info {};
  if (statx(AT_FDCWD, file.c_str(), 0, STATX_BTIME, &info) != 0) return std::nullopt;
  // statx can succeed without supplying a birth time; only the returned mask tells.
  if ((info.stx_mask & STATX_BTIME) == 0) return std::nullopt;
  return time::Timestamp(std::chrono::seconds(info.stx_btime.tv_sec) +
                         std::chrono::nanoseconds(info.stx_btime.tv_nsec));
}

}  // namespace

std::string format_stamp(time::Timestamp instant) {
  return time::format_local(instant, kStampFormat);
}

std::optional<time::Timestamp> parse_stamp(std::string_view text) {
  text = text::trim_white_space(text);
  if (auto instant = time::parse_rfc3339(text)) return *instant;
  return parse_local(text);
}

Stamps stamps_for(const std::filesystem::path& file, std::optional<time::Timestamp> created,
                  std::optional<time::Timestamp> modified) {
  Stamps out;
  if (created) {
    out.created = *created;
  } else if (auto birth = creation_time(file)) {
    out.created = *birth;
  } else {
    out.created = time::now();
  }
  out.modified = modified ? *modified : out.created;
  return out;
}

}  // namespace gl::storage
