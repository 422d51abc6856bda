// Text as this program handles it: UTF-8 checks, decoding, encoding and lossy conversion,
// Unicode white space (the White_Space property) and trimming, ASCII and Unicode case
// mapping, the quoted form of texts in log lines, and reading a text file. ICU supplies the
// character tables.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/files/fs.h"
#include "core/result.h"

namespace gl::text {

/// What a reader says of bytes that are not UTF-8.
inline constexpr std::string_view kNotUtf8Text = "stream did not contain valid UTF-8";

/// U+FFFD, which stands in for what cannot be read, and its UTF-8 form.
inline constexpr char32_t kReplacementCharacter = 0xFFFD;
inline constexpr std::string_view kReplacementUtf8 = "\xEF\xBF\xBD";

// ---- UTF-8 ----

/// True when `bytes` is well-formed UTF-8 (no overlong forms, surrogates or values past
/// U+10FFFF).
bool is_valid_utf8(std::string_view bytes);

/// `bytes` with each maximal ill-formed subsequence replaced by U+FFFD.
std::string to_utf8_lossy(std::string_view bytes);

/// One character read from UTF-8 text.
struct Decoded {
  char32_t code;       ///< the code point; U+FFFD when `valid` is false
  std::size_t length;  ///< bytes taken: the whole sequence, or 1 for an ill-formed byte
  bool valid;
};

/// The character that starts at `at` (< text.size()). An ill-formed byte reads as U+FFFD of
/// length 1, so a reader that steps by `length` meets each bad byte on its own.
Decoded decode_utf8(std::string_view text, std::size_t at);

/// Bytes of the well-formed sequence that starts at `at` (1 for ASCII), or 0 when the bytes
/// there are ill-formed or `at` is at the end.
std::size_t utf8_sequence_length(std::string_view text, std::size_t at);

/// Where to cut `text` at `at` or before so that no character is split: `at` backed over the
/// continuation bytes there (to 0 at the most). `at` is at most text.size().
std::size_t utf8_cut_before(std::string_view text, std::size_t at);

/// Appends the UTF-8 form of `code` (a Unicode scalar value).
void append_utf8(std::string& out, char32_t code);

/// The UTF-8 form of `code` (a Unicode scalar value).
std::string encode_utf8(char32_t code);

/// UTF-16 `units` in UTF-8; a lone surrogate becomes U+FFFD.
std::string utf16_to_utf8(std::u16string_view units);

// ---- white space and trimming ----

/// True for a code point with the Unicode White_Space property.
bool is_white_space(char32_t c);

/// True for a letter or number of any script: the Unicode Alphabetic property (letters and
/// the vowel signs of Indic scripts among them) or a number category ("7", "٣", "²", "½").
bool is_alphanumeric(char32_t c);

/// Bytes of the White_Space character that starts at `at`, or 0 (also for a bad byte).
std::size_t white_space_length(std::string_view text, std::size_t at = 0);

/// `text` without Unicode white space at either end. A byte that is not UTF-8 is not white
/// space and stays, and so does everything between it and the far end.
std::string_view trim_white_space(std::string_view text);

/// `text` without Unicode white space at its start.
std::string_view trim_white_space_start(std::string_view text);

/// The words of `text`: the pieces between runs of Unicode white space, none empty.
std::vector<std::string> split_white_space(std::string_view text);

/// The C library's white space: blank, tab, line feed, carriage return, form feed, vertical
/// tab.
inline constexpr std::string_view kAsciiSpace = " \t\n\r\f\v";

/// `text` without the bytes of `set` at either end. For formats that name their own white
/// space (HTTP's blanks and tabs, a tool's output lines), where Unicode's would be wrong.
std::string_view trim_bytes(std::string_view text, std::string_view set = kAsciiSpace);

/// `text` without the bytes of `set` at its start.
std::string_view trim_bytes_start(std::string_view text, std::string_view set = kAsciiSpace);

/// `text` without the bytes of `set` at its end.
std::string_view trim_bytes_end(std::string_view text, std::string_view set = kAsciiSpace);

// ---- numbers ----

/// The value of `text` when it is one or more ASCII digits and nothing else (no sign, no
/// blank), read by std::from_chars; none for any other text, or a value beyond 64 bits.
std::optional<std::uint64_t> digits_value(std::string_view text);

// ---- case ----

/// `text` with A to Z lower-cased and every other byte as it is.
std::string ascii_lower(std::string_view text);

/// True when `a` and `b` are equal with A to Z taken for a to z.
bool ascii_iequals(std::string_view a, std::string_view b);

/// The full Unicode lower-case mapping (one character may become several; a final capital
/// sigma becomes ς). Text that is not UTF-8 has its bad bytes replaced by U+FFFD.
std::string lower_case(std::string_view text);

/// Lower case by letter category: only capital and title-case letters change (full
/// mapping), so Roman numerals and circled letters keep their case; a capital sigma is σ
/// before a letter and ς anywhere else; the text ends at its first NUL. This is the rule the
/// photo records' make and model comparison has always used. Takes valid UTF-8.
std::string lower_case_letters(std::string_view text);

/// The upper-case counterpart of lower_case_letters: only small and title-case letters (and
/// the combining iota below) change, with the full mapping (ß → SS); the text ends at its
/// first NUL. Takes valid UTF-8.
std::string upper_case_letters(std::string_view text);

// ---- quoting for log lines ----

/// Which characters `quoted` writes as \u{hex}, beside the named escapes.
enum class Escapes {
  /// Bytes below 0x20 and DEL; every other byte goes out as it is, undecoded.
  kControlBytes,
  /// Controls, invisible spaces and format characters, combining marks, private use and
  /// noncharacters, by a fixed list of ranges (the JSON reader's messages); a byte that is
  /// not UTF-8 shows as U+FFFD.
  kInvisible,
  /// By general category: controls, format, unassigned, private use, surrogates, line and
  /// paragraph separators, non-spacing and enclosing marks, and spaces other than the blank
  /// (the photo records' debug form). A byte that is not UTF-8 shows as U+FFFD.
  kUnprintable,
};

/// `text` between double quotes as log lines and messages show it: `"` and `\` after a
/// backslash; tab, carriage return, line feed and NUL as \t \r \n \0; the characters that
/// `escapes` names as \u{lower-case hex}; every other character as it is.
std::string quoted(std::string_view text, Escapes escapes);

// ---- files ----

/// Reads a whole regular file of at most `limit` bytes (fs::read_file) that must be UTF-8.
/// Errors: those of fs::read_file, kNotUtf8Text (at FileStep::kRead).
fs::FileResult<std::string> read_text_file(const std::filesystem::path& path,
                                           std::uint64_t limit = fs::kMaxReadBytes);

}  // namespace gl::text
