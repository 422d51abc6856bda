// The shared text helpers: UTF-8, white space and trimming, case mapping, the quoted form of
// log texts and reading text files.
#include "core/text/text.h"

#include <gtest/gtest.h>
#include <unicode/uchar.h>

#include <fstream>

#include "support/temp_home.h"

namespace gl::text {
namespace {

using namespace std::string_literals;

// The lists sample the property. The last loop then compares each code point below 0x100 with
// ICU's own answer, so a shortcut that forgot U+0085 or U+00A0 would show.
TEST(TextTest, WhiteSpaceIsTheUnicodeProperty) {
  for (char32_t c : {U'\t', U'\n', U'\v', U'\f', U'\r', U' ', U'\u0085', U'\u00A0', U'\u1680',
                     U'\u2000', U'\u200A', U'\u2028', U'\u2029', U'\u202F', U'\u205F', U'\u3000'}) {
    EXPECT_TRUE(is_white_space(c)) << static_cast<unsigned>(c);
  }
  // Zero-width and joiner characters look empty but are not white space.
  for (char32_t c : {U'a', U'\u200B', U'\u200D', U'\u2060', U'\uFEFF', U'\u180E', U'\0'}) {
    EXPECT_FALSE(is_white_space(c)) << static_cast<unsigned>(c);
  }
  // The ASCII shortcut and the property table agree on every code point it covers and past it.
  for (char32_t c = 0; c < 0x100; ++c) {
    EXPECT_EQ(is_white_space(c), static_cast<bool>(u_isUWhiteSpace(static_cast<UChar32>(c))))
        << static_cast<unsigned>(c);
  }
}

// In ASCII the two cases of a letter differ only in the bit 0x20, but so do '@' (0x40) and '`'
// (0x60), and the second bytes of É (0x89) and é (0xA9). Code that masked this bit without first
// checking for A to Z would pass the plain rows and fail on these.
TEST(TextTest, AsciiLowerLeavesEveryOtherByte) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"HTTPS://Example.COM", "https://example.com"},
      {"\xC3\x89T\xC3\x89", "\xC3\x89t\xC3\x89"},  // É stays: only A to Z change
      {"@[`{", "@[`{"},                            // the neighbours of A-Z and a-z
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ascii_lower(c.in), c.out) << c.in;
    EXPECT_TRUE(ascii_iequals(c.in, c.out)) << c.in;
  }
  EXPECT_TRUE(ascii_iequals("InFiNiTy", "infinity"));
  EXPECT_FALSE(ascii_iequals("inf", "infinity"));
  EXPECT_FALSE(ascii_iequals("\xC3\x89", "\xC3\xA9"));  // É and é differ outside ASCII
  EXPECT_FALSE(ascii_iequals("@", "`"));
}

struct DecodeCase {
  const char* label;
  std::string bytes;
  char32_t code;
  std::size_t length;  // 1 and U+FFFD for an ill-formed byte
  // The code alone can't show an error, because the bytes EF BF BD are a proper U+FFFD: in that
  // row valid is true and the length is 3.
  bool valid;
};

TEST(TextTest, DecodeReadsOneCharacterOrOneBadByte) {
  const DecodeCase cases[] = {
      {"ascii", "A", U'A', 1, true},
      {"nul", "\0x"s, 0, 1, true},
      {"two bytes", "\xC3\xA9", U'é', 2, true},
      {"three bytes", "\xE2\x82\xAC", U'€', 3, true},
      {"four bytes", "\xF0\x9F\x8E\x9E", U'\U0001F39E', 4, true},
      {"highest", "\xF4\x8F\xBF\xBF", U'\U0010FFFF', 4, true},
      {"replacement character itself", "\xEF\xBF\xBD", 0xFFFD, 3, true},
      {"overlong", "\xC0\x80", 0xFFFD, 1, false},
      {"overlong three", "\xE0\x80\x80", 0xFFFD, 1, false},
      {"surrogate", "\xED\xA0\x80", 0xFFFD, 1, false},
      {"past U+10FFFF", "\xF4\x90\x80\x80", 0xFFFD, 1, false},
      {"cut short", "\xE2\x82", 0xFFFD, 1, false},
      {"continuation alone", "\x80", 0xFFFD, 1, false},
      {"lead without continuation", "\xC3("s, 0xFFFD, 1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const Decoded d = decode_utf8(c.bytes, 0);
    EXPECT_EQ(static_cast<unsigned>(d.code), static_cast<unsigned>(c.code));
    EXPECT_EQ(d.length, c.length);
    EXPECT_EQ(d.valid, c.valid);
    // A bad byte has length 0 here but decoded length 1. A loop that steps by decode_utf8's length
    // moves past it; one that steps by this function must handle 0 itself or stay in place.
    EXPECT_EQ(utf8_sequence_length(c.bytes, 0), c.valid ? c.length : 0);
    // The text is cut to what was decoded, so a trailing byte such as the x after the NUL plays no
    // part.
    EXPECT_EQ(is_valid_utf8(c.bytes.substr(0, c.length)), c.valid);
  }
  // Inside a text, and at its end.
  EXPECT_EQ(decode_utf8("a\xC3\xA9", 1).code, U'é');
  EXPECT_EQ(utf8_sequence_length("ab", 2), 0u);
}

// A cut inside a character moves back to its first byte, and a cut on a boundary stays. With é at
// bytes 1 and 2 and the last character at 3 to 6, 2 becomes 1, 4 to 6 become 3, and 7, the end of
// the text, stays 7.
TEST(TextTest, CutBeforeNeverSplitsACharacter) {
  const std::string text = "a\xC3\xA9\xF0\x9F\x8E\x9E";  // a, é, a four-byte character
  const std::pair<std::size_t, std::size_t> cases[] = {
      {0, 0}, {1, 1}, {2, 1}, {3, 3}, {4, 3}, {5, 3}, {6, 3}, {7, 7},
  };
  for (const auto& [at, cut] : cases) EXPECT_EQ(utf8_cut_before(text, at), cut) << at;
  EXPECT_EQ(utf8_cut_before("\x80\x80", 1), 0u);  // only continuation bytes: nothing is kept
}

TEST(TextTest, EncodeIsTheInverseOfDecode) {
  // The rows are the first and last code points of each encoded length: 0x7F is the last in one
  // byte, 0x80 the first in two. The s suffix on the NUL row keeps its byte, which a plain literal
  // would lose as a terminator.
  const std::pair<char32_t, std::string> cases[] = {
      {0, "\0"s},
      {0x7F, "\x7F"},
      {0x80, "\xC2\x80"},
      {0x7FF, "\xDF\xBF"},
      {0x800, "\xE0\xA0\x80"},
      {0xFFFF, "\xEF\xBF\xBF"},
      {0x10000, "\xF0\x90\x80\x80"},
      {0x10FFFF, "\xF4\x8F\xBF\xBF"},
  };
  for (const auto& [code, bytes] : cases) {
    SCOPED_TRACE(static_cast<unsigned>(code));
    EXPECT_EQ(encode_utf8(code), bytes);
    std::string appended = "x";
    append_utf8(appended, code);
    EXPECT_EQ(appended, "x" + bytes);
    const Decoded d = decode_utf8(bytes, 0);
    EXPECT_TRUE(d.valid);
    EXPECT_EQ(d.code, code);
    EXPECT_EQ(d.length, bytes.size());
  }
}

TEST(TextTest, Utf16ToUtf8ReplacesLoneSurrogates) {
  EXPECT_EQ(utf16_to_utf8(u"caf\u00e9 \U0001F39E"), "caf\xC3\xA9 \xF0\x9F\x8E\x9E");
  const char16_t lone[] = {u'a', 0xD800, u'b', 0xDC00};
  EXPECT_EQ(utf16_to_utf8(std::u16string_view(lone, 4)),
            "a\xEF\xBF\xBD"
            "b\xEF\xBF\xBD");
  EXPECT_EQ(utf16_to_utf8(u""), "");
}

// A run is the longest start of a well-formed sequence. E2 82 could still have become a character,
// so it gives one replacement; ED can't be followed by A0, so ED A0 80 falls into three.
// decode_utf8 differs: it takes E2 82 one byte at a time.
TEST(TextTest, LossyConversionReplacesEachMaximalBadRun) {
  struct Case {
    const char* label;
    std::string in;
    std::string out;
  };
  const std::string r = "\xEF\xBF\xBD";
  const Case cases[] = {
      {"valid stays", "caf\xC3\xA9 \xF0\x9F\x8E\x9E", "caf\xC3\xA9 \xF0\x9F\x8E\x9E"},
      {"empty", "", ""},
      {"a cut sequence is one replacement", "a\xE2\x82z", "a" + r + "z"},
      {"each stray continuation is one", "\x80\x80", r + r},
      {"overlong lead and its continuation", "\xC0\xAF", r + r},
      {"surrogate: three", "\xED\xA0\x80", r + r + r},
      {"cut at the end", "ok\xF0\x9F\x8E", "ok" + r},
      {"nul stays", "a\0b"s, "a\0b"s},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(to_utf8_lossy(c.in), c.out);
    EXPECT_EQ(is_valid_utf8(c.in), c.in == c.out);
  }
}

struct TrimCase {
  const char* label;
  std::string in;
  std::string both;
  std::string start;
};

// Trimming from the end has to find where the last character begins. In E2 C2 A0 the last two
// bytes are a no-break space and go, though a stray lead stands before them; the E2 stays, because
// an ill-formed byte is not white space.
TEST(TextTest, TrimWhiteSpaceTakesUnicodeWhiteSpaceFromTheEnds) {
  const TrimCase cases[] = {
      {"ascii", " \t a b \r\n", "a b", "a b \r\n"},
      {"no-break and ideographic spaces", "\xC2\xA0x\xE3\x80\x80", "x", "x\xE3\x80\x80"},
      {"next line and line separator", "\xC2\x85x\xE2\x80\xA8", "x", "x\xE2\x80\xA8"},
      {"zero-width space is kept", "\xE2\x80\x8Bx\xE2\x80\x8B", "\xE2\x80\x8Bx\xE2\x80\x8B",
       "\xE2\x80\x8Bx\xE2\x80\x8B"},
      {"all white", " \xC2\xA0 ", "", ""},
      {"empty", "", "", ""},
      {"a bad byte stops the trim", "\x80 x \xFF", "\x80 x \xFF", "\x80 x \xFF"},
      {"space after a bad byte goes", " \xFF ", "\xFF", "\xFF "},
      {"a cut lead before a no-break space", "\xE2\xC2\xA0", "\xE2", "\xE2\xC2\xA0"},
      {"NUL is not white space", " \0 "s, "\0"s, "\0 "s},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(trim_white_space(c.in), c.both);
    EXPECT_EQ(trim_white_space_start(c.in), c.start);
  }
}

// The result is a length in bytes, with 0 for no white space at the offset, so it serves both as a
// test and as the step to take.
TEST(TextTest, WhiteSpaceLengthAndWords) {
  EXPECT_EQ(white_space_length(" x"), 1u);
  EXPECT_EQ(white_space_length("x\xE2\x80\x8A", 1), 3u);  // U+200A hair space
  EXPECT_EQ(white_space_length("\xE2\x80\x8B"), 0u);      // U+200B is not
  EXPECT_EQ(white_space_length("\xC2"), 0u);              // cut short
  EXPECT_EQ(white_space_length("", 0), 0u);

  struct Case {
    std::string in;
    std::vector<std::string> words;
  };
  // A run of white space separates once, whatever mixture it holds: the no-break space and tab
  // after b leave no empty word between them. White space at the ends adds no word either, and the
  // bad byte FF stays inside its word.
  const Case cases[] = {
      {"  medium  format ", {"medium", "format"}},
      {"a\xE3\x80\x80"
       "b\xC2\xA0\tc",
       {"a", "b", "c"}},
      {"x\xFFy z", {"x\xFFy", "z"}},
      {" \n ", {}},
      {"", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(split_white_space(c.in), c.words) << c.in;
}

// Here the unit is the byte, not the character: C2 A0 stays, although trim_white_space would
// remove it, since neither byte is in the set.
TEST(TextTest, TrimBytesTakesOnlyTheNamedBytes) {
  struct Case {
    const char* in;
    const char* set;  // nullptr: the C library's white space
    const char* both;
    const char* end;
  };
  const Case cases[] = {
      {" \t\f\vx y\r\n", nullptr, "x y", " \t\f\vx y"},
      {"\xC2\xA0x\xC2\xA0", nullptr, "\xC2\xA0x\xC2\xA0", "\xC2\xA0x\xC2\xA0"},
      {" \tkey \t", " \t", "key", " \tkey"},
      {"\nid\r\n ", "\n\r ", "id", "\nid"},
      {"   ", nullptr, "", ""},
      {"", nullptr, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    const std::string_view set = c.set ? c.set : kAsciiSpace;
    EXPECT_EQ(trim_bytes(c.in, set), c.both);
    EXPECT_EQ(trim_bytes_end(c.in, set), c.end);
    EXPECT_EQ(trim_bytes_start(trim_bytes_end(c.in, set), set), c.both);
  }
  EXPECT_EQ(trim_bytes(" x\v"), "x");
}

// lower_case follows the full Unicode mapping with its context rules; the other two follow rules
// of their own. The size in bytes can change: İ grows from two bytes to three, and the Kelvin sign
// shrinks from three to one.
struct CaseMapping {
  const char* label;
  std::string in;
  std::string full;           // lower_case
  std::string letters;        // lower_case_letters
  std::string upper_letters;  // upper_case_letters
};

// Sigma shows that the two lower-case functions are not interchangeable. In ΑΣ'Α Unicode looks
// past the apostrophe, finds a letter and writes σ; lower_case_letters sees a non-letter straight
// after and writes the final form ς. Text folded by one must not be compared with text folded by
// the other.
TEST(TextTest, CaseMappings) {
  const CaseMapping cases[] = {
      {"ascii", "Nikon F3", "nikon f3", "nikon f3", "NIKON F3"},
      {"accented",
       "\xC3\x89"
       "clair",
       "\xC3\xA9"
       "clair",
       "\xC3\xA9"
       "clair",
       "\xC3\x89"
       "CLAIR"},
      // Dotted capital I: the full mapping adds a combining dot.
      {"dotted capital I", "\xC4\xB0", "i\xCC\x87", "i\xCC\x87", "\xC4\xB0"},
      {"sharp s", "\xC3\x9F", "\xC3\x9F", "\xC3\x9F", "SS"},
      {"capital sharp s", "\xE1\xBA\x9E", "\xC3\x9F", "\xC3\x9F", "\xE1\xBA\x9E"},
      {"Kelvin sign", "\xE2\x84\xAA", "k", "k", "\xE2\x84\xAA"},
      {"title-case dz", "\xC7\x85", "\xC7\x86", "\xC7\x86", "\xC7\x84"},
      // Sigma: Unicode's rule looks at the letter before, the letters rule at the one after.
      {"sigma alone", "\xCE\xA3", "\xCF\x83", "\xCF\x82", "\xCE\xA3"},
      {"sigma at a word's end", "\xCE\x91\xCE\xA3", "\xCE\xB1\xCF\x82", "\xCE\xB1\xCF\x82",
       "\xCE\x91\xCE\xA3"},
      {"sigma before a letter", "\xCE\xA3\xCE\x91", "\xCF\x83\xCE\xB1", "\xCF\x83\xCE\xB1",
       "\xCE\xA3\xCE\x91"},
      {"sigma before a digit",
       "\xCE\xA3"
       "1",
       "\xCF\x83"
       "1",
       "\xCF\x82"
       "1",
       "\xCE\xA3"
       "1"},
      {"sigma before an apostrophe", "\xCE\x91\xCE\xA3'\xCE\x91", "\xCE\xB1\xCF\x83'\xCE\xB1",
       "\xCE\xB1\xCF\x82'\xCE\xB1", "\xCE\x91\xCE\xA3'\xCE\x91"},
      // Roman numerals and circled letters are not letters: only the Unicode mapping moves them.
      {"roman numeral twelve", "\xE2\x85\xAB", "\xE2\x85\xBB", "\xE2\x85\xAB", "\xE2\x85\xAB"},
      {"small roman numeral one", "\xE2\x85\xB0", "\xE2\x85\xB0", "\xE2\x85\xB0", "\xE2\x85\xB0"},
      {"circled A", "\xE2\x92\xB6", "\xE2\x93\x90", "\xE2\x92\xB6", "\xE2\x92\xB6"},
      {"combining iota below", "\xCD\x85", "\xCD\x85", "\xCD\x85", "\xCE\x99"},
      // NUL: the letters rules end the text there.
      {"nul", "Ab\0CD"s, "ab\0cd"s, "ab", "AB"},
      {"empty", "", "", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(lower_case(c.in), c.full);
    EXPECT_EQ(lower_case_letters(c.in), c.letters);
    EXPECT_EQ(upper_case_letters(c.in), c.upper_letters);
  }
}

// The bad byte turns into the three bytes of U+FFFD, so the result is valid UTF-8 but longer: 3
// bytes in, 5 out. The literals are split because a hex escape takes in the hex digits after it,
// and B is one.
TEST(TextTest, BadBytesInCaseMappings) {
  // The full mapping replaces them.
  EXPECT_EQ(lower_case("A\xFF"
                       "B"),
            "a\xEF\xBF\xBD"
            "b");
}

struct QuoteCase {
  const char* label;
  std::string in;
  std::string control_bytes;
  std::string invisible;
  std::string unprintable;
};

TEST(TextTest, QuotedFormsOfLogTexts) {
  const std::string r = "\xEF\xBF\xBD";
  const QuoteCase cases[] = {
      {"plain", "Tri-X 400", "\"Tri-X 400\"", "\"Tri-X 400\"", "\"Tri-X 400\""},
      {"named escapes", "q\"b\\t\tr\rn\nz\0"s, R"("q\"b\\t\tr\rn\nz\0")", R"("q\"b\\t\tr\rn\nz\0")",
       R"("q\"b\\t\tr\rn\nz\0")"},
      {"single quote stays", "'x'", "\"'x'\"", "\"'x'\"", "\"'x'\""},
      {"bell and escape", "\x07\x1B", R"("\u{7}\u{1b}")", R"("\u{7}\u{1b}")", R"("\u{7}\u{1b}")"},
      {"delete", "\x7F", R"("\u{7f}")", R"("\u{7f}")", R"("\u{7f}")"},
      {"letters stay", "\xC3\xA9t\xC3\xA9", "\"\xC3\xA9t\xC3\xA9\"", "\"\xC3\xA9t\xC3\xA9\"",
       "\"\xC3\xA9t\xC3\xA9\""},
      {"combining acute", "e\xCC\x81", "\"e\xCC\x81\"", R"("e\u{301}")", R"("e\u{301}")"},
      {"next line (C1 control)", "\xC2\x85", "\"\xC2\x85\"", R"("\u{85}")", R"("\u{85}")"},
      {"no-break space", "\xC2\xA0", "\"\xC2\xA0\"", R"("\u{a0}")", R"("\u{a0}")"},
      {"zero-width space", "\xE2\x80\x8B", "\"\xE2\x80\x8B\"", R"("\u{200b}")", R"("\u{200b}")"},
      {"line separator", "\xE2\x80\xA8", "\"\xE2\x80\xA8\"", R"("\u{2028}")", R"("\u{2028}")"},
      // Where the fixed list and the categories part.
      {"unassigned U+0378", "\xCD\xB8", "\"\xCD\xB8\"", "\"\xCD\xB8\"", R"("\u{378}")"},
      {"Thai vowel sign (a mark)", "\xE0\xB8\xB1", "\"\xE0\xB8\xB1\"", "\"\xE0\xB8\xB1\"",
       R"("\u{e31}")"},
      {"private use", "\xEE\x80\x80", "\"\xEE\x80\x80\"", R"("\u{e000}")", R"("\u{e000}")"},
      {"noncharacter U+FFFE", "\xEF\xBF\xBE", "\"\xEF\xBF\xBE\"", R"("\u{fffe}")", R"("\u{fffe}")"},
      {"byte-order mark", "\xEF\xBB\xBF", "\"\xEF\xBB\xBF\"", R"("\u{feff}")", R"("\u{feff}")"},
      {"bad bytes", "a\xFF\xE2\x82", "\"a\xFF\xE2\x82\"", "\"a" + r + r + r + "\"",
       "\"a" + r + r + r + "\""},
      {"empty", "", "\"\"", "\"\"", "\"\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // This form passes bad bytes on, so its result need not be valid UTF-8. The other two put one
    // U+FFFD for each bad byte: FF E2 82 gives three, where to_utf8_lossy's rule would give two.
    EXPECT_EQ(quoted(c.in, Escapes::kControlBytes), c.control_bytes);
    EXPECT_EQ(quoted(c.in, Escapes::kInvisible), c.invisible);
    EXPECT_EQ(quoted(c.in, Escapes::kUnprintable), c.unprintable);
  }
}

TEST(TextTest, ReadTextFileRequiresUtf8) {
  testing::TempHome home;
  // The stream is a temporary that ends with its statement, so the bytes are flushed and the file
  // is closed before the path goes back to be read.
  const auto write = [&](const char* name, const std::string& bytes) {
    std::ofstream(home.root() / name, std::ios::binary) << bytes;
    return home.root() / name;
  };
  const auto good = read_text_file(write("good.txt", "caf\xC3\xA9\n"));
  ASSERT_TRUE(good.ok()) << good.error();
  EXPECT_EQ(*good, "caf\xC3\xA9\n");

  // E9 is é in Latin-1, but in UTF-8 it opens a three-byte sequence that the line feed breaks off.
  // The file itself opens, hence the step kRead; a missing file fails at kOpen.
  const auto bad = read_text_file(write("bad.txt", "caf\xE9\n"));
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error(), "stream did not contain valid UTF-8");
  EXPECT_EQ(bad.error(), kNotUtf8Text);
  EXPECT_EQ(bad.failure().step, fs::FileStep::kRead);

  const auto missing = read_text_file(home.root() / "missing.txt");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(), "No such file or directory (os error 2)");
  EXPECT_EQ(missing.failure().step, fs::FileStep::kOpen);

  // A file of 10 bytes against a limit of 4 is refused as a whole, not cut to the limit.
  const auto large = read_text_file(write("large.txt", "0123456789"), 4);
  ASSERT_FALSE(large.ok());
  EXPECT_EQ(large.error(), fs::too_large_text(home.root() / "large.txt"));
}

}  // namespace
}  // namespace gl::text
