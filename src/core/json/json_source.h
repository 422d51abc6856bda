// A source of JSON values that records are bound from: JSON text (with positions and
// duplicate detection) or an already parsed Value (no positions, last repeat already won).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/json/json.h"

namespace gl::json {

enum class Kind { kNull, kBool, kInteger, kFloat, kString, kArray, kObject };

/// Pull interface in the manner of a streaming deserializer. Every read throws json::Error
/// with the exact message ("invalid type: integer `400`, expected a string", a syntax error…);
/// a text source appends " at line L column C" to every message it throws, `fail` included.
/// Codecs report their own refusals through `fail`, never by throwing directly.
class Source {
 public:
  virtual ~Source() = default;

  /// Kind of the next value, without consuming it. Text: throws "EOF while parsing a value",
  /// "expected value" and the other syntax errors.
  virtual Kind peek() = 0;

  /// Consumes a null when one is next and says so; otherwise consumes nothing.
  virtual bool take_null() = 0;

  virtual bool read_bool(std::string_view expected) = 0;
  virtual std::string read_string(std::string_view expected) = 0;
  /// A whole number in [0, max]; a negative or too large integer gives
  /// "invalid value: integer `-1`, expected u32", a float or other kind "invalid type: …".
  virtual std::uint64_t read_unsigned(std::string_view expected, std::uint64_t max) = 0;
  virtual std::int64_t read_signed(std::string_view expected, std::int64_t min,
                                   std::int64_t max) = 0;
  /// Any number as a 64-bit float.
  virtual double read_double(std::string_view expected) = 0;
  /// Any value, as a parsed Value (repeats: last wins; text: the depth limit of parse()
  /// counts the containers already open).
  virtual Value read_any() = 0;
  /// Skips one value of any depth (text: still checked for syntax; no recursion limit).
  virtual void skip() = 0;

  /// Starts an array; anything else fails with "invalid type: {found}, expected {expected}".
  virtual void begin_array(std::string_view expected) = 0;
  /// True when another element follows (then read it), false at the closing "]".
  virtual bool next_element() = 0;
  /// Called when a fixed-length reader has taken all it wants but the array goes on:
  /// text gives "trailing characters" / "trailing comma"; a Value gives
  /// "invalid length {n}, expected fewer elements in array".
  [[noreturn]] virtual void too_many_elements(std::size_t wanted) = 0;
  /// Ends an array of which a fixed-length reader has read `count` elements (next_element()
  /// not called after the last one): text accepts only the closing "]", otherwise "trailing
  /// comma" / "trailing characters"; a Value with more elements gives "invalid length {n},
  /// expected fewer elements in array".
  virtual void end_array(std::size_t count) = 0;

  /// Starts an object; anything else fails with the invalid-type message.
  virtual void begin_object(std::string_view expected) = 0;
  /// The next key (escapes decoded), or nullopt at the closing "}".
  virtual std::optional<std::string> next_key() = 0;

  /// Throws the invalid-type message for the next value: "invalid type: {found}, expected {}".
  [[noreturn]] virtual void invalid_type(std::string_view expected) = 0;
  /// Throws a custom message (a codec's own refusal, e.g. a date parser's text).
  [[noreturn]] virtual void fail(std::string message) = 0;
};

/// Source over JSON text. `finish()` checks that only whitespace follows the value.
std::unique_ptr<Source> text_source(std::string_view text);
/// Checks the end of a text source ("trailing characters"); no-op for value sources.
void finish(Source& source);
/// Source over a parsed Value; the value must outlive the source.
std::unique_ptr<Source> value_source(const Value& value);

}  // namespace gl::json
