// UTF-8 well-formedness, lossy conversion, white space and case mapping.
#include "core/text.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf8.h>

namespace gl::text {

namespace {
// Checks, repairs, splits, trims and lower-cases UTF-8 text. One hand-written scanner measures the
// sequence at an offset and tells whether it is whole; it drives both the validity check and the
// lossy conversion. Trimming and splitting instead share an ICU-based walk that hands a callback
// each character's byte range and whether it is white space. Full lower-casing goes through UTF-16
// and back, and returns its input unchanged when an ICU step fails. No state is kept between
// calls.
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Bytes from `at` that begin a well-formed sequence (the whole sequence when `complete`), or
// the length of its longest well-formed start (at least 1) when it is ill-formed.
std::size_t scan(std::string_view s, std::size_t at, bool& complete) {
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  unsigned char lead = byte(at);
  complete = true;
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;  // range of the second byte
  // C0 and C1 could start only overlong forms, and F5 and above would pass U+10FFFF, so they drop
  // to the last branch along with stray continuation bytes.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    // The narrowed second byte shuts out overlong forms after E0 and F0, surrogates after ED, and
    // values past U+10FFFF after F4.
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
    // The size test must come first: a sequence cut short by the end of the text is then
    // ill-formed without a read past it.
    bool fits = at + i < s.size() && byte(at + i) >= (i == 1 ? low : 0x80) &&
                byte(at + i) <= (i == 1 ? high : 0xBF);
    if (!fits) {
      complete = false;
      // The bytes that did fit count as one unit: for E2 82 41 the third byte fails at i = 2, so 2
      // is returned and the next scan starts at 41.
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
      out.append(kReplacement);
    }
    at += length;
  }
  return out;
}

namespace {

// Walks `text` and calls `visit(start, end, is_space)` for each code point (a bad byte is
// one non-space unit).
template <class F>
void each_code_point(std::string_view text, F visit) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  const auto length = static_cast<int32_t>(text.size());
  int32_t offset = 0;
  while (offset < length) {
    const int32_t start = offset;
    UChar32 c = 0;
    U8_NEXT(bytes, offset, length, c);
    // U8_NEXT moves `offset` on and leaves `c` negative for ill-formed bytes, so the sign test
    // keeps them from reaching the property lookup.
    visit(static_cast<size_t>(start), static_cast<size_t>(offset), c >= 0 && u_isUWhiteSpace(c));
  }
}

}  // namespace

bool is_white_space(char32_t c) { return u_isUWhiteSpace(static_cast<UChar32>(c)); }

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::string trim_white_space(std::string_view text) {
  // Starting values that mean "nothing seen": text of white space alone leaves `first` at the size
  // and `last` at 0, which the test after the walk turns into an empty result.
  size_t first = text.size();
  size_t last = 0;
  each_code_point(text, [&](size_t start, size_t end, bool space) {
    if (space) return;
    if (first == text.size()) first = start;
    last = end;
  });
  if (first >= last) return {};
  return std::string(text.substr(first, last - first));
}

std::vector<std::string> split_white_space(std::string_view text) {
  std::vector<std::string> words;
  std::string current;
  each_code_point(text, [&](size_t start, size_t end, bool space) {
    if (space) {
      if (!current.empty()) words.push_back(std::move(current));
      current.clear();
    } else {
      current.append(text.substr(start, end - start));
    }
  });
  if (!current.empty()) words.push_back(std::move(current));
  return words;
}

std::string lower_case(std::string_view text) {
  if (text.empty()) return {};
  UErrorCode error = U_ZERO_ERROR;
  // A UTF-8 byte never makes more than one UTF-16 unit, so the byte count is room enough, plus one
  // for the terminator.
  std::u16string units(text.size() + 1, u'\0');
  int32_t count = 0;
  u_strFromUTF8WithSub(reinterpret_cast<UChar*>(units.data()), static_cast<int32_t>(units.size()),
                       &count, text.data(), static_cast<int32_t>(text.size()), 0xFFFD, nullptr,
                       &error);
  if (U_FAILURE(error)) return std::string(text);
  units.resize(static_cast<size_t>(count));
  // The root locale's mapping, with the final-sigma context rule.
  std::u16string lowered(units.size() * 3 + 1, u'\0');
  error = U_ZERO_ERROR;
  const int32_t lowered_count =
      u_strToLower(reinterpret_cast<UChar*>(lowered.data()), static_cast<int32_t>(lowered.size()),
                   reinterpret_cast<const UChar*>(units.data()), count, "", &error);
  if (U_FAILURE(error)) return std::string(text);
  // One UTF-16 unit needs at most three UTF-8 bytes; a surrogate pair takes four for its two
  // units.
  std::string out(static_cast<size_t>(lowered_count) * 3 + 1, '\0');
  int32_t written = 0;
  error = U_ZERO_ERROR;
  u_strToUTF8(out.data(), static_cast<int32_t>(out.size()), &written,
              reinterpret_cast<const UChar*>(lowered.data()), lowered_count, &error);
  if (U_FAILURE(error)) return std::string(text);
  out.resize(static_cast<size_t>(written));
  return out;
}

}  // namespace gl::text
