// The strict reading of a request's head (request line and headers) that the loopback server
// applies before its HTTP library sees it: whatever two readers could read differently is
// refused.
#pragma once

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

}  // namespace gl::cli
