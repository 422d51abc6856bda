// Slugs of preset names: kept characters, the letter table, the rest, trimming.
#include "storage/slug.h"

#include <gtest/gtest.h>

namespace gl::storage {
namespace {

TEST(PresetSlug, Examples) {
  struct Case {
    const char* name;
    const char* slug;
  };
  const Case cases[] = {
      {"Kodak Portra 400", "Kodak_Portra_400"},
      {"  Ilford HP5+ ", "Ilford_HP5"},
      {"Zeiss Planar 50/1.4", "Zeiss_Planar_50_1_4"},
      {"Ærø Straße", "aero_Strasse"},
      {"Äpfel", "apfel"},
      {"Ìnfra", "nfra"},
      {"", "unnamed"},
      {"***", "unnamed"},
      {"   ", "unnamed"},
      {"__a__b__", "a__b"},
      {"a-b_c", "a-b_c"},
      {"q\"*/:<>?\\|z", "q_________z"},
      {"a.b,c(d)+e'f&g", "a_b_c_d__e_f_g"},
      {"tab\there", "tab_here"},
      {"日本", "unnamed"},
      {"Foto_Film", "Foto_Film"},
      {"Œuvre æon", "oeuvre_aeon"},
  };
  for (const Case& c : cases) EXPECT_EQ(preset_slug(c.name), c.slug) << c.name;
}

TEST(PresetSlug, LetterTable) {
  struct Case {
    const char* letters;  // each letter between "x" and "x"
    const char* ascii;
  };
  const Case cases[] = {
      {"ÀÁÂÃÄÅàáâãäå", "a"},
      {"Ææ", "ae"},
      {"ÇçĆćČč", "c"},
      {"ĎďĐđ", "d"},
      {"ÈÉÊËèéêë", "e"},
      {"Íí", "i"},
      {"ĽľŁł", "l"},
      {"ÑñŇň", "n"},
      {"ÓóÖöØø", "o"},
      {"Œœ", "oe"},
      {"Řř", "r"},
      {"Šš", "s"},
      {"ß", "ss"},
      {"Ťť", "t"},
      {"ÚúÜü", "u"},
      {"Ýý", "y"},
      {"Žž", "z"},
      // Letters the table leaves out become underscores.
      {"ÌÎÏÒÔÕÙÛìîïòôõùûÐÞÿĚŮŚŹŻĄĘŃ", "_"},
  };
  for (const Case& c : cases) {
    std::string_view letters = c.letters;
    for (std::size_t at = 0; at < letters.size();) {
      std::size_t length = 1;
      while (at + length < letters.size() && (letters[at + length] & 0xC0) == 0x80) ++length;
      const std::string letter(letters.substr(at, length));
      EXPECT_EQ(preset_slug("x" + letter + "x"), "x" + std::string(c.ascii) + "x") << letter;
      at += length;
    }
  }
}

}  // namespace
}  // namespace gl::storage
