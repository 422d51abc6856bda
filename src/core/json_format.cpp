// Shortest round-trip float layout and the quoted form of strings inside messages.
#include "core/json_format.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace gl::json::internal {
namespace {

// Characters shown as \u{hex} in messages although they are not control characters:
// invisible spaces and format characters, combining marks, private use, noncharacters.
struct Range {
  // Both bounds belong to the range, so a single character has equal bounds, as in {0xAD, 0xAD}.
  char32_t first;
  char32_t last;
};
// Must stay in ascending order without overlaps, because the lookup stops at the first range that
// begins above the character.
constexpr Range kEscapedRanges[] = {
    {0x7F, 0xA0},     {0xAD, 0xAD},     {0x300, 0x36F},     {0x483, 0x489},     {0x591, 0x5BD},
    {0x600, 0x605},   {0x610, 0x61A},   {0x61C, 0x61C},     {0x64B, 0x65F},     {0x6DD, 0x6DD},
    {0x70F, 0x70F},   {0x1680, 0x1680}, {0x180E, 0x180E},   {0x1AB0, 0x1AFF},   {0x1DC0, 0x1DFF},
    {0x2000, 0x200F}, {0x2028, 0x202F}, {0x205F, 0x2064},   {0x2066, 0x206F},   {0x20D0, 0x20FF},
    {0x3000, 0x3000}, {0xD800, 0xF8FF}, {0xFE00, 0xFE0F},   {0xFE20, 0xFE2F},   {0xFEFF, 0xFEFF},
    {0xFFF9, 0xFFFB}, {0xFFFE, 0xFFFF}, {0xE0000, 0xE007F}, {0xE0100, 0xE01EF}, {0xF0000, 0x10FFFF},
};

bool escaped_in_message(char32_t c) {
  for (const Range& range : kEscapedRanges) {
    // Ends the search early: for 'A' (0x41) the first range already starts higher. U+FFFD lies in
    // the gap between the ranges ending at 0xFFFB and starting at 0xFFFE, so it is shown as
    // itself.
    if (c < range.first) return false;
    if (c <= range.last) return true;
  }
  return false;
}

// Decodes one UTF-8 sequence at `at`; gives U+FFFD and length 1 for a malformed byte.
char32_t decode_utf8(std::string_view text, std::size_t at, std::size_t& length) {
  const auto byte = [&](std::size_t i) -> char32_t {
    // Reading past the end gives 0, which is no continuation byte, so a sequence cut off by the
    // end of the text counts as malformed.
    return at + i < text.size() ? static_cast<unsigned char>(text[at + i]) : 0;
  };
  const char32_t b0 = byte(0);
  // Set before any check, so that every malformed path below returns with length 1 and the caller
  // moves on by a single byte.
  length = 1;
  if (b0 < 0x80) return b0;
  const auto cont = [&](std::size_t i) { return (byte(i) & 0xC0) == 0x80; };
  char32_t code = 0;
  std::size_t need = 0;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    code = b0 & 0x1F;
    need = 1;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    code = b0 & 0x0F;
    need = 2;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    code = b0 & 0x07;
    need = 3;
  } else {
    return 0xFFFD;
  }
  for (std::size_t i = 1; i <= need; ++i) {
    if (!cont(i)) return 0xFFFD;
    // Each continuation byte adds six bits. For E2 82 AC the code goes 0x2, 0x82, 0x20AC.
    code = (code << 6) | (byte(i) & 0x3F);
  }
  const char32_t minimum = need == 1 ? 0x80 : need == 2 ? 0x800 : 0x10000;
  // Refuses characters written with more bytes than they need, such as E0 80 80, along with
  // surrogates and codes beyond the Unicode range.
  if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0xFFFD;
  length = need + 1;
  return code;
}

void append_hex_escape(std::string& out, char32_t c) {
  char buffer[16];
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, static_cast<std::uint32_t>(c), 16);
  out += "\\u{";
  out.append(buffer, result.ptr);
  out += '}';
}

}  // namespace

std::size_t utf8_sequence_length(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) -> unsigned {
    return at + i < text.size() ? static_cast<unsigned char>(text[at + i]) : 0;
  };
  const unsigned b0 = byte(0);
  const auto cont = [&](std::size_t i) { return (byte(i) & 0xC0) == 0x80; };
  // Lead bytes C0 and C1 are left out because they could only start overlong forms. An ASCII byte
  // or a stray continuation byte falls through to 0.
  if (b0 >= 0xC2 && b0 <= 0xDF) return cont(1) ? 2 : 0;
  if (b0 >= 0xE0 && b0 <= 0xEF) {
    const unsigned b1 = byte(1);
    // The second byte alone settles the special cases: after E0 a lower one would be overlong, and
    // after ED a higher one would be a surrogate.
    const bool ok1 = b0 == 0xE0   ? (b1 >= 0xA0 && b1 <= 0xBF)
                     : b0 == 0xED ? (b1 >= 0x80 && b1 <= 0x9F)
                                  : (b1 & 0xC0) == 0x80;
    return ok1 && cont(2) ? 3 : 0;
  }
  if (b0 >= 0xF0 && b0 <= 0xF4) {
    const unsigned b1 = byte(1);
    // Likewise, F0 needs at least 0x90 to avoid an overlong form, and F4 at most 0x8F to stay
    // within U+10FFFF.
    const bool ok1 = b0 == 0xF0   ? (b1 >= 0x90 && b1 <= 0xBF)
                     : b0 == 0xF4 ? (b1 >= 0x80 && b1 <= 0x8F)
                                  : (b1 & 0xC0) == 0x80;
    return ok1 && cont(2) && cont(3) ? 4 : 0;
  }
  return 0;
}

void append_float(std::string& out, double value) {
  if (std::isnan(value)) {
    out += "NaN";
    return;
  }
  if (std::isinf(value)) {
    out += value < 0 ? "-inf" : "inf";
    return;
  }
  // signbit() also sees the sign of negative zero, which a comparison with 0 would miss; this is
  // how "-0.0" comes about.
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
  const std::string_view sci(buffer, static_cast<std::size_t>(result.ptr - buffer));
  const std::size_t e_at = sci.find('e');
  std::string digits;
  for (std::size_t i = 0; i < e_at; ++i) {
    if (sci[i] != '.') digits += sci[i];
  }
  // The copy into a string supplies the terminator atoi() needs, since the view into buffer has
  // none.
  const int exponent = std::atoi(std::string(sci.substr(e_at + 1)).c_str());
  const int length = static_cast<int>(digits.size());
  const int kk = exponent + 1;  // 10^(kk-1) <= value < 10^kk
  // k is the number of zeros missing before the decimal point; a negative k means that some digits
  // belong after it.
  const int k = kk - length;
  // 400 arrives as "4e+02": digits "4", kk = 3, k = 2, giving "400.0".
  if (k >= 0 && kk <= 16) {
    out += digits;
    out.append(static_cast<std::size_t>(k), '0');
    out += ".0";
  } else if (kk > 0 && kk <= 16) {
    // The point falls inside the digits: 2.8 has digits "28" and kk = 1, giving "2" and "8" around
    // it.
    out.append(digits, 0, static_cast<std::size_t>(kk));
    out += '.';
    out.append(digits, static_cast<std::size_t>(kk));
  } else if (kk > -5 && kk <= 0) {
    // 0.001 has digits "1" and kk = -2, so two zeros follow "0.". The smallest kk here is -4,
    // which is 1e-5.
    out += "0.";
    out.append(static_cast<std::size_t>(-kk), '0');
    out += digits;
  } else {
    // One digit goes before the point, and the point is dropped if no others follow: "1e20" but
    // "1.5e-7".
    out += digits[0];
    if (length > 1) {
      out += '.';
      out.append(digits, 1);
    }
    out += 'e';
    out += std::to_string(kk - 1);
  }
}

std::string quote_for_message(std::string_view text) {
  std::string out = "\"";
  // The header has no step because i advances by the length of the decoded sequence at the end of
  // the body.
  for (std::size_t i = 0; i < text.size();) {
    std::size_t length = 1;
    const char32_t c = decode_utf8(text, i, length);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\0':
        out += "\\0";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\n':
        out += "\\n";
        break;
      default:
        if (c < 0x20 || escaped_in_message(c)) {
          append_hex_escape(out, c);
        } else if (c == 0xFFFD && length == 1 && static_cast<unsigned char>(text[i]) >= 0x80) {
          // A length of 1 tells a malformed byte from a real U+FFFD, which takes three bytes and
          // is copied by the branch below.
          out += "\xEF\xBF\xBD";
        } else {
          out.append(text, i, length);
        }
    }
    i += length;
  }
  out += '"';
  return out;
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
  // append_float() keeps ".0" on whole numbers, so a message shows 2.0 as a float and not as the
  // integer 2.
  append_float(out, number.d);
  out += '`';
  return out;
}

std::string string_found_text(std::string_view text) { return "string " + quote_for_message(text); }

}  // namespace gl::json::internal
