// The byte-level reader of JSON text: every syntax error is raised here with its position.
#include "core/json/json_scanner.h"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>
#include <utility>

#include "core/text/text.h"

namespace gl::json::internal {
namespace {

// Bytes that end a plain run inside a string: the quote, the backslash, control characters
// and (when the run is decoded) the start of a multi-byte UTF-8 sequence.
constexpr std::array<bool, 256> make_stops(bool stop_on_non_ascii) {
  std::array<bool, 256> stops{};
  for (int c = 0; c < 0x20; ++c) stops[c] = true;
  stops['"'] = true;
  stops['\\'] = true;
  if (stop_on_non_ascii) {
    for (int c = 0x80; c < 0x100; ++c) stops[c] = true;
  }
  return stops;
}
constexpr auto kStringStops = make_stops(true);
constexpr auto kSkipStops = make_stops(false);

bool is_digit(int c) { return c >= '0' && c <= '9'; }

int hex_value(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string Scanner::position_suffix(std::size_t at) const {
  std::size_t line = 1;
  std::size_t line_start = 0;
  for (std::size_t i = 0; i < at; ++i) {
    if (text_[i] == '\n') {
      ++line;
      line_start = i + 1;
    }
  }
  return " at line " + std::to_string(line) + " column " + std::to_string(at - line_start);
}

void Scanner::error(std::string_view message) const {
  throw Error(std::string(message) + position_suffix(std::min(index_, text_.size())));
}

void Scanner::peek_error(std::string_view message) const {
  throw Error(std::string(message) + position_suffix(std::min(index_ + 1, text_.size())));
}

void Scanner::parse_ident(std::string_view rest) {
  for (char expected : rest) {
    if (index_ >= text_.size()) error(kEofValue);
    const char next = text_[index_++];
    if (next != expected) error(kExpectedIdent);
  }
}

namespace {

// What a walk that builds does with what it reads: each value goes into the slot waiting for
// it (the root, an object's member) or is appended to the open array.
class Builder {
 public:
  static constexpr bool kBuilds = true;

  Builder(Value& root, const Scanner& scanner) : next_(&root), scanner_(scanner) {}

  void null() { slot() = nullptr; }
  void boolean(bool value) { slot() = value; }
  void number(const Number& number) {
    Value& out = slot();
    switch (number.kind) {
      case Number::Kind::kUnsigned:
        out = number.u;
        return;
      case Number::Kind::kSigned:
        out = number.i;
        return;
      case Number::Kind::kFloat:
        out = number.d;
        return;
    }
  }
  std::string* string() {
    Value& out = slot();
    out = Value::value_t::string;
    return out.get_ptr<std::string*>();
  }
  void open(bool object) {
    Value& out = slot();
    Open& open = open_[count_++];
    if (object) {
      out = Value::value_t::object;
      open.members = out.get_ptr<Value::object_t*>();
    } else {
      out = Value::value_t::array;
      open.items = out.get_ptr<Value::array_t*>();
    }
  }
  void close() { --count_; }
  std::string* key() {
    key_.clear();
    return &key_;
  }
  void member() {
    auto [slot, inserted] = open_[count_ - 1].members->try_emplace(std::move(key_));
    if (!inserted) slot->second = nullptr;  // a repeated key keeps its last value
    next_ = &slot->second;
  }

 private:
  Value& slot() {
    // Each value costs far more memory than its text: a cap keeps a long text of "{}" or "0"
    // items from taking gigabytes.
    if (++values_ > kValueLimit) scanner_.error(kTooManyValues);
    if (next_ != nullptr) return *std::exchange(next_, nullptr);
    return open_[count_ - 1].items->emplace_back();
  }

  // An open container: the array elements are appended to, or the object's members.
  union Open {
    Value::array_t* items;
    Value::object_t* members;
  };

  Value* next_;
  const Scanner& scanner_;
  std::size_t values_ = 0;
  std::array<Open, kDepthLimit> open_;  // a walk that builds opens fewer
  std::size_t count_ = 0;
  std::string key_;
};

// A walk that skips keeps nothing.
struct Skipper {
  static constexpr bool kBuilds = false;

  void null() {}
  void boolean(bool) {}
  void number(const Number&) {}
  std::string* string() { return nullptr; }
  void open(bool) {}
  void close() {}
  std::string* key() { return nullptr; }
  void member() {}
};

}  // namespace

void Scanner::parse_string(std::string& out) { scan_string<true>(&out); }

Number Scanner::parse_number(bool positive) { return scan_number<true>(positive); }

void Scanner::parse_value(Value& out, int depth) {
  Builder builder(out, *this);
  walk(builder, depth);
}

void Scanner::ignore_value() {
  Skipper skipper;
  walk(skipper, 0);
}

template <class Sink>
void Scanner::walk(Sink& sink, int depth) {
  constexpr bool kBuild = Sink::kBuilds;
  // Iterative, so that skipping is safe at any depth: `close` is the byte that ends the
  // innermost open container (0 outside any), `frames_` holds those of the enclosing ones.
  char close = 0;
  frames_.clear();
  // A member's key and its colon; `c` is the byte the key should start with.
  auto key = [&](int c) {
    if (c != '"') peek_error(c == -1 ? kEofObject : kKeyMustBeString);
    ++index_;
    scan_string<kBuild>(sink.key());
    c = skip_whitespace();
    if (c != ':') peek_error(c == -1 ? kEofObject : kExpectedColon);
    ++index_;
    sink.member();
  };
  // Takes the closing byte of the innermost container; false when that ends the whole value.
  auto end_container = [&] {
    ++index_;
    sink.close();
    if (frames_.empty()) return false;
    close = frames_.back();
    frames_.pop_back();
    return true;
  };
  for (;;) {
    // One value, or the opening of a container and its first member.
    int c = skip_whitespace();
    switch (c) {
      case -1:
        peek_error(kEofValue);
      case 'n':
        ++index_;
        parse_ident("ull");
        sink.null();
        break;
      case 't':
        ++index_;
        parse_ident("rue");
        sink.boolean(true);
        break;
      case 'f':
        ++index_;
        parse_ident("alse");
        sink.boolean(false);
        break;
      case '"':
        ++index_;
        scan_string<kBuild>(sink.string());
        break;
      case '[':
      case '{':
        if constexpr (kBuild) {
          const int open = static_cast<int>(frames_.size()) + (close != 0 ? 1 : 0);
          if (depth + open + 1 >= kDepthLimit) peek_error(kRecursionLimit);
        }
        ++index_;
        if (close != 0) frames_.push_back(close);
        close = c == '[' ? ']' : '}';
        sink.open(c == '{');
        c = skip_whitespace();
        if (c != close) {
          if (c == -1) peek_error(close == ']' ? kEofList : kEofObject);
          if (close == '}') key(c);
          continue;
        }
        if (!end_container()) return;
        break;
      default:
        if (c == '-') {
          ++index_;
          sink.number(scan_number<kBuild>(false));
        } else if (is_digit(c)) {
          sink.number(scan_number<kBuild>(true));
        } else {
          peek_error(kExpectedValue);
        }
    }

    // After a value: close the containers that end here, then take the comma before the
    // next member.
    for (;;) {
      if (close == 0) return;
      c = skip_whitespace();
      if (c == ',') break;
      if (c != close) {
        const bool in_list = close == ']';
        if (c == -1) peek_error(in_list ? kEofList : kEofObject);
        peek_error(in_list ? kExpectedListCommaOrEnd : kExpectedObjectCommaOrEnd);
      }
      if (!end_container()) return;
    }
    ++index_;
    c = skip_whitespace();
    if constexpr (kBuild) {
      // Skipping leaves a comma before the end to what follows it (no value, no key).
      if (c == close) peek_error(kTrailingComma);
      if (c == -1) peek_error(kEofValue);
    }
    if (close == '}') key(c);
  }
}

template <bool kBuild>
void Scanner::scan_string(std::string* out) {
  // Skipping stops only where the string's syntax needs a look, not at non-ASCII bytes.
  const auto& stops = kBuild ? kStringStops : kSkipStops;
  std::size_t start = index_;
  bool malformed = false;
  const std::size_t size = text_.size();
  for (;;) {
    while (index_ < size && !stops[static_cast<unsigned char>(text_[index_])]) ++index_;
    if (index_ == size) error(kEofString);
    const unsigned char c = static_cast<unsigned char>(text_[index_]);
    if (c == '"') {
      if constexpr (kBuild) out->append(text_.data() + start, index_ - start);
      ++index_;
      if (malformed) error(kInvalidCodePoint);
      return;
    }
    if (c == '\\') {
      if constexpr (kBuild) out->append(text_.data() + start, index_ - start);
      ++index_;
      scan_escape<kBuild>(out);
      start = index_;
      continue;
    }
    if (c < 0x20) {
      // Building reports a control character past it, skipping at it.
      if constexpr (kBuild) ++index_;
      error(kControlCharacter);
    }
    if constexpr (kBuild) {
      // A byte-wise invalid sequence is reported when the string closes, like any other text
      // that is not UTF-8; the bytes before it are still checked for the other errors.
      const std::size_t length = text::utf8_sequence_length(text_, index_);
      if (length == 0) {
        malformed = true;
        ++index_;
      } else {
        index_ += length;
      }
    }
  }
}

std::uint16_t Scanner::decode_hex_escape() {
  if (index_ + 4 > text_.size()) {
    index_ = text_.size();
    error(kEofString);
  }
  unsigned value = 0;
  for (int i = 0; i < 4; ++i) {
    const int digit = hex_value(static_cast<unsigned char>(text_[index_]));
    ++index_;
    if (digit < 0) error(kInvalidEscape);
    value = (value << 4) | static_cast<unsigned>(digit);
  }
  return static_cast<std::uint16_t>(value);
}

template <bool kBuild>
void Scanner::scan_escape(std::string* out) {
  if (index_ >= text_.size()) error(kEofString);
  const char c = text_[index_++];
  char decoded = 0;
  switch (c) {
    case '"':
    case '\\':
    case '/':
      decoded = c;
      break;
    case 'b':
      decoded = '\b';
      break;
    case 'f':
      decoded = '\f';
      break;
    case 'n':
      decoded = '\n';
      break;
    case 'r':
      decoded = '\r';
      break;
    case 't':
      decoded = '\t';
      break;
    case 'u':
      break;
    default:
      error(kInvalidEscape);
  }
  if (c != 'u') {
    if constexpr (kBuild) out->push_back(decoded);
    return;
  }
  const std::uint16_t first = decode_hex_escape();
  // Skipping takes any four hex digits: whether they make a character is a question for the
  // reading that decodes them.
  if constexpr (kBuild) {
    if (first >= 0xDC00 && first <= 0xDFFF) error(kLoneSurrogate);
    if (first < 0xD800 || first > 0xDBFF) {
      text::append_utf8(*out, first);
      return;
    }
    // A leading surrogate must be followed at once by the escape of a trailing one.
    for (char expected : {'\\', 'u'}) {
      if (index_ >= text_.size()) error(kEofString);
      if (text_[index_++] != expected) error(kEndOfHexEscape);
    }
    const std::uint16_t second = decode_hex_escape();
    if (second < 0xDC00 || second > 0xDFFF) error(kLoneSurrogate);
    text::append_utf8(*out, 0x10000 + ((static_cast<std::uint32_t>(first - 0xD800) << 10) |
                                       static_cast<std::uint32_t>(second - 0xDC00)));
  }
}

template <bool kBuild>
Number Scanner::scan_number(bool positive) {
  // Where the text ends inside a number, building reads the value as cut short, skipping
  // reads the number as malformed.
  constexpr std::string_view kCutShort = kBuild ? kEofValue : kInvalidNumber;
  const std::size_t start = positive ? index_ : index_ - 1;
  const std::size_t size = text_.size();
  if (index_ >= size) error(kCutShort);
  const char first = text_[index_++];
  std::uint64_t significand = 0;
  bool overflowed = false;
  if (first == '0') {
    if (is_digit(peek_byte())) peek_error(kInvalidNumber);
  } else if (first >= '1' && first <= '9') {
    significand = static_cast<std::uint64_t>(first - '0');
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
    while (index_ < size && is_digit(static_cast<unsigned char>(text_[index_]))) {
      if constexpr (kBuild) {
        const auto digit = static_cast<std::uint64_t>(text_[index_] - '0');
        if (!overflowed && significand > (kMax - digit) / 10) overflowed = true;
        if (!overflowed) significand = significand * 10 + digit;
      }
      ++index_;
    }
  } else {
    error(kInvalidNumber);
  }
  bool is_float = overflowed;
  int next = peek_byte();
  if (next == '.') {
    is_float = true;
    ++index_;
    const std::size_t digits_start = index_;
    while (index_ < size && is_digit(static_cast<unsigned char>(text_[index_]))) ++index_;
    if (index_ == digits_start) {
      if (index_ >= size) peek_error(kCutShort);
      peek_error(kInvalidNumber);
    }
    next = peek_byte();
  }
  if (next == 'e' || next == 'E') {
    is_float = true;
    ++index_;
    bool positive_exponent = true;
    if (peek_byte() == '+' || peek_byte() == '-') {
      positive_exponent = text_[index_] == '+';
      ++index_;
    }
    if (index_ >= size) error(kCutShort);
    if (!is_digit(static_cast<unsigned char>(text_[index_++]))) error(kInvalidNumber);
    if constexpr (!kBuild) {
      // A skipped number is never out of range.
      while (index_ < size && is_digit(static_cast<unsigned char>(text_[index_]))) ++index_;
      return Number{};
    }
    std::int64_t exponent = text_[index_ - 1] - '0';
    bool zero_significand = true;
    for (std::size_t i = start; i < index_; ++i) {
      const char c = text_[i];
      if (c == 'e' || c == 'E') break;
      if (c >= '1' && c <= '9') {
        zero_significand = false;
        break;
      }
    }
    while (index_ < size && is_digit(static_cast<unsigned char>(text_[index_]))) {
      exponent = exponent * 10 + (text_[index_] - '0');
      ++index_;
      if (exponent > std::numeric_limits<std::int32_t>::max()) {
        // An exponent beyond 32 bits: infinite for a non-zero number, zero otherwise.
        if (!zero_significand && positive_exponent) error(kNumberOutOfRange);
        while (index_ < size && is_digit(static_cast<unsigned char>(text_[index_]))) ++index_;
        Number zero;
        zero.kind = Number::Kind::kFloat;
        zero.d = positive ? 0.0 : -0.0;
        return zero;
      }
    }
  }
  Number number;
  if constexpr (!kBuild) return number;
  if (is_float) {
    number.kind = Number::Kind::kFloat;
    number.d = parse_float(start, positive);
  } else if (positive) {
    number.kind = Number::Kind::kUnsigned;
    number.u = significand;
  } else if (significand == 0 ||
             significand >
                 static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + 1) {
    // "-0" and integers below the signed range are floats.
    number.kind = Number::Kind::kFloat;
    number.d = significand == 0 ? -0.0 : parse_float(start, positive);
  } else {
    number.kind = Number::Kind::kSigned;
    number.i = static_cast<std::int64_t>(0 - significand);
  }
  return number;
}

double Scanner::parse_float(std::size_t start, bool positive) {
  const char* begin = text_.data() + start;
  const char* end = text_.data() + index_;
  double value = 0;
  const auto result = std::from_chars(begin, end, value);
  if (result.ec == std::errc() && std::isfinite(value)) return value;
  // Out of range: work out whether the number is huge or tiny from its digits.
  std::int64_t magnitude = 0;  // position of the first significant digit, from the point
  bool seen_point = false;
  std::int64_t exponent = 0;
  bool negative_exponent = false;
  const char* p = begin + (positive ? 0 : 1);
  bool found = false;
  std::int64_t integer_digits = 0;
  std::int64_t leading_fraction_zeros = 0;
  for (; p < end && *p != 'e' && *p != 'E'; ++p) {
    if (*p == '.') {
      seen_point = true;
      continue;
    }
    if (!seen_point) {
      if (found || *p != '0') {
        found = true;
        ++integer_digits;
      }
    } else if (!found) {
      if (*p == '0') {
        ++leading_fraction_zeros;
      } else {
        found = true;
      }
    }
  }
  magnitude = integer_digits > 0 ? integer_digits : -leading_fraction_zeros;
  if (p < end) {
    ++p;
    if (*p == '+' || *p == '-') negative_exponent = *p++ == '-';
    for (; p < end; ++p)
      exponent = std::min<std::int64_t>(exponent * 10 + (*p - '0'), 1'000'000'000'000);
  }
  magnitude += negative_exponent ? -exponent : exponent;
  if (found && magnitude > 0) error(kNumberOutOfRange);
  return positive ? 0.0 : -0.0;
}

void Scanner::end() {
  if (skip_whitespace() != -1) peek_error(kTrailingCharacters);
}

}  // namespace gl::json::internal
