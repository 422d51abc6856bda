// Fuzz target for the strict reading of a request's head that the loopback server applies
// before its HTTP library sees the request. Invariants, against a plain reading of the same
// bytes: a head accepted holds no NUL and no CR or LF outside a CR LF pair, every header line
// up to the blank line is a token, a colon and a value, and the length answered is the one
// Content-Length header's digits (0 without one).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "cli/request_head.h"
#include "fuzz/fuzz_support.h"

namespace {

bool is_token_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// The Content-Length a well-formed head declares (0 without one), or none when the head is
// not well formed or declares two different lengths.
std::optional<std::uint64_t> plain_reading(std::string_view head) {
  for (std::size_t i = 0; i < head.size(); ++i) {
    if (head[i] == '\0') return std::nullopt;
    if (head[i] == '\r' && (i + 1 == head.size() || head[i + 1] != '\n')) return std::nullopt;
    if (head[i] == '\n' && (i == 0 || head[i - 1] != '\r')) return std::nullopt;
  }
  std::optional<std::uint64_t> length;
  std::size_t start = head.find("\r\n");
  while (start != std::string_view::npos) {
    start += 2;
    const std::size_t end = head.find("\r\n", start);
    if (end == std::string_view::npos || end == start) break;
    std::string_view line = head.substr(start, end - start);
    start = end;
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos || colon == 0) return std::nullopt;
    for (char c : line.substr(0, colon)) {
      if (!is_token_char(c)) return std::nullopt;
    }
    if (!same_name(line.substr(0, colon), "content-length")) continue;
    std::string_view value = line.substr(colon + 1);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t'))
      value.remove_prefix(1);
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
    if (value.empty() || value.size() > 18) return std::nullopt;
    std::uint64_t number = 0;
    for (char c : value) {
      if (c < '0' || c > '9') return std::nullopt;
      number = number * 10 + static_cast<std::uint64_t>(c - '0');
    }
    if (length && *length != number) return std::nullopt;
    length = number;
  }
  return length.value_or(0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view head = gl::fuzz::text_of(data, size);
  auto checked = gl::cli::check_request_head(head);
  if (!checked) {
    GL_FUZZ_CHECK(!checked.error().empty(), "an empty refusal");
    return 0;
  }
  const auto expected = plain_reading(head);
  GL_FUZZ_CHECK(expected.has_value(), "accepted a head that is not well formed");
  GL_FUZZ_CHECK(checked->content_length == *expected,
                std::to_string(checked->content_length) + " != " + std::to_string(*expected));
  return 0;
}
