// The film types this program knows: the built-in ones and the user's own, and the keywords
// that a film's stock type may have left among a photo's keywords.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace gl::models {

/// The built-in film types, each its own label ("Black & White (Standard)", …). The page keeps
/// the same list for its pickers (DEFAULT_FILM_TYPES); the wire check holds them equal.
std::span<const std::string_view> built_in_film_types();

/// The label of the built-in film type `value` (the type itself: each is its own label), or
/// nothing for a type that is not built in.
std::optional<std::string_view> built_in_film_type_label(std::string_view value);

/// Every keyword a tagging of this program may have written for a film's stock type: each
/// built-in type, then the value and the label of each of the user's own types in the custom
/// configuration text (its "customFilmTypes" list of {"value", "label"} objects), each once,
/// empty texts and texts holding a NUL left out. A text that is not such a document (none stored,
/// not JSON, another shape, an entry that is not an object of texts) adds nothing of its own, or of
/// that entry. Never fails.
std::vector<std::string> stock_keywords(std::string_view custom_config);

}  // namespace gl::models
