// Shortest round-trip float layout and the found-value texts of messages.
#include "core/json/json_format.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "core/text/text.h"

namespace gl::json::internal {

// Lays out doubles as text and words the found values of messages. append_float adds to the end of
// its output without clearing it, after settling NaN, infinities and zero, which have no digits to
// arrange. Other values are split into their shortest digits and a decimal exponent, and the
// position of the point picks one of four layouts. number_found_text uses it for floats and prints
// integers directly.
void append_float(std::string& out, double value) {
  if (std::isnan(value)) {
    out += "NaN";
    return;
  }
  if (std::isinf(value)) {
    out += value < 0 ? "-inf" : "inf";
    return;
  }
  // Tested by sign bit because -0.0 < 0 is false; this is what yields "-0.0".
  if (std::signbit(value)) out += '-';
  value = std::fabs(value);
  if (value == 0) {
    out += "0.0";
    return;
  }
  // Shortest digits in scientific form, then laid out: plain up to 16 integer digits, plain
  // with leading zeros down to 1e-5, exponent form beyond.
  char buffer[40];
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  // to_chars writes no terminating zero, so the length comes from result.ptr.
  const std::string_view sci(buffer, static_cast<std::size_t>(result.ptr - buffer));
  const std::size_t e_at = sci.find('e');
  std::string digits;
  for (std::size_t i = 0; i < e_at; ++i) {
    if (sci[i] != '.') digits += sci[i];
  }
  const int exponent = std::atoi(std::string(sci.substr(e_at + 1)).c_str());
  const int length = static_cast<int>(digits.size());
  const int kk = exponent + 1;  // 10^(kk-1) <= value < 10^kk
  const int k = kk - length;
  if (k >= 0 && kk <= 16) {
    // 400 gives digits "4" and kk 3, so k is 2: "4", two zeros, then ".0".
    out += digits;
    out.append(static_cast<std::size_t>(k), '0');
    out += ".0";
  } else if (kk > 0 && kk <= 16) {
    // 2.8 gives digits "28" and kk 1, so the point falls after the first digit.
    out.append(digits, 0, static_cast<std::size_t>(kk));
    out += '.';
    out.append(digits, static_cast<std::size_t>(kk));
  } else if (kk > -5 && kk <= 0) {
    // 0.001 gives kk -2, so two zeros precede the "1"; 1e-5 has kk -4, the lowest value accepted
    // here.
    out += "0.";
    out.append(static_cast<std::size_t>(-kk), '0');
    out += digits;
  } else {
    // 1e16 has kk 17 and becomes "1e16"; 1.5e-7 has digits "15" and kk -6, giving "1.5e-7".
    out += digits[0];
    if (length > 1) {
      out += '.';
      out.append(digits, 1);
    }
    out += 'e';
    out += std::to_string(kk - 1);
  }
}

std::string number_found_text(const Number& number) {
  switch (number.kind) {
    case Number::Kind::kUnsigned:
      return "integer `" + std::to_string(number.u) + "`";
    case Number::Kind::kSigned:
      return "integer `" + std::to_string(number.i) + "`";
    case Number::Kind::kFloat:
      break;
  }
  std::string out = "floating point `";
  append_float(out, number.d);
  out += '`';
  return out;
}

std::string string_found_text(std::string_view text) {
  return "string " + text::quoted(text, text::Escapes::kInvisible);
}

}  // namespace gl::json::internal
