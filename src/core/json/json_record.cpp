// The texts with which record reading refuses its input.
#include "core/json/json_record.h"

namespace gl::json::detail {

// Builds the refusal messages of the record codec in json_record.h as plain strings, leaving it to
// the codec to raise them through its Source.
std::string missing_field(std::string_view name) {
  return "missing field `" + std::string(name) + "`";
}

std::string duplicate_field(std::string_view name) {
  return "duplicate field `" + std::string(name) + "`";
}

// A two-field record Point whose array ends after one item gives "invalid length 1, expected
// struct Point with 2 elements", the last part coming from struct_length.
std::string invalid_length(std::size_t found, std::string_view expected) {
  return "invalid length " + std::to_string(found) + ", expected " + std::string(expected);
}

std::string struct_expected(std::string_view name) { return "struct " + std::string(name); }

std::string struct_length(std::string_view name, std::size_t count) {
  return "struct " + std::string(name) + " with " + std::to_string(count) +
         (count == 1 ? " element" : " elements");
}

}  // namespace gl::json::detail
