// The stock keywords a film's stock type may have left in a photo: the built-in film types and
// the user's own read from the page's custom configuration, whatever shape it is in.
#include "models/film_types.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace gl::models {
namespace {

using Keywords = std::vector<std::string>;

Keywords built_in() { return Keywords(built_in_film_types().begin(), built_in_film_types().end()); }

Keywords built_in_and(const Keywords& own) {
  Keywords out = built_in();
  out.insert(out.end(), own.begin(), own.end());
  return out;
}

struct Case {
  const char* label;
  const char* config;
  Keywords own;  // after the built-in ones
};

TEST(StockKeywordsTest, BuiltInTypesThenTheUsersOwnEachOnce) {
  ASSERT_EQ(built_in().size(), 8u);
  EXPECT_EQ(built_in().front(), "Black & White (Standard)");
  const Case cases[] = {
      {"no configuration stored", "", {}},
      {"not JSON", "{\"customFilmTypes\":[", {}},
      {"not an object", R"([{"value":"Kodachrome","label":"Kodachrome K-14"}])", {}},
      {"no list", R"({"customFilmFormats":[]})", {}},
      {"a list of another shape", R"({"customFilmTypes":{"value":"x"}})", {}},
      {"the page's own document",
       R"({"customFilmTypes":[{"value":"kodachrome","label":"Kodachrome K-14"},)"
       R"({"value":"Lomo Purple","label":"Lomo Purple"}],"customFilmFormats":[],)"
       R"("lastModified":"2026-03-01T09:04:05.120Z"})",
       {"kodachrome", "Kodachrome K-14", "Lomo Purple"}},
      {"entries that are not objects of texts are passed over",
       R"({"customFilmTypes":["bare",{"value":7,"label":"Seven"},{"value":"","label":""},)"
       R"({"label":"Only a label"},null]})",
       {"Seven", "Only a label"}},
      // As an argument it would end at the NUL, and take the user's keyword "beach" away.
      {"a text with a NUL is no keyword",
       R"({"customFilmTypes":[{"value":"beach\u0000x","label":"Beach Film"}]})",
       {"Beach Film"}},
      {"a type named like a built-in one is not listed twice",
       R"({"customFilmTypes":[{"value":"Infrared B&W","label":"Infrared B&W"},)"
       R"({"value":"ir","label":"Infrared B&W"}]})",
       {"ir"}},
      {"non-ASCII labels kept as written",
       "{\"customFilmTypes\":[{\"value\":\"n\xC3\xA9gatif\",\"label\":\"N\xC3\xA9gatif "
       "couleur\"}]}",
       {"n\xC3\xA9gatif", "N\xC3\xA9gatif couleur"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(stock_keywords(c.config), built_in_and(c.own));
  }
}

}  // namespace
}  // namespace gl::models
