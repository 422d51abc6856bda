// White space and case mapping through ICU.
#include "commands/account/unicode_text.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf8.h>

namespace gl::account {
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
    // U8_NEXT moves offset past the whole sequence and sets c negative for an ill-formed one. It
    // advances in both cases, so the loop ends on broken input too, and the c >= 0 test keeps such
    // a value away from the property lookup.
    U8_NEXT(bytes, offset, length, c);
    visit(static_cast<size_t>(start), static_cast<size_t>(offset), c >= 0 && u_isUWhiteSpace(c));
  }
}

}  // namespace

std::string trim_white_space(std::string_view text) {
  // These start values mean that nothing was found: text of white space alone leaves first at the
  // length and last at 0, and the result is empty. For " a b " the visits leave first = 1 and last
  // = 4, which gives "a b".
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
      // A moved-from string has unspecified content, so it is emptied before the next word is
      // gathered.
      current.clear();
    } else {
      current.append(text.substr(start, end - start));
    }
  });
  // The last word has no white space after it to close it.
  if (!current.empty()) words.push_back(std::move(current));
  return words;
}

std::string lower_case(std::string_view text) {
  if (text.empty()) return {};
  UErrorCode error = U_ZERO_ERROR;
  // One UTF-8 byte yields at most one UTF-16 unit (a four-byte sequence gives two), so the byte
  // count is room enough, with one more for the terminator.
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
  // A UTF-16 unit takes at most three bytes in UTF-8, and a surrogate pair takes four for its two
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

}  // namespace gl::account
