// Fuzz target for the user's film types in the custom configuration text → stock_keywords.
// Invariants: the built-in types come first, in their order; every keyword is there once, not
// empty and without a NUL; and every "value" and "label" text of an object in the document's
// "customFilmTypes" list is among them (none of the document's own when it is no such document).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/json.h"
#include "fuzz/fuzz_support.h"
#include "models/film_types.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = gl::fuzz::text_of(data, size);
  const std::vector<std::string> keywords = gl::models::stock_keywords(text);
  const auto built_in = gl::models::built_in_film_types();
  GL_FUZZ_CHECK(keywords.size() >= built_in.size(), "fewer keywords than built-in types");
  for (std::size_t i = 0; i < built_in.size(); ++i) {
    GL_FUZZ_CHECK(keywords[i] == built_in[i], keywords[i]);
  }
  std::set<std::string> seen;
  for (const auto& keyword : keywords) {
    GL_FUZZ_CHECK(!keyword.empty() && keyword.find('\0') == std::string::npos, keyword);
    GL_FUZZ_CHECK(seen.insert(keyword).second, "twice: " + keyword);
  }

  std::set<std::string> own;
  auto document = gl::json::parse(text);
  if (document && document->is_object() && document->contains("customFilmTypes") &&
      (*document)["customFilmTypes"].is_array()) {
    for (const auto& type : (*document)["customFilmTypes"]) {
      if (!type.is_object()) continue;
      for (const char* key : {"value", "label"}) {
        if (!type.contains(key) || !type[key].is_string()) continue;
        const std::string value = type[key].get<std::string>();
        if (!value.empty() && value.find('\0') == std::string::npos) own.insert(value);
      }
    }
  }
  for (const auto& value : own) GL_FUZZ_CHECK(seen.count(value) == 1, "missing: " + value);
  for (std::size_t i = built_in.size(); i < keywords.size(); ++i) {
    GL_FUZZ_CHECK(own.count(keywords[i]) == 1, "not the user's: " + keywords[i]);
  }
  return 0;
}
