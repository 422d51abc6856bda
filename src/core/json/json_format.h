// Text forms shared by the JSON readers and writers: floats in shortest round-trip layout and
// the found values of messages.
#pragma once

#include <string>
#include <string_view>

#include "core/json/json_scanner.h"
#include "core/text/text.h"

namespace gl::json::internal {

/// Appends a finite double in its shortest round-trip form: "400.0", "2.8", "1e20", "-0.0",
/// "0.001", "1.5e-7". Non-finite values give "NaN", "inf" and "-inf".
void append_float(std::string& out, double value);

/// "integer `400`", "integer `-1`" or "floating point `2.8`".
std::string number_found_text(const Number& number);
/// "string \"...\"" for the found part of an invalid-type message, quoted as
/// text::quoted(text, text::Escapes::kInvisible).
std::string string_found_text(std::string_view text);

}  // namespace gl::json::internal
