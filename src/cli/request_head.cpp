// Strict checks of a request's line and headers.
#include "cli/request_head.h"

#include <optional>

#include "core/text.h"

namespace gl::cli {

namespace {

constexpr const char* kNulText = "NUL byte in the request head";
constexpr const char* kLineEndText = "Bare CR or LF in the request head";
constexpr const char* kNoColonText = "Header line without a colon";
constexpr const char* kBadNameText = "Invalid header name";
constexpr const char* kBadLengthText = "Invalid Content-Length";
constexpr const char* kTwoLengthsText = "Conflicting Content-Length headers";
constexpr const char* kCodingText = "Unsupported Transfer-Encoding";
constexpr const char* kLengthAndCodingText = "Content-Length with Transfer-Encoding";
// The one transfer coding the HTTP library reads.
constexpr std::string_view kChunked = "chunked";
// The blanks around a header's value.
constexpr std::string_view kBlanks = " \t";
// More digits could not be held; no body comes near it.
constexpr std::size_t kMaxLengthDigits = 18;

bool is_token_char(char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool is_token(std::string_view name) {
  if (name.empty()) return false;
  for (char c : name) {
    if (!is_token_char(c)) return false;
  }
  return true;
}

// Every line break is CR LF, and neither byte stands alone.
bool line_ends_are_crlf(std::string_view head) {
  for (std::size_t i = 0; i < head.size(); ++i) {
    if (head[i] == '\r' && (i + 1 == head.size() || head[i + 1] != '\n')) return false;
    if (head[i] == '\n' && (i == 0 || head[i - 1] != '\r')) return false;
  }
  return true;
}

}  // namespace

Result<RequestHead> check_request_head(std::string_view head) {
  if (head.find('\0') != std::string_view::npos) return fail(kNulText);
  if (!line_ends_are_crlf(head)) return fail(kLineEndText);
  RequestHead checked;
  std::optional<std::uint64_t> length;
  int codings = 0;  // Transfer-Encoding lines
  // The request line is the HTTP library's to check; headers follow it up to the blank line.
  std::size_t start = head.find("\r\n");
  while (start != std::string_view::npos) {
    start += 2;
    const std::size_t end = head.find("\r\n", start);
    if (end == std::string_view::npos || end == start) break;
    const std::string_view line = head.substr(start, end - start);
    start = end;
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) return fail(kNoColonText);
    const std::string_view name = line.substr(0, colon);
    if (!is_token(name)) return fail(kBadNameText);
    const std::string_view value = text::trim_bytes(line.substr(colon + 1), kBlanks);
    if (text::ascii_iequals(name, "transfer-encoding")) {
      // A body read by one coding here and by another, or by its length, elsewhere could
      // end at two places.
      if (++codings > 1 || !text::ascii_iequals(value, kChunked)) return fail(kCodingText);
      checked.chunked = true;
    }
    if (text::ascii_iequals(name, "origin") && value.empty()) checked.empty_origin = true;
    if (!text::ascii_iequals(name, "content-length")) continue;
    const auto number = value.size() > kMaxLengthDigits ? std::nullopt : text::digits_value(value);
    if (!number) return fail(kBadLengthText);
    if (length && *length != *number) return fail(kTwoLengthsText);
    length = number;
  }
  if (checked.chunked && length) return fail(kLengthAndCodingText);
  checked.content_length = length.value_or(0);
  return checked;
}

}  // namespace gl::cli
