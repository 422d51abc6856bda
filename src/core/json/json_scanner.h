// The byte-level reader of JSON text shared by json::parse and the text Source: whitespace,
// literals, strings, numbers, skipping and whole values, with the reader's exact messages.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/json/json.h"

namespace gl::json::internal {

/// The syntax-error texts, written once.
inline constexpr std::string_view kEofList = "EOF while parsing a list";
inline constexpr std::string_view kEofObject = "EOF while parsing an object";
inline constexpr std::string_view kEofString = "EOF while parsing a string";
inline constexpr std::string_view kEofValue = "EOF while parsing a value";
inline constexpr std::string_view kExpectedColon = "expected `:`";
inline constexpr std::string_view kExpectedListCommaOrEnd = "expected `,` or `]`";
inline constexpr std::string_view kExpectedObjectCommaOrEnd = "expected `,` or `}`";
inline constexpr std::string_view kExpectedIdent = "expected ident";
inline constexpr std::string_view kExpectedValue = "expected value";
inline constexpr std::string_view kInvalidEscape = "invalid escape";
inline constexpr std::string_view kInvalidNumber = "invalid number";
inline constexpr std::string_view kNumberOutOfRange = "number out of range";
inline constexpr std::string_view kInvalidCodePoint = "invalid unicode code point";
inline constexpr std::string_view kControlCharacter =
    "control character (\\u0000-\\u001F) found while parsing a string";
inline constexpr std::string_view kKeyMustBeString = "key must be a string";
inline constexpr std::string_view kLoneSurrogate = "lone leading surrogate in hex escape";
inline constexpr std::string_view kTrailingComma = "trailing comma";
inline constexpr std::string_view kTrailingCharacters = "trailing characters";
inline constexpr std::string_view kEndOfHexEscape = "unexpected end of hex escape";
inline constexpr std::string_view kRecursionLimit = "recursion limit exceeded";
inline constexpr std::string_view kTooManyValues = "more than 1000000 values";

/// Containers may nest this deep when a whole value is built (deeper text is refused with
/// "recursion limit exceeded"); skipping a value has no limit.
inline constexpr int kDepthLimit = 128;

/// At most this many values (containers, members and items included) are built by one
/// parse_value; more are refused with "more than 1000000 values". Skipping has no limit.
inline constexpr std::size_t kValueLimit = 1000000;

/// A number as read: integers that fit u64 (non-negative) or i64 (negative), otherwise a float.
struct Number {
  enum class Kind { kUnsigned, kSigned, kFloat } kind = Kind::kUnsigned;
  std::uint64_t u = 0;
  std::int64_t i = 0;
  double d = 0;
};

class Scanner {
 public:
  explicit Scanner(std::string_view text) : text_(text) {}

  std::size_t index() const { return index_; }
  void set_index(std::size_t index) { index_ = index; }
  void eat() { ++index_; }

  /// " at line L column C" for a byte offset: lines count from 1, columns count the bytes
  /// before the offset on its line.
  std::string position_suffix(std::size_t at) const;
  /// Throws `message` positioned at the current offset.
  [[noreturn]] void error(std::string_view message) const;
  /// Throws `message` positioned one byte further (the byte looked at but not taken).
  [[noreturn]] void peek_error(std::string_view message) const;

  /// Skips space, tab, line feed and carriage return; gives the next byte or -1 at the end.
  int skip_whitespace() {
    while (index_ < text_.size()) {
      const unsigned char c = static_cast<unsigned char>(text_[index_]);
      if (c != ' ' && c != '\n' && c != '\t' && c != '\r') return c;
      ++index_;
    }
    return -1;
  }
  /// The next byte without taking it, or -1 at the end.
  int peek_byte() const {
    return index_ < text_.size() ? static_cast<unsigned char>(text_[index_]) : -1;
  }

  /// Takes the rest of a literal (after its first letter): "ull", "rue", "alse".
  void parse_ident(std::string_view rest);
  /// Reads a string whose opening quote was taken; escapes decoded, UTF-8 checked.
  void parse_string(std::string& out);
  /// Reads a number; for a negative one the "-" was taken already.
  Number parse_number(bool positive);
  /// Reads one whole value into `out` (repeated keys: last wins). `depth` containers are open.
  void parse_value(Value& out, int depth);
  /// Skips one value of any depth without building it. Only the syntax is checked: a string
  /// is not checked for UTF-8 nor its surrogate escapes for pairs, a number not for range.
  /// Some refusals read differently: a number cut short by the end is "invalid number", a
  /// comma before a closing bracket is refused as a missing value or key, and a control
  /// character in a string is placed at itself rather than past it.
  void ignore_value();
  /// Fails with "trailing characters" unless only whitespace is left.
  void end();

 private:
  // The grammar of one whole value, written once for both readings: `Sink` is told what is
  // read, and its `kBuilds` says whether the value is built (everything checked, nesting
  // limited) or skipped (syntax only, any depth).
  template <class Sink>
  void walk(Sink& sink, int depth);
  // `out` is null when the string is skipped.
  template <bool kBuild>
  void scan_string(std::string* out);
  template <bool kBuild>
  void scan_escape(std::string* out);
  template <bool kBuild>
  Number scan_number(bool positive);
  std::uint16_t decode_hex_escape();
  double parse_float(std::size_t start, bool positive);

  std::string_view text_;
  std::size_t index_ = 0;
  std::string frames_;  // while walking: the closing bytes of the enclosing containers
};

}  // namespace gl::json::internal
