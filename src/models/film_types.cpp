// The built-in film types and the stock keywords of the user's own, read from the page's
// custom configuration.
#include "models/film_types.h"

#include <algorithm>

#include "core/json/json.h"

namespace gl::models {
namespace {

constexpr std::string_view kBuiltInFilmTypes[] = {
    "Black & White (Standard)",
    "Chromogenic B&W (C-41)",
    "Orthochromatic B&W",
    "Infrared B&W",
    "Colour Negative (C-41)",
    "Colour Negative (ECN-2)",
    "Colour Reversal (Slide / E-6)",
    "Instant Film (Integral / Polaroid)",
};

// The custom configuration's keys, as the page writes them.
constexpr const char* kCustomFilmTypes = "customFilmTypes";
constexpr const char* kValue = "value";
constexpr const char* kLabel = "label";

// A NUL would cut the argument short at the process boundary, leaving a shorter keyword that
// may be one of the user's: such a text is no keyword.
void add_once(std::vector<std::string>& out, std::string_view keyword) {
  if (keyword.empty() || keyword.find('\0') != std::string_view::npos) return;
  if (std::find(out.begin(), out.end(), keyword) != out.end()) return;
  out.emplace_back(keyword);
}

}  // namespace

std::span<const std::string_view> built_in_film_types() { return kBuiltInFilmTypes; }

std::optional<std::string_view> built_in_film_type_label(std::string_view value) {
  for (std::string_view type : kBuiltInFilmTypes) {
    if (type == value) return type;
  }
  return std::nullopt;
}

std::vector<std::string> stock_keywords(std::string_view custom_config) {
  std::vector<std::string> out;
  for (std::string_view type : kBuiltInFilmTypes) add_once(out, type);
  // The document is the page's own; the program only reads the user's film types from it.
  auto document = json::parse(custom_config);
  if (!document || !document->is_object()) return out;
  auto types = document->find(kCustomFilmTypes);
  if (types == document->end() || !types->is_array()) return out;
  for (const json::Value& type : *types) {
    if (!type.is_object()) continue;
    for (const char* key : {kValue, kLabel}) {
      auto text = type.find(key);
      if (text != type.end() && text->is_string()) add_once(out, text->get<std::string>());
    }
  }
  return out;
}

}  // namespace gl::models
