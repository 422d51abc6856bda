// The strict reading of a request's head (request line and headers) and of a chunked body's
// framing that the loopback server applies before its HTTP library sees them: whatever two
// readers could read differently is refused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/result.h"

namespace gl::cli {

/// What the server needs of a head it accepted.
struct RequestHead {
  std::uint64_t content_length = 0;  // 0 without a Content-Length header
  bool chunked = false;              // the body comes in chunks ("Transfer-Encoding: chunked")
  // An Origin header with nothing after its colon, which the HTTP library's parser drops:
  // the server refuses it as it refuses any other foreign Origin.
  bool empty_origin = false;
};

/// Checks `head`, the bytes of a request up to and including the blank line that ends its
/// headers. Refused: a NUL byte; a CR not followed by LF or an LF without its CR; a header
/// line without a colon or whose name is not a token (so also a folded line or a blank
/// before the colon); a Content-Length that is not digits alone ("+5", "5 0", "5, 5") or
/// that differs from another one; a Transfer-Encoding other than one "chunked" (any letter
/// case), which is all the HTTP library reads ("gzip", "chunked, chunked", "xchunked", or a
/// second Transfer-Encoding line); a Transfer-Encoding beside a Content-Length. Error: the
/// reason, for the 400 answer.
Result<RequestHead> check_request_head(std::string_view head);

/// Follows a chunked body's framing as its bytes are read, in order, and refuses a chunk-size
/// line that is not 1*HEXDIG [";" extension] CR LF: the HTTP library's reading takes "0x41",
/// "+41", " 41" and "41 " as sizes. Also refused: no CR LF after a chunk's data or after the
/// last chunk (the library reads no trailer fields), a control byte or a bare CR or LF in an
/// extension, a size line over kMaxChunkSizeLine bytes, a size of more than 16 hexadecimal
/// digits (leading zeros aside), and a size that takes the chunks' data past `max_body`
/// bytes, refused at the digit that does so: no data of such a chunk need come.
class ChunkedBodyCheck {
 public:
  static constexpr std::size_t kMaxChunkSizeLine = 1024;

  explicit ChunkedBodyCheck(std::uint64_t max_body = UINT64_MAX) : max_body_(max_body) {}

  /// Takes the next bytes of the body; false once the bytes so far are no well-formed
  /// beginning of a chunked body (and from then on).
  bool take(std::string_view bytes);
  /// The last chunk and the blank line after it have been read.
  bool done() const { return state_ == State::kDone; }
  /// The refusal was for a chunk size that took the body past `max_body`.
  bool too_large() const { return too_large_; }

 private:
  enum class State {
    kSize,
    kExtension,
    kSizeLf,
    kData,
    kDataCr,
    kDataLf,
    kEndCr,
    kEndLf,
    kDone,
    kRefused
  };
  bool take_byte(char c);

  State state_ = State::kSize;
  std::size_t line_length_ = 0;  // bytes of the size line so far
  std::size_t digits_ = 0;       // significant digits of the size
  bool any_digit_ = false;
  std::uint64_t size_ = 0;  // of the chunk being read: its size, then what is left of it
  std::uint64_t max_body_;
  std::uint64_t earlier_chunks_ = 0;  // the sizes of the chunks before this one
  bool too_large_ = false;
};

}  // namespace gl::cli
