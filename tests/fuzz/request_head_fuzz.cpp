// Fuzz target for the strict reading of a request's head that the loopback server applies
// before its HTTP library sees the request. Invariants, against a plain reading of the same
// bytes: a head accepted holds no NUL and no CR or LF outside a CR LF pair, every header line
// up to the blank line is a token, a colon and a value, the length answered is the one
// Content-Length header's digits (0 without one), and Transfer-Encoding is as HTTP/1.1 has it
// for a server that knows no coding but chunked: at most one such line, its value "chunked"
// alone (any letter case; "gzip", "chunked, chunked" or a second line refused), never beside a
// Content-Length, and the head read as chunked exactly when it has one.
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

// What a well-formed head declares.
struct Declared {
  std::uint64_t length = 0;  // 0 without a Content-Length
  bool chunked = false;
};

std::string_view trimmed(std::string_view value) {
  while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
  while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
  return value;
}

// What a well-formed head declares, or none when the head is not well formed, declares two
// different lengths or breaks the Transfer-Encoding rules.
std::optional<Declared> plain_reading(std::string_view head) {
  for (std::size_t i = 0; i < head.size(); ++i) {
    if (head[i] == '\0') return std::nullopt;
    if (head[i] == '\r' && (i + 1 == head.size() || head[i + 1] != '\n')) return std::nullopt;
    if (head[i] == '\n' && (i == 0 || head[i - 1] != '\r')) return std::nullopt;
  }
  std::optional<std::uint64_t> length;
  int codings = 0;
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
    const std::string_view name = line.substr(0, colon);
    const std::string_view value = trimmed(line.substr(colon + 1));
    if (same_name(name, "transfer-encoding")) {
      if (++codings > 1 || !same_name(value, "chunked")) return std::nullopt;
      continue;
    }
    if (!same_name(name, "content-length")) continue;
    if (value.empty() || value.size() > 18) return std::nullopt;
    std::uint64_t number = 0;
    for (char c : value) {
      if (c < '0' || c > '9') return std::nullopt;
      number = number * 10 + static_cast<std::uint64_t>(c - '0');
    }
    if (length && *length != number) return std::nullopt;
    length = number;
  }
  if (codings > 0 && length) return std::nullopt;
  return Declared{length.value_or(0), codings > 0};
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
  GL_FUZZ_CHECK(
      checked->content_length == expected->length,
      std::to_string(checked->content_length) + " != " + std::to_string(expected->length));
  GL_FUZZ_CHECK(checked->chunked == expected->chunked,
                checked->chunked ? "read as chunked" : "chunked not read as such");
  return 0;
}
