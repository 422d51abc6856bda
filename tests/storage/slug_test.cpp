// Slugs of preset names: kept characters, the letter table, the rest, trimming, and the cut
// that fits a long one into a file name.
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

std::string repeat(std::string_view piece, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) out += piece;
  return out;
}

// Every file of a name's series fits a file name: "{stem}_4294967295.txt" is at most 255
// bytes, so a name the single save stores is one a batch with many namesakes stores too.
TEST(PresetFileStem, LongSlugsAreCutSoThatTheNumberedFileNameFits) {
  struct Case {
    const char* label;
    PresetKind kind;
    std::string name;
    std::string stem;
  };
  const Case cases[] = {
      {"short", PresetKind::kFilm, "Kodak Portra 400", "film_Kodak_Portra_400"},
      {"longest camera slug kept whole", PresetKind::kCamera, std::string(233, 'a'),
       "camera_" + std::string(233, 'a')},
      {"one letter more is cut", PresetKind::kCamera, std::string(234, 'a'),
       "camera_" + std::string(233, 'a')},
      // The film and lens prefixes are two bytes shorter than the camera's.
      {"film", PresetKind::kFilm, std::string(250, 'f'), "film_" + std::string(235, 'f')},
      {"lens", PresetKind::kLens, std::string(250, 'l'), "lens_" + std::string(235, 'l')},
      {"no underscore left at the cut", PresetKind::kCamera, std::string(232, 'a') + " b",
       "camera_" + std::string(232, 'a')},
      {"folded letters counted by the bytes they become", PresetKind::kCamera,
       repeat("\u00C6", 250), "camera_" + repeat("ae", 116) + "a"},
      {"letters with no ASCII form", PresetKind::kLens, repeat("\u6F22", 250), "lens_unnamed"},
      {"a name that is long only in bytes", PresetKind::kFilm, repeat("\u00C4", 200),
       "film_" + std::string(200, 'a')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string stem = preset_file_stem(c.kind, c.name);
    EXPECT_EQ(stem, c.stem);
    EXPECT_LE((stem + "_4294967295.txt").size(), kMaxFileNameBytes);
  }
}

}  // namespace
}  // namespace gl::storage
