// JSON values, the strict reader of JSON text and the writers, with the exact texts users see.
#pragma once

#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <string_view>

#include "core/result.h"

namespace gl::json {

/// A parsed document: object keys are kept in ascending byte order and a repeated key keeps
/// its last value. Also the form of loose objects assembled at run time (sorted keys).
using Value = nlohmann::json;

/// A record written in declaration order (command answers, state files, archive entries).
using Ordered = nlohmann::ordered_json;

/// A reading failure. `what()` is the message exactly as the user reads it; readers of text
/// append " at line L column C" before it leaves the reader.
class Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// Parses one whole JSON text into a Value. Fails with the syntax-error text and its position,
/// for instance "EOF while parsing a value at line 1 column 0" or "trailing characters at
/// line 3 column 2". A leading byte-order mark is not skipped. Containers nested 128 deep
/// are refused with "recursion limit exceeded", a text of more than a million values (each
/// item and member counts) with "more than 1000000 values"; text that is not UTF-8 inside a
/// string gives "invalid unicode code point".
Result<Value> parse(std::string_view text);

/// Writes compactly: no whitespace, non-ASCII kept as UTF-8, floats in shortest round-trip
/// form with ".0" on whole numbers ("400.0", "1e20"), NaN and infinities as null. Bytes of a
/// string that are not UTF-8 are written as U+FFFD.
std::string write_compact(const Value& value);
std::string write_compact(const Ordered& value);

/// Writes with two-space indentation, "key": value, empty containers as [] and {}.
std::string write_pretty(const Value& value);
std::string write_pretty(const Ordered& value);

/// Converts between the two object orders (an Ordered copy of a Value keeps the sorted order).
Ordered to_ordered(const Value& value);
Value to_sorted(const Ordered& value);

/// The text naming what a value is in "invalid type" messages: `null`, "boolean `true`",
/// "integer `400`", "floating point `2.8`", "string \"a\\\"b\"", "sequence", "map".
std::string found_text(const Value& value);

}  // namespace gl::json
