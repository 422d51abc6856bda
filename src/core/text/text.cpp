// UTF-8 well-formedness, decoding and lossy conversion, white space, case mapping, the
// quoted form of log texts and the UTF-8 check of text files.
#include "core/text/text.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <charconv>

namespace gl::text {

namespace {

// Bytes from `at` that begin a well-formed sequence (the whole sequence when `complete`), or
// the length of its longest well-formed start (at least 1) when it is ill-formed.
std::size_t scan(std::string_view s, std::size_t at, bool& complete) {
  // The cast matters where char is signed: bytes from 0x80 up would otherwise compare as negative
  // numbers and miss every range below.
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  unsigned char lead = byte(at);
  complete = true;
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;  // range of the second byte
  // The lead byte alone fixes the length. C0, C1 and F5 to FF can start no well-formed sequence
  // and, like a continuation byte met here, are reported as one bad byte.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    // Only the second byte has a range that depends on the lead: E0 80 would be overlong and ED A0
    // a surrogate, so both stop after one byte.
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    complete = false;
    return 1;
  }
  for (std::size_t i = 1; i < length; ++i) {
    bool fits = at + i < s.size() && byte(at + i) >= (i == 1 ? low : 0x80) &&
                byte(at + i) <= (i == 1 ? high : 0xBF);
    if (!fits) {
      complete = false;
      // At least the lead byte is consumed, so callers that step by this length move forward even
      // on bad input.
      return i;
    }
  }
  return length;
}
}  // namespace

bool is_valid_utf8(std::string_view bytes) {
  for (std::size_t at = 0; at < bytes.size();) {
    bool complete;
    at += scan(bytes, at, complete);
    if (!complete) return false;
  }
  return true;
}

std::string to_utf8_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t at = 0; at < bytes.size();) {
    bool complete;
    std::size_t length = scan(bytes, at, complete);
    if (complete) {
      out.append(bytes.substr(at, length));
    } else {
      // One replacement stands for the whole ill-formed start that scan measured: E2 82 41 becomes
      // a single replacement followed by "A".
      out.append(kReplacementUtf8);
    }
    at += length;
  }
  return out;
}

// Requires `at` to be inside the text, since scan reads the lead byte without a check.
Decoded decode_utf8(std::string_view text, std::size_t at) {
  bool complete;
  const std::size_t length = scan(text, at, complete);
  // A bad sequence is given up one byte at a time, whatever length scan found, so E2 82 41 decodes
  // as two invalid units and then "A". Callers can copy or replace each bad byte by itself.
  if (!complete) return {kReplacementCharacter, 1, false};
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data() + at);
  // The shift leaves just the payload bits of the lead: 0x1F for length 2, 0x0F for 3, 0x07 for 4.
  // For E2 82 AC the lead gives 2, the next byte makes 0x82, and the last makes 0x20AC.
  char32_t code = length == 1 ? bytes[0] : bytes[0] & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) code = (code << 6) | (bytes[i] & 0x3F);
  return {code, length, true};
}

// Zero means either the end of the text or an ill-formed sequence; a caller that steps by the
// result must handle it or it will not advance.
std::size_t utf8_sequence_length(std::string_view text, std::size_t at) {
  if (at >= text.size()) return 0;
  bool complete;
  const std::size_t length = scan(text, at, complete);
  return complete ? length : 0;
}

std::size_t utf8_cut_before(std::string_view text, std::size_t at) {
  // Continuation bytes have the form 10xxxxxx, so the loop backs up to the byte that starts the
  // character: with a two-byte character at 0, a cut at 1 becomes 0. An `at` at or past the end is
  // returned as it is.
  while (at > 0 && at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) {
    --at;
  }
  return at;
}

// Each range takes the shortest form that holds the value, six bits to a continuation byte: U+20AC
// gives E2 82 AC. The range is not checked, so `code` must be a Unicode scalar value for the
// output to be well-formed.
void append_utf8(std::string& out, char32_t code) {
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

std::string encode_utf8(char32_t code) {
  std::string out;
  append_utf8(out, code);
  return out;
}

std::string utf16_to_utf8(std::u16string_view units) {
  // Three bytes per unit is the worst case, also for a lone surrogate, which becomes U+FFFD; the
  // extra byte leaves room for the terminator and is cut off by the resize.
  std::string out(units.size() * 3 + 1, '\0');
  int32_t written = 0;
  UErrorCode error = U_ZERO_ERROR;
  u_strToUTF8WithSub(out.data(), static_cast<int32_t>(out.size()), &written,
                     reinterpret_cast<const UChar*>(units.data()),
                     static_cast<int32_t>(units.size()), 0xFFFD, nullptr, &error);
  if (U_FAILURE(error)) return {};
  out.resize(static_cast<size_t>(written));
  return out;
}

// ---- white space and trimming ----

namespace {
// The White_Space characters below U+0080: tab to carriage return, and space. Preset files
// are mostly ASCII, and their reader trims every field: these skip ICU's property lookup.
bool is_ascii_white_space(unsigned char byte) {
  // The span from tab to carriage return covers 0x09 to 0x0D, which takes in line feed, vertical
  // tab and form feed.
  return byte == ' ' || (byte >= '\t' && byte <= '\r');
}
}  // namespace

bool is_white_space(char32_t c) {
  if (c < 0x80) return is_ascii_white_space(static_cast<unsigned char>(c));
  return u_isUWhiteSpace(static_cast<UChar32>(c));
}

bool is_alphanumeric(char32_t c) {
  const auto code = static_cast<UChar32>(c);
  // The second test takes in every number category, not just decimal digits, so a superscript two
  // counts as alphanumeric too.
  return u_hasBinaryProperty(code, UCHAR_ALPHABETIC) || (U_GET_GC_MASK(code) & U_GC_N_MASK) != 0;
}

// Zero stands for "no white space here", at the end of the text as well, which is what ends the
// loop in trim_white_space_start. Otherwise it is the byte length of one character, such as 3 for
// U+3000.
std::size_t white_space_length(std::string_view text, std::size_t at) {
  if (at >= text.size()) return 0;
  const auto byte = static_cast<unsigned char>(text[at]);
  if (byte < 0x80) return is_ascii_white_space(byte) ? 1 : 0;
  const Decoded d = decode_utf8(text, at);
  return d.valid && is_white_space(d.code) ? d.length : 0;
}

std::string_view trim_white_space_start(std::string_view text) {
  while (const std::size_t n = white_space_length(text)) text.remove_prefix(n);
  return text;
}

// The result is a view into the caller's bytes, so it is valid only as long as they are.
std::string_view trim_white_space(std::string_view text) {
  text = trim_white_space_start(text);
  // An ASCII byte is always a character of its own (never part of a sequence, well-formed or
  // not), so trailing ASCII is trimmed from the back; only other bytes need the forward read.
  while (!text.empty() && static_cast<unsigned char>(text.back()) < 0x80) {
    // An ASCII character that is not white space settles the end at once, and the forward read is
    // skipped.
    if (!is_ascii_white_space(static_cast<unsigned char>(text.back()))) return text;
    text.remove_suffix(1);
  }
  // The end of the last character that is not white space, reading forward so that every
  // character is cut where a reader from the start would cut it.
  std::size_t last = 0;
  for (std::size_t at = 0; at < text.size();) {
    const Decoded d = decode_utf8(text, at);
    at += d.length;
    // Invalid bytes count as content, so they are kept at the end too. For "a" followed by U+3000,
    // `last` stays at 1 and the three bytes after it are cut; if only white space were left, it
    // would stay at 0.
    if (!d.valid || !is_white_space(d.code)) last = at;
  }
  return text.substr(0, last);
}

std::vector<std::string> split_white_space(std::string_view text) {
  std::vector<std::string> words;
  std::string current;
  for (std::size_t at = 0; at < text.size();) {
    const Decoded d = decode_utf8(text, at);
    if (d.valid && is_white_space(d.code)) {
      if (!current.empty()) words.push_back(std::move(current));
      // A moved-from string holds an unspecified value, so it is cleared before the next word is
      // gathered.
      current.clear();
    } else {
      current.append(text.substr(at, d.length));
    }
    at += d.length;
  }
  if (!current.empty()) words.push_back(std::move(current));
  return words;
}

std::string_view trim_bytes(std::string_view text, std::string_view set) {
  const std::size_t first = text.find_first_not_of(set);
  // When every byte is in the set, the result is an empty view at the end of the text, and the
  // subtraction below never sees npos.
  if (first == std::string_view::npos) return text.substr(text.size());
  return text.substr(first, text.find_last_not_of(set) - first + 1);
}

std::string_view trim_bytes_start(std::string_view text, std::string_view set) {
  const std::size_t first = text.find_first_not_of(set);
  return text.substr(first == std::string_view::npos ? text.size() : first);
}

std::string_view trim_bytes_end(std::string_view text, std::string_view set) {
  const std::size_t last = text.find_last_not_of(set);
  // `last` is the index of a kept byte, hence the + 1 to turn it into a length; npos means nothing
  // is kept.
  return text.substr(0, last == std::string_view::npos ? 0 : last + 1);
}

// ---- case ----

std::optional<std::uint64_t> digits_value(std::string_view text) {
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  // The whole text must be consumed, so "12a" fails at `stop`; a sign or leading space fails
  // because from_chars accepts neither for an unsigned type, and a value past 64 bits comes back
  // as an error. Leading zeros pass: "007" is 7.
  if (error != std::errc() || stop != end) return std::nullopt;
  return value;
}

bool ascii_iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  // Only A to Z are folded, so bytes of non-ASCII letters must match exactly, and comparing
  // lengths first is sound because folding never changes a length.
  const auto lower = [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  };
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

namespace {

std::u16string to_utf16(std::string_view text) {
  // Even the four-byte sequences make just two units, so the byte count bounds the result; the
  // extra unit leaves room for the terminator.
  std::u16string units(text.size() + 1, u'\0');
  UErrorCode error = U_ZERO_ERROR;
  int32_t count = 0;
  u_strFromUTF8WithSub(reinterpret_cast<UChar*>(units.data()), static_cast<int32_t>(units.size()),
                       &count, text.data(), static_cast<int32_t>(text.size()), 0xFFFD, nullptr,
                       &error);
  if (U_FAILURE(error)) return {};
  units.resize(static_cast<size_t>(count));
  return units;
}

enum class Direction { kLower, kUpper };

// The root locale's full mapping of `units` (an empty result only for empty input).
std::u16string map_case(std::u16string_view units, Direction direction) {
  // A full mapping makes at most three units of one.
  std::u16string mapped(units.size() * 3 + 1, u'\0');
  UErrorCode error = U_ZERO_ERROR;
  const auto* source = reinterpret_cast<const UChar*>(units.data());
  const auto count = static_cast<int32_t>(units.size());
  auto* target = reinterpret_cast<UChar*>(mapped.data());
  const auto room = static_cast<int32_t>(mapped.size());
  // The empty locale name asks for the root mapping, so the result does not change with the user's
  // language, as it would for the Turkish dotted and dotless i.
  const int32_t length = direction == Direction::kLower
                             ? u_strToLower(target, room, source, count, "", &error)
                             : u_strToUpper(target, room, source, count, "", &error);
  // On failure the text goes on unmapped rather than being lost.
  if (U_FAILURE(error)) return std::u16string(units);
  mapped.resize(static_cast<size_t>(length));
  return mapped;
}

// Maps a character with no neighbours in view, so rules that depend on context cannot apply; the
// result may still be longer than one character, as when ß becomes SS in upper case.
std::string map_one(char32_t code, Direction direction) {
  UChar units[2];
  int32_t count = 0;
  // Writes one unit, or a surrogate pair above U+FFFF, and sets `count` to match; the macro checks
  // nothing, so `code` must be a valid code point.
  U16_APPEND_UNSAFE(units, count, static_cast<UChar32>(code));
  return utf16_to_utf8(map_case(
      std::u16string_view(reinterpret_cast<const char16_t*>(units), static_cast<size_t>(count)),
      direction));
}

bool is_letter(char32_t code) {
  switch (u_charType(static_cast<UChar32>(code))) {
    case U_UPPERCASE_LETTER:
    case U_LOWERCASE_LETTER:
    case U_TITLECASE_LETTER:
    case U_MODIFIER_LETTER:
    case U_OTHER_LETTER:
      return true;
    default:
      return false;
  }
}

// Calls `visit(decoded)` for each character of `text` up to its first NUL.
template <class F>
void each_before_nul(std::string_view text, F visit) {
  for (std::size_t at = 0; at < text.size();) {
    const Decoded d = decode_utf8(text, at);
    // The validity test keeps the stop to a real NUL; a bad byte is passed to `visit` like any
    // other character.
    if (d.valid && d.code == 0) return;
    visit(d, at);
    at += d.length;
  }
}

constexpr char32_t kCapitalSigma = 0x03A3;
constexpr char32_t kCombiningIota = 0x0345;  // the "ypogegrammeni", upper case Ι

}  // namespace

std::string lower_case(std::string_view text) {
  // ASCII text, what most keys are, maps to ASCII alone: no need for UTF-16 and ICU.
  if (std::all_of(text.begin(), text.end(), [](char c) { return (c & 0x80) == 0; })) {
    return ascii_lower(text);
  }
  return utf16_to_utf8(map_case(to_utf16(text), Direction::kLower));
}

// Works character by character, unlike lower_case: only capital and titlecase letters are mapped,
// and everything else, bad bytes included, is copied byte for byte. The output ends at the first
// NUL.
std::string lower_case_letters(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  each_before_nul(text, [&](const Decoded& d, std::size_t at) {
    if (d.code == kCapitalSigma) {
      // The sigma looks only at the character after it (not at the one before, as the
      // Unicode final-sigma rule does).
      const std::size_t next = at + d.length;
      // The bounds test guards the decode. A sigma before a space, a digit, a NUL or the end of
      // the text takes the final form, while one before a letter takes the ordinary form.
      const bool letter_follows = next < text.size() && is_letter(decode_utf8(text, next).code);
      out += letter_follows ? "\xCF\x83" : "\xCF\x82";
      return;
    }
    const auto type = u_charType(static_cast<UChar32>(d.code));
    if (type == U_UPPERCASE_LETTER || type == U_TITLECASE_LETTER) {
      out += map_one(d.code, Direction::kLower);
    } else {
      out.append(text.substr(at, d.length));
    }
  });
  return out;
}

std::string upper_case_letters(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  each_before_nul(text, [&](const Decoded& d, std::size_t at) {
    const auto type = u_charType(static_cast<UChar32>(d.code));
    // The combining iota is a mark, not a letter, so the category test would miss it although it
    // has a capital; hence the explicit comparison.
    if (type == U_LOWERCASE_LETTER || type == U_TITLECASE_LETTER || d.code == kCombiningIota) {
      out += map_one(d.code, Direction::kUpper);
    } else {
      out.append(text.substr(at, d.length));
    }
  });
  return out;
}

// ---- quoting for log lines ----

namespace {

// Characters the JSON reader's messages show as \u{hex} although they are not control
// characters: invisible spaces and format characters, combining marks, private use,
// noncharacters.
struct Range {
  // Both ends belong to the range; a single character is written with the two equal.
  char32_t first;
  char32_t last;
};
// Must stay in ascending order without overlaps, because is_invisible stops at the first range
// that begins above the character.
constexpr Range kInvisibleRanges[] = {
    {0x7F, 0xA0},     {0xAD, 0xAD},     {0x300, 0x36F},     {0x483, 0x489},     {0x591, 0x5BD},
    {0x600, 0x605},   {0x610, 0x61A},   {0x61C, 0x61C},     {0x64B, 0x65F},     {0x6DD, 0x6DD},
    {0x70F, 0x70F},   {0x1680, 0x1680}, {0x180E, 0x180E},   {0x1AB0, 0x1AFF},   {0x1DC0, 0x1DFF},
    {0x2000, 0x200F}, {0x2028, 0x202F}, {0x205F, 0x2064},   {0x2066, 0x206F},   {0x20D0, 0x20FF},
    {0x3000, 0x3000}, {0xD800, 0xF8FF}, {0xFE00, 0xFE0F},   {0xFE20, 0xFE2F},   {0xFEFF, 0xFEFF},
    {0xFFF9, 0xFFFB}, {0xFFFE, 0xFFFF}, {0xE0000, 0xE007F}, {0xE0100, 0xE01EF}, {0xF0000, 0x10FFFF},
};

bool is_invisible(char32_t c) {
  if (c < 0x20) return true;
  for (const Range& range : kInvisibleRanges) {
    // For "A" (0x41) the search ends at the first range, which begins at 0x7F, so ordinary ASCII
    // costs one comparison here.
    if (c < range.first) return false;
    if (c <= range.last) return true;
  }
  return false;
}

bool is_unprintable(char32_t c) {
  switch (u_charType(static_cast<UChar32>(c))) {
    case U_CONTROL_CHAR:
    case U_FORMAT_CHAR:
    case U_UNASSIGNED:
    case U_PRIVATE_USE_CHAR:
    case U_SURROGATE:
    case U_LINE_SEPARATOR:
    case U_PARAGRAPH_SEPARATOR:
    case U_NON_SPACING_MARK:
    case U_ENCLOSING_MARK:
      return true;
    case U_SPACE_SEPARATOR:
      // Of the space separators only the plain space is shown as it is; others, such as U+00A0,
      // could not be told from it in a log.
      return c != ' ';
    default:
      return false;
  }
}

// The backslash form of `c` when it has a named one, else nullptr.
const char* named_escape(char32_t c) {
  switch (c) {
    case '"':
      return "\\\"";
    case '\\':
      return "\\\\";
    case '\t':
      return "\\t";
    case '\r':
      return "\\r";
    case '\n':
      return "\\n";
    case '\0':
      return "\\0";
    default:
      return nullptr;
  }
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

std::string quoted(std::string_view text, Escapes escapes) {
  std::string out = "\"";
  // This form looks at bytes, not characters: everything from 0x80 up passes through as it is, so
  // ill-formed UTF-8 stays in the output.
  if (escapes == Escapes::kControlBytes) {
    for (const char byte : text) {
      const auto c = static_cast<unsigned char>(byte);
      if (const char* named = named_escape(c)) {
        out += named;
      } else if (c < 0x20 || c == 0x7F) {
        append_hex_escape(out, c);
      } else {
        out += byte;
      }
    }
    return out + '"';
  }
  for (std::size_t at = 0; at < text.size();) {
    const Decoded d = decode_utf8(text, at);
    if (const char* named = named_escape(d.code)) {
      out += named;
    } else if (escapes == Escapes::kInvisible ? is_invisible(d.code) : is_unprintable(d.code)) {
      append_hex_escape(out, d.code);
    } else if (!d.valid) {
      // Decoding gives up one byte at a time, so this adds one replacement for each bad byte,
      // where to_utf8_lossy adds one for each ill-formed run it measures.
      out += kReplacementUtf8;
    } else {
      out.append(text.substr(at, d.length));
    }
    at += d.length;
  }
  return out + '"';
}

// ---- files ----

fs::FileResult<std::string> read_text_file(const std::filesystem::path& path, std::uint64_t limit) {
  auto text = fs::read_file(path, limit);
  if (!text) return text;
  if (!is_valid_utf8(*text)) {
    // Bad encoding is reported as a failure of the read step, so callers handle it on the same
    // path as a file that could not be read.
    return fs::FileFailure{fail(std::string(kNotUtf8Text)), fs::FileStep::kRead};
  }
  return text;
}

}  // namespace gl::text
