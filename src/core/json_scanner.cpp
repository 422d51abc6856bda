// The byte-level reader of JSON text: every syntax error is raised here with its position.
#include "core/json_scanner.h"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

#include "core/json_format.h"

namespace gl::json::internal {
namespace {

// Bytes that end a plain run inside a string: the quote, the backslash, control characters
// and (when the run is decoded) the start of a multi-byte UTF-8 sequence.
constexpr std::array<bool, 256> make_stops(bool stop_on_non_ascii) {
  // The braces start every entry at false, so only the bytes set below stop a run.
  std::array<bool, 256> stops{};
  for (int c = 0; c < 0x20; ++c) stops[c] = true;
  stops['"'] = true;
  stops['\\'] = true;
  if (stop_on_non_ascii) {
    for (int c = 0x80; c < 0x100; ++c) stops[c] = true;
  }
  return stops;
}
// The first byte of "é", 0xC3, stops a run in this table, so parse_string can check the sequence;
// in kIgnoreStops it does not.
constexpr auto kStringStops = make_stops(true);
constexpr auto kIgnoreStops = make_stops(false);

bool is_digit(int c) { return c >= '0' && c <= '9'; }

// Accepts both letter cases and gives 0 to 15; -1 marks any other byte, and decode_hex_escape must
// test for it before merging the digit.
int hex_value(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Writes one to four bytes, with six bits of the code in each byte after the first. U+20AC takes
// the three-byte branch: 0xE0 | 2, 0x80 | 2 and 0x80 | 0x2C give E2 82 AC. Surrogates are not
// turned away here, so parse_escape has to keep them out.
void append_utf8(std::string& out, std::uint32_t code) {
  if (code < 0x80) {
    out.push_back(static_cast<char>(code));
  } else if (code < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (code >> 6)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else if (code < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (code >> 12)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (code >> 18)));
    out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  }
}

}  // namespace

// Rescans the text from its start, so no line count has to be kept while scanning. Lines count
// from 1, and the column is a number of bytes, not characters. Callers pass the index one past the
// byte at fault, which makes its column count from 1 too.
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

// For a byte already consumed, which index_ has just passed. If that byte was a line break, the
// position reads as column 0 of the next line.
void Scanner::error(std::string_view message) const {
  throw Error(std::string(message) + position_suffix(std::min(index_, text_.size())));
}

// For a byte only looked at: index_ still points to it, so 1 is added as if it had been consumed.
// In "[1,]" the closing bracket has index 3 and is reported at column 4. At the end of the text
// the clamp takes the extra 1 away again.
void Scanner::peek_error(std::string_view message) const {
  throw Error(std::string(message) + position_suffix(std::min(index_ + 1, text_.size())));
}

// The caller has matched the first letter and passes the others. For null, "nul" at the end of the
// text gives kEofValue, while "nux" gives kExpectedIdent at the 'x'.
void Scanner::parse_ident(std::string_view rest) {
  for (char expected : rest) {
    if (index_ >= text_.size()) error(kEofValue);
    const char next = text_[index_++];
    if (next != expected) error(kExpectedIdent);
  }
}

// Expects index_ just past the opening quote and leaves it just past the closing one. Text is
// appended to `out`, so a caller that reuses a string must clear it first. `start` marks the first
// byte not yet copied; a quote or backslash flushes the stretch from there in one append.
void Scanner::parse_string(std::string& out) {
  std::size_t start = index_;
  bool malformed = false;
  const std::size_t size = text_.size();
  for (;;) {
    while (index_ < size && !kStringStops[static_cast<unsigned char>(text_[index_])]) ++index_;
    if (index_ == size) error(kEofString);
    const unsigned char c = static_cast<unsigned char>(text_[index_]);
    if (c == '"') {
      out.append(text_.data() + start, index_ - start);
      ++index_;
      // Tested only once the quote is consumed, so a later bad escape, control character or
      // missing quote in the same string is reported instead. The position given is that of the
      // closing quote.
      if (malformed) error(kInvalidCodePoint);
      return;
    }
    if (c == '\\') {
      out.append(text_.data() + start, index_ - start);
      ++index_;
      parse_escape(out);
      // The escape's own bytes are already replaced by decoded text, so the next copy must begin
      // behind them.
      start = index_;
      continue;
    }
    if (c < 0x20) {
      ++index_;
      error(kControlCharacter);
    }
    // A byte-wise invalid sequence is reported when the string closes, like any other text
    // that is not UTF-8; the bytes before it are still checked for the other errors.
    const std::size_t length = utf8_sequence_length(text_, index_);
    if (length == 0) {
      malformed = true;
      ++index_;
    } else {
      // A well-formed sequence stays part of the current stretch and is copied later with its
      // neighbours.
      index_ += length;
    }
  }
}

std::uint16_t Scanner::decode_hex_escape() {
  if (index_ + 4 > text_.size()) {
    // With fewer than four bytes left, the index moves to the end so that the error is placed
    // there.
    index_ = text_.size();
    error(kEofString);
  }
  unsigned value = 0;
  for (int i = 0; i < 4; ++i) {
    const int digit = hex_value(static_cast<unsigned char>(text_[index_]));
    ++index_;
    if (digit < 0) error(kInvalidEscape);
    // Each digit pushes the earlier ones up four bits: "00e9" gives 0, 0, 0xE, then 0xE9. Four
    // digits fit in 16 bits, so the cast below loses nothing.
    value = (value << 4) | static_cast<unsigned>(digit);
  }
  return static_cast<std::uint16_t>(value);
}

// Entered with index_ just past the backslash. Since error() throws, only 'u' gets beyond the
// switch.
void Scanner::parse_escape(std::string& out) {
  if (index_ >= text_.size()) error(kEofString);
  const char c = text_[index_++];
  switch (c) {
    case '"':
      out.push_back('"');
      return;
    case '\\':
      out.push_back('\\');
      return;
    case '/':
      out.push_back('/');
      return;
    case 'b':
      out.push_back('\b');
      return;
    case 'f':
      out.push_back('\f');
      return;
    case 'n':
      out.push_back('\n');
      return;
    case 'r':
      out.push_back('\r');
      return;
    case 't':
      out.push_back('\t');
      return;
    case 'u':
      break;
    default:
      error(kInvalidEscape);
  }
  const std::uint16_t first = decode_hex_escape();
  if (first >= 0xDC00 && first <= 0xDFFF) error(kLoneSurrogate);
  // Outside the surrogate range, one escape is a whole code point.
  if (first < 0xD800 || first > 0xDBFF) {
    append_utf8(out, first);
    return;
  }
  // A leading surrogate must be followed at once by the escape of a trailing one.
  for (char expected : {'\\', 'u'}) {
    if (index_ >= text_.size()) error(kEofString);
    if (text_[index_++] != expected) error(kEndOfHexEscape);
  }
  const std::uint16_t second = decode_hex_escape();
  if (second < 0xDC00 || second > 0xDFFF) error(kLoneSurrogate);
  // Each half carries ten bits. For D83D DE00 they are 0x3D and 0x200: 0x3D << 10 is 0xF400,
  // joined 0xF600, and adding 0x10000 gives U+1F600.
  append_utf8(out, 0x10000 + ((static_cast<std::uint32_t>(first - 0xD800) << 10) |
                              static_cast<std::uint32_t>(second - 0xDC00)));
}

// Expects index_ on the first digit, with any minus already consumed and `positive` false.
// Integers keep an exact 64-bit kind where they fit; everything else becomes a double.
Number Scanner::parse_number(bool positive) {
  // Steps back over the minus so that parse_float converts the number with its sign.
  const std::size_t start = positive ? index_ : index_ - 1;
  const std::size_t size = text_.size();
  if (index_ >= size) error(kEofValue);
  const char first = text_[index_++];
  std::uint64_t significand = 0;
  bool overflowed = false;
  if (first == '0') {
    // A leading zero stands alone: "01" is refused at the '1', while "0.5" and "0e1" go on.
    if (is_digit(peek_byte())) peek_error(kInvalidNumber);
  } else if (first >= '1' && first <= '9') {
    significand = static_cast<std::uint64_t>(first - '0');
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
    while (index_ < size && is_digit(static_cast<unsigned char>(text_[index_]))) {
      const auto digit = static_cast<std::uint64_t>(text_[index_] - '0');
      // Asks whether the next step would pass the maximum, before multiplying. From
      // 1844674407370955161 a digit 5 still fits, giving 18446744073709551615, but a digit 6 does
      // not. Later digits are then only stepped over, and the number is read as a float.
      if (!overflowed && significand > (kMax - digit) / 10) overflowed = true;
      if (!overflowed) significand = significand * 10 + digit;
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
    // At least one digit must follow the point.
    if (index_ == digits_start) {
      if (index_ >= size) peek_error(kEofValue);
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
    if (index_ >= size) error(kEofValue);
    if (!is_digit(static_cast<unsigned char>(text_[index_++]))) error(kInvalidNumber);
    std::int64_t exponent = text_[index_ - 1] - '0';
    // `significand` cannot answer this, as it leaves out the fraction: it is 0 for "0.5". The
    // digits before the exponent are searched instead.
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
      // Tested after each digit, so `exponent` stays far below the 64-bit limit however long the
      // text is.
      if (exponent > std::numeric_limits<std::int32_t>::max()) {
        // An exponent beyond 32 bits: infinite for a non-zero number, zero otherwise.
        if (!zero_significand && positive_exponent) error(kNumberOutOfRange);
        while (index_ < size && is_digit(static_cast<unsigned char>(text_[index_]))) ++index_;
        // Reached by "1e-99999999999" and "0e99999999999" alike. The remaining digits are consumed
        // first, so that scanning resumes behind the number.
        Number zero;
        zero.kind = Number::Kind::kFloat;
        zero.d = positive ? 0.0 : -0.0;
        return zero;
      }
    }
  }
  Number number;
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
    // Negated as unsigned, which wraps without overflow: for -9223372036854775808 the significand
    // is 2^63, its wrapped negation is 2^63 again, and the cast yields the lowest signed value.
    number.i = static_cast<std::int64_t>(0 - significand);
  }
  return number;
}

// Converts the bytes from `start` to index_, whose grammar parse_number has already checked.
double Scanner::parse_float(std::size_t start, bool positive) {
  const char* begin = text_.data() + start;
  const char* end = text_.data() + index_;
  double value = 0;
  const auto result = std::from_chars(begin, end, value);
  // from_chars leaves `value` unchanged for a result out of range, whether too large or too small,
  // so the digits below must tell which.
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
      // Leading zeros of the integer part do not count.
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
  // "123e400" has magnitude 3 + 400 = 403 and is too large; "0.001e-400" has -2 - 400 = -402 and
  // becomes zero. Comparing with 0 is enough, because values that fail to convert lie hundreds of
  // powers of ten away on either side.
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

// Recursive: each container passes depth + 1 to its members, and one that would reach kDepthLimit
// is refused before its bracket is consumed. If an error is thrown, `out` may already hold part of
// the value.
void Scanner::parse_value(Value& out, int depth) {
  const int c = skip_whitespace();
  switch (c) {
    case -1:
      peek_error(kEofValue);
    case 'n':
      ++index_;
      parse_ident("ull");
      out = nullptr;
      return;
    case 't':
      ++index_;
      parse_ident("rue");
      out = true;
      return;
    case 'f':
      ++index_;
      parse_ident("alse");
      out = false;
      return;
    case '"': {
      ++index_;
      out = Value::value_t::string;
      // Decodes straight into the string held by `out`, so no temporary is copied.
      parse_string(*out.get_ptr<std::string*>());
      return;
    }
    case '[': {
      if (depth + 1 >= kDepthLimit) peek_error(kRecursionLimit);
      ++index_;
      out = Value::value_t::array;
      auto& items = *out.get_ptr<Value::array_t*>();
      int next = skip_whitespace();
      if (next == -1) peek_error(kEofList);
      if (next != ']') {
        for (;;) {
          items.emplace_back();
          // The new element is filled in place; deeper calls add to their own containers, not to
          // `items`, so the reference holds.
          parse_value(items.back(), depth + 1);
          next = skip_whitespace();
          if (next == ',') {
            ++index_;
            next = skip_whitespace();
            // Checked here, as the next parse_value would report the bracket only as
            // kExpectedValue.
            if (next == ']') peek_error(kTrailingComma);
            if (next == -1) peek_error(kEofValue);
            continue;
          }
          if (next == ']') break;
          if (next == -1) peek_error(kEofList);
          peek_error(kExpectedListCommaOrEnd);
        }
      }
      ++index_;
      return;
    }
    case '{': {
      if (depth + 1 >= kDepthLimit) peek_error(kRecursionLimit);
      ++index_;
      out = Value::value_t::object;
      auto& members = *out.get_ptr<Value::object_t*>();
      int next = skip_whitespace();
      if (next == -1) peek_error(kEofObject);
      if (next != '}') {
        std::string key;
        for (;;) {
          if (next != '"') peek_error(kKeyMustBeString);
          ++index_;
          // The key was moved from in the previous round, and parse_string appends, so it has to
          // be emptied.
          key.clear();
          parse_string(key);
          next = skip_whitespace();
          if (next != ':') peek_error(next == -1 ? kEofObject : kExpectedColon);
          ++index_;
          auto [slot, inserted] = members.try_emplace(std::move(key));
          if (!inserted) slot->second = nullptr;  // a repeated key keeps its last value
          parse_value(slot->second, depth + 1);
          next = skip_whitespace();
          if (next == ',') {
            ++index_;
            next = skip_whitespace();
            if (next == '}') peek_error(kTrailingComma);
            if (next == -1) peek_error(kEofValue);
            continue;
          }
          if (next == '}') break;
          if (next == -1) peek_error(kEofObject);
          peek_error(kExpectedObjectCommaOrEnd);
        }
      }
      ++index_;
      return;
    }
    default:
      if (c == '-' || is_digit(c)) {
        // parse_number wants the minus consumed.
        if (c == '-') ++index_;
        const Number number = parse_number(c != '-');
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
      peek_error(kExpectedValue);
  }
}

// Checks quotes, escapes and control characters but stores nothing. Bytes from 0x80 up count as
// plain text here, so their sequences are not examined.
void Scanner::ignore_string() {
  const std::size_t size = text_.size();
  for (;;) {
    while (index_ < size && !kIgnoreStops[static_cast<unsigned char>(text_[index_])]) ++index_;
    if (index_ == size) error(kEofString);
    const char c = text_[index_];
    if (c == '"') {
      ++index_;
      return;
    }
    if (c != '\\') error(kControlCharacter);
    ++index_;
    ignore_escape();
  }
}

void Scanner::ignore_escape() {
  if (index_ >= text_.size()) error(kEofString);
  switch (text_[index_++]) {
    case '"':
    case '\\':
    case '/':
    case 'b':
    case 'f':
    case 'n':
    case 'r':
    case 't':
      return;
    case 'u':
      // Four hex digits are required, but the value is dropped and surrogates are not paired.
      decode_hex_escape();
      return;
    default:
      error(kInvalidEscape);
  }
}

// Follows the grammar of parse_number without computing a value, so "1e999" passes here although
// parsing it raises kNumberOutOfRange.
void Scanner::ignore_number() {
  const std::size_t size = text_.size();
  if (index_ >= size) error(kInvalidNumber);
  const char first = text_[index_++];
  if (first == '0') {
    if (is_digit(peek_byte())) peek_error(kInvalidNumber);
  } else if (first >= '1' && first <= '9') {
    while (is_digit(peek_byte())) ++index_;
  } else {
    error(kInvalidNumber);
  }
  int next = peek_byte();
  if (next == '.') {
    ++index_;
    if (!is_digit(peek_byte())) peek_error(kInvalidNumber);
    while (is_digit(peek_byte())) ++index_;
    next = peek_byte();
  }
  if (next == 'e' || next == 'E') {
    ++index_;
    if (peek_byte() == '+' || peek_byte() == '-') ++index_;
    if (index_ >= size) error(kInvalidNumber);
    if (!is_digit(static_cast<unsigned char>(text_[index_++]))) error(kInvalidNumber);
    while (is_digit(peek_byte())) ++index_;
  }
}

void Scanner::ignore_value() {
  // Iterative, with the open containers kept in `frames_`, so any depth is safe.
  frames_.clear();
  for (;;) {
    // Read one value; a container pushes its frame and goes on with its first member.
    int c = skip_whitespace();
    bool opened = false;
    switch (c) {
      case -1:
        peek_error(kEofValue);
      case 'n':
        ++index_;
        parse_ident("ull");
        break;
      case 't':
        ++index_;
        parse_ident("rue");
        break;
      case 'f':
        ++index_;
        parse_ident("alse");
        break;
      case '"':
        ++index_;
        ignore_string();
        break;
      case '[':
      case '{':
        ++index_;
        // The opening bracket itself is the frame; it later decides which closing bracket matches
        // and whether keys are due.
        frames_.push_back(static_cast<char>(c));
        opened = true;
        break;
      default:
        if (c == '-') {
          ++index_;
          ignore_number();
        } else if (is_digit(c)) {
          ignore_number();
        } else {
          peek_error(kExpectedValue);
        }
    }
    if (frames_.empty()) return;

    // After a value (or right after an opening bracket): close containers or move on.
    bool accept_comma = !opened;
    for (;;) {
      const char frame = frames_.back();
      c = skip_whitespace();
      if (c == ',' && accept_comma) {
        ++index_;
        break;
      }
      if ((c == ']' && frame == '[') || (c == '}' && frame == '{')) {
        ++index_;
        frames_.pop_back();
        if (frames_.empty()) return;
        // The closed container was itself a value of its parent, so a comma may follow. In
        // "[1,{}]" this lets the final bracket be reached after the inner braces.
        accept_comma = true;
        continue;
      }
      if (c == -1) peek_error(frame == '[' ? kEofList : kEofObject);
      if (accept_comma) {
        peek_error(frame == '[' ? kExpectedListCommaOrEnd : kExpectedObjectCommaOrEnd);
      }
      // Only a first member can get here; the code below or the next round judges its first byte.
      break;
    }
    // An object's key and colon are consumed here, so that the outer loop always starts at a
    // value.
    if (frames_.back() == '{') {
      c = skip_whitespace();
      if (c == -1) peek_error(kEofObject);
      if (c != '"') peek_error(kKeyMustBeString);
      ++index_;
      ignore_string();
      c = skip_whitespace();
      if (c == -1) peek_error(kEofObject);
      if (c != ':') peek_error(kExpectedColon);
      ++index_;
    }
  }
}

// Call after the top-level value: only whitespace may follow it.
void Scanner::end() {
  if (skip_whitespace() != -1) peek_error(kTrailingCharacters);
}

}  // namespace gl::json::internal
