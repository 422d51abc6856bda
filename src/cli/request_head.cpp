// Strict checks of a request's line and headers, and of a chunked body's framing.
#include "cli/request_head.h"

#include <algorithm>
#include <optional>

#include "core/text/text.h"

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
// The significant hexadecimal digits a chunk size may have: 64 bits.
constexpr std::size_t kMaxChunkSizeDigits = 16;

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

std::optional<unsigned> hex_value(char c) {
  if (c >= '0' && c <= '9') return static_cast<unsigned>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<unsigned>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<unsigned>(c - 'A' + 10);
  return std::nullopt;
}

// What a chunk extension may hold: visible characters, blanks and bytes above ASCII.
bool is_extension_byte(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte == '\t' || (byte >= 0x20 && byte != 0x7f);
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

bool ChunkedBodyCheck::take(std::string_view bytes) {
  while (!bytes.empty() && state_ != State::kRefused) {
    if (state_ == State::kData) {
      // The data itself is the command's to read.
      const auto taken = static_cast<std::size_t>(std::min<std::uint64_t>(size_, bytes.size()));
      size_ -= taken;
      bytes.remove_prefix(taken);
      if (size_ == 0) state_ = State::kDataCr;
      continue;
    }
    if (!take_byte(bytes.front())) state_ = State::kRefused;
    bytes.remove_prefix(1);
  }
  return state_ != State::kRefused;
}

bool ChunkedBodyCheck::take_byte(char c) {
  switch (state_) {
    case State::kSize:
    case State::kExtension:
      if (++line_length_ > kMaxChunkSizeLine) return false;
      if (c == '\r') {
        if (!any_digit_) return false;
        state_ = State::kSizeLf;
        return true;
      }
      if (state_ == State::kExtension) return is_extension_byte(c);
      if (c == ';' && any_digit_) {
        state_ = State::kExtension;
        return true;
      }
      if (const auto digit = hex_value(c)) {
        any_digit_ = true;
        if (size_ == 0 && *digit == 0) return true;  // a leading zero
        if (++digits_ > kMaxChunkSizeDigits) return false;
        size_ = size_ * 16 + *digit;
        // More digits only make it larger.
        if (size_ > max_body_ - earlier_chunks_) {
          too_large_ = true;
          return false;
        }
        return true;
      }
      return false;
    case State::kSizeLf:
      if (c != '\n') return false;
      line_length_ = 0;
      digits_ = 0;
      any_digit_ = false;
      earlier_chunks_ += size_;
      state_ = size_ == 0 ? State::kEndCr : State::kData;
      return true;
    case State::kDataCr:
    case State::kEndCr:
      if (c != '\r') return false;
      state_ = state_ == State::kDataCr ? State::kDataLf : State::kEndLf;
      return true;
    case State::kDataLf:
    case State::kEndLf:
      if (c != '\n') return false;
      state_ = state_ == State::kDataLf ? State::kSize : State::kDone;
      return true;
    case State::kData:
    case State::kDone:
    case State::kRefused:
      break;
  }
  // Nothing follows the body's end within its request.
  return false;
}

}  // namespace gl::cli
