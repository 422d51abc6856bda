// Message patterns with "{}" holes, filled in order: the program's texts are written with
// their holes ("renamed {} -> {}") and filled at the point of use.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace gl {

/// `pattern` with each "{}", left to right, replaced by the next of `values`. Holes beyond the
/// values stay as written; the values' own text is never looked into.
std::string fill_values(std::string_view pattern, std::initializer_list<std::string_view> values);

/// fill("renamed {} -> {}", old_name, new_name)
template <class... Values>
std::string fill(std::string_view pattern, const Values&... values) {
  return fill_values(pattern, {std::string_view(values)...});
}

}  // namespace gl
