// Text forms shared by the JSON readers and writers: floats in shortest round-trip layout and
// strings quoted for messages.
#pragma once

#include <string>
#include <string_view>

#include "core/json_scanner.h"

namespace gl::json::internal {

/// Length of the well-formed UTF-8 sequence that starts at `at` with a byte >= 0x80, or 0.
std::size_t utf8_sequence_length(std::string_view text, std::size_t at);

/// Appends a finite double in its shortest round-trip form: "400.0", "2.8", "1e20", "-0.0",
/// "0.001", "1.5e-7". Non-finite values give "NaN", "inf" and "-inf".
void append_float(std::string& out, double value);

/// The text between quotes as messages show it: `"` and `\` escaped, \t \r \n \0, other
/// control and invisible characters as \u{hex}; invalid UTF-8 shows as U+FFFD.
std::string quote_for_message(std::string_view text);

/// "integer `400`", "integer `-1`" or "floating point `2.8`".
std::string number_found_text(const Number& number);
/// "string \"...\"" for the found part of an invalid-type message.
std::string string_found_text(std::string_view text);

}  // namespace gl::json::internal
