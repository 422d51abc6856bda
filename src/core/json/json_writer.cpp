// Writing Values and Ordered records as JSON text, compact or pretty-printed.
#include <array>
#include <charconv>
#include <cmath>

#include "core/json/json.h"
#include "core/json/json_format.h"
#include "core/text/text.h"

namespace gl::json {
namespace {

// Turns a Value or an Ordered into JSON text by appending to a single string. write_value() picks
// the form by type and calls itself for the children of arrays and objects, passing the nesting
// level that pretty printing needs for its indentation. Strings and keys both go through
// write_string(), which finds the bytes that need care in a table built at compile time. The
// templates let both record types share the code, each keeping its own member order.
constexpr std::string_view kIndent = "  ";

// For each byte: 0 written as is, 'u' written as \u00XX, otherwise the letter after "\".
constexpr std::array<char, 256> make_escapes() {
  std::array<char, 256> escapes{};
  for (int c = 0; c < 0x20; ++c) escapes[c] = 'u';
  // These assignments must follow the loop above, since they replace the general 'u' with the
  // short escapes.
  escapes['\b'] = 'b';
  escapes['\f'] = 'f';
  escapes['\n'] = 'n';
  escapes['\r'] = 'r';
  escapes['\t'] = 't';
  escapes['"'] = '"';
  escapes['\\'] = '\\';
  for (int c = 0x80; c < 0x100; ++c) escapes[c] = '8';  // start of a UTF-8 sequence, checked
  return escapes;
}
constexpr auto kEscapes = make_escapes();

// Copies unescaped runs in one go: start is the first byte not yet written and i is the scan
// position. For a"b the run "a" is appended at i = 1, then the escaped quote, start becomes 2, and
// the last append writes "b".
void write_string(std::string& out, std::string_view text) {
  out += '"';
  std::size_t start = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    const auto byte = static_cast<unsigned char>(text[i]);
    const char escape = kEscapes[byte];
    if (escape == 0) {
      ++i;
      continue;
    }
    if (escape == '8') {
      // Valid UTF-8 stays as it is; a malformed byte becomes U+FFFD so the output stays text.
      const std::size_t length = text::utf8_sequence_length(text, i);
      if (length != 0) {
        // Only i moves, so the sequence stays part of the pending run and is copied with it.
        i += length;
        continue;
      }
      out.append(text, start, i - start);
      out += text::kReplacementUtf8;
      // Just one byte is replaced and scanning resumes at the next, so bytes C3 28 give the
      // replacement character followed by "(".
      start = ++i;
      continue;
    }
    out.append(text, start, i - start);
    out += '\\';
    if (escape == 'u') {
      constexpr char kHex[] = "0123456789abcdef";
      out += "u00";
      out += kHex[byte >> 4];
      out += kHex[byte & 0xF];
    } else {
      out += escape;
    }
    start = ++i;
  }
  out.append(text, start, text.size() - start);
  out += '"';
}

template <class Integer>
void write_integer(std::string& out, Integer value) {
  // The longest 64-bit values take 20 characters, sign included, so to_chars cannot run out of
  // room and its error code is not checked.
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, result.ptr);
}

void new_line(std::string& out, int level) {
  out += '\n';
  for (int i = 0; i < level; ++i) out += kIndent;
}

// Nesting in the value becomes recursion here, one call per level. Without pretty the level has no
// effect on the output.
template <class J>
void write_value(std::string& out, const J& value, bool pretty, int level) {
  switch (value.type()) {
    case J::value_t::null:
    case J::value_t::discarded:
      out += "null";
      return;
    case J::value_t::boolean:
      out += value.template get<bool>() ? "true" : "false";
      return;
    case J::value_t::number_integer:
      write_integer(out, value.template get<std::int64_t>());
      return;
    case J::value_t::number_unsigned:
      write_integer(out, value.template get<std::uint64_t>());
      return;
    case J::value_t::number_float: {
      const double number = value.template get<double>();
      if (std::isfinite(number)) {
        internal::append_float(out, number);
      } else {
        // JSON has no notation for NaN or infinity, so they are written as null.
        out += "null";
      }
      return;
    }
    case J::value_t::string:
      write_string(out, value.template get_ref<const std::string&>());
      return;
    case J::value_t::binary: {
      out += '[';
      bool first = true;
      // Binary data has no JSON form either and is written as an array of numbers from 0 to 255.
      for (auto byte : value.get_binary()) {
        if (!first) out += ',';
        if (pretty) new_line(out, level + 1);
        first = false;
        write_integer(out, static_cast<unsigned>(byte));
      }
      if (pretty && !first) new_line(out, level);
      out += ']';
      return;
    }
    case J::value_t::array: {
      const auto& items = *value.template get_ptr<const typename J::array_t*>();
      out += '[';
      bool first = true;
      for (const auto& item : items) {
        if (!first) out += ',';
        if (pretty) new_line(out, level + 1);
        first = false;
        write_value(out, item, pretty, level + 1);
      }
      // Here first still being true means there were no items, so an empty array stays "[]" on one
      // line. With pretty, [1,2] puts each item on its own line at level + 1 and the bracket back
      // at level.
      if (pretty && !first) new_line(out, level);
      out += ']';
      return;
    }
    case J::value_t::object: {
      const auto& members = *value.template get_ptr<const typename J::object_t*>();
      out += '{';
      bool first = true;
      for (const auto& [key, item] : members) {
        if (!first) out += ',';
        if (pretty) new_line(out, level + 1);
        first = false;
        write_string(out, key);
        out += pretty ? ": " : ":";
        write_value(out, item, pretty, level + 1);
      }
      if (pretty && !first) new_line(out, level);
      out += '}';
      return;
    }
  }
}

template <class J>
std::string write(const J& value, bool pretty) {
  std::string out;
  // Starts at level 0, and no newline is added after the value.
  write_value(out, value, pretty, 0);
  return out;
}

}  // namespace

std::string write_compact(const Value& value) { return write(value, false); }
std::string write_compact(const Ordered& value) { return write(value, false); }
std::string write_pretty(const Value& value) { return write(value, true); }
std::string write_pretty(const Ordered& value) { return write(value, true); }

}  // namespace gl::json
