// IPTC text: the byte limits cut at character boundaries, the Latin forms earlier versions
// left, which of them a write may take out, and the argument block itself.
#include "models/iptc_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace gl::models::iptc {
namespace {

using Texts = std::vector<std::string>;

struct CutCase {
  const char* text;
  std::size_t limit;
  const char* cut;
};

TEST(IptcTextTest, CutsAtACharacterBoundaryWithinTheLimit) {
  const CutCase cases[] = {
      {"Kodak Portra 400", 32, "Kodak Portra 400"},
      {"", 4, ""},
      {"abcdef", 4, "abcd"},
      {"Фома", 8, "Фома"},  // exactly the limit
      {"Фома", 7, "Фом"},   // a two-byte letter not split
      {"富士", 5, "富"},    // nor a three-byte one
      {"富士", 2, ""},      // nothing fits
      {"a😀b", 4, "a"},      // nor a four-byte one
      {"Czarno-biała", 11, "Czarno-bia"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(cut(c.text, c.limit), c.cut);
  }
}

struct LatinCase {
  const char* text;
  const char* latin;
};

// What ExifTool's Latin default (cp1252) kept of a text, as it reads back.
TEST(IptcTextTest, LatinFormOfEarlierWrites) {
  const LatinCase cases[] = {
      {"café", "café"},
      {"Czarno-biała klasyczna", "Czarno-bia?a klasyczna"},
      {"Фома 富士", "???? ??"},
      {"€ – “Ÿ” ÿ", "€ – “Ÿ” ÿ"},         // cp1252's own above 0x7F
      {"\xC2\x80\xC2\x81", "?\xC2\x81"},  // U+0080 is the byte of €; U+0081 has no other
      {"a😀", "a?"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(latin_form(c.text, kKeywordBytes), c.latin);
  }
  // Cut to the limit in characters, one byte each in Latin.
  const std::string accented = std::string(63, 'e') + "éé";
  EXPECT_EQ(latin_form(accented, kKeywordBytes), std::string(63, 'e') + "é");
}

struct FormsCase {
  const char* label;
  std::string keyword;
  Texts forms;
};

TEST(IptcTextTest, KeywordFormsTakeOutTheEarlierFormOnlyWhenItIsStillTheKeywordsText) {
  const std::string long_ascii(70, 'x');
  const std::string long_accented = std::string(63, 'e') + "éé";
  const FormsCase cases[] = {
      {"plain ASCII: one form", "Colour Negative (C-41)", {"Colour Negative (C-41)"}},
      {"Latin letters: stored alike before", "Négatif couleur", {"Négatif couleur"}},
      {"Polish: the question-mark form too",
       "Czarno-biała klasyczna",
       {"Czarno-biała klasyczna", "Czarno-bia?a klasyczna"}},
      {"CJK alone: only question marks were left, which a user may have typed", "富士", {"富士"}},
      {"Cyrillic with a number: the number is the keyword's", "Фома 100", {"Фома 100", "???? 100"}},
      {"long ASCII: cut alike", long_ascii, {std::string(64, 'x')}},
      {"long with accents: 64 bytes now, 64 characters before",
       long_accented,
       {std::string(63, 'e'), std::string(63, 'e') + "é"}},
      {"empty", "", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(keyword_forms(c.keyword), c.forms);
  }
}

// The blocks as ExifTool gets them: the texts as user parameters, never inside the fixed
// expressions (the conditions that pick how the photo's IPTC is read and the mark that splits
// the keywords, the keyword filters), which the real ExifTool runs of the metadata and
// companion-data tests put to work; the keyword written recorded beside them, or that none was.
TEST(IptcTextTest, ArgumentBlocks) {
  const Texts copy = copy_own_iptc_as_utf8();
  ASSERT_EQ(copy.size(), 6u);
  EXPECT_EQ(copy[0], "-if");
  const std::string condition = copy[1];
  EXPECT_EQ(Texts(copy.begin() + 2, copy.end()),
            (Texts{"-tagsFromFile", "@", "-IPTC:all", "-IPTC:CodedCharacterSet=UTF8"}));

  const Texts with_keywords =
      copy_own_iptc_as_utf8_with_keywords(Texts{"B&W", "$Make ${Make;die}"}, "Фома=1");
  ASSERT_EQ(with_keywords.size(), 21u);
  const std::string split_mark = with_keywords[9];
  const std::string filter = with_keywords[18];
  EXPECT_TRUE(filter.starts_with("-IPTC:Keywords<${FileName;")) << filter;
  EXPECT_EQ(with_keywords, (Texts{"-userParam",
                                  "glstock1=B&W",
                                  "-userParam",
                                  "glstock2=$Make ${Make;die}",
                                  "-userParam",
                                  "glkeyword=Фома=1",
                                  "-if",
                                  condition,
                                  "-if",
                                  split_mark,
                                  "-tagsFromFile",
                                  "@",
                                  "-IPTC:all",
                                  "--IPTC:Keywords",
                                  "-IPTC:CodedCharacterSet=UTF8",
                                  "-IPTC:Keywords=",
                                  "-addTagsFromFile",
                                  "@",
                                  filter,
                                  "-IPTC:Keywords<$glkeyword",
                                  "-XMP-grainledger:StockKeyword=Фома=1"}));
  EXPECT_EQ(copy_own_iptc_as_utf8_with_keywords({}, std::nullopt),
            (Texts{"-if", condition, "-if", split_mark, "-tagsFromFile", "@", "-IPTC:all",
                   "--IPTC:Keywords", "-IPTC:CodedCharacterSet=UTF8", "-IPTC:Keywords=",
                   "-addTagsFromFile", "@", filter, "-XMP-grainledger:StockKeyword^="}));

  const Texts erase = take_out_stock_keywords(Texts{"B&W", "$Make ${Make;die}"});
  ASSERT_EQ(erase.size(), 9u);
  const std::string take_out = erase[8];
  EXPECT_TRUE(take_out.starts_with("-IPTC:Keywords-<${FileName;")) << take_out;
  EXPECT_EQ(erase, (Texts{"-api", "ListSplit=\\xff", "-userParam", "glstock1=B&W", "-userParam",
                          "glstock2=$Make ${Make;die}", "-tagsFromFile", "@", take_out}));
  EXPECT_EQ(take_out_stock_keywords({}),
            (Texts{"-api", "ListSplit=\\xff", "-tagsFromFile", "@", take_out}));

  for (const std::string& expression : {condition, split_mark, filter, take_out}) {
    for (const char* text : {"B&W", "Make;die", "Фома"}) {
      EXPECT_EQ(expression.find(text), std::string::npos) << text << " in " << expression;
    }
  }
}

}  // namespace
}  // namespace gl::models::iptc
