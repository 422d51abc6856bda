// HTTP requests on libcurl for every online service of the program: https with certificate
// checks always on (plain http only to a loopback host), a connect, an idle and a total time
// limit and a cap on the reply, redirects followed only when asked and only to allowed
// addresses, reply texts by charset.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"

namespace gl::http {

struct Header {
  std::string name;
  std::string value;
};

/// How long reaching a server may take, TLS handshake included.
inline constexpr std::chrono::milliseconds kDefaultConnectTimeout{15'000};
/// How long a server may send nothing at all (before the head or inside the body).
inline constexpr std::chrono::milliseconds kDefaultIdleTimeout{30'000};
/// The body cap of a JSON answer: a few MiB, far above any real one.
inline constexpr std::uint64_t kDefaultReplyLimit = 4ull * 1024 * 1024;
/// The error of a reply whose body (or head) is larger than its request allows.
inline constexpr const char* kReplyTooLargeText = "Reply too large";

/// One request. A new client is made for each one: nothing (connections, cookies) is shared.
/// Each limit can only be shortened from the environment (settings::time_limit, reply_limit).
struct Request {
  std::string method = "GET";
  std::string url;
  std::vector<Header> headers;           // sent in this order after the client's own
  std::optional<std::string> body;       // sent as is, with its Content-Length
  std::chrono::milliseconds timeout{0};  // the whole exchange, redirects included; 0: none
  std::chrono::milliseconds connect_timeout{kDefaultConnectTimeout};  // 0: none
  std::chrono::milliseconds idle_timeout{kDefaultIdleTimeout};        // whole seconds; 0: none
  /// The most body bytes taken, redirect bodies included; a reply that announces or sends
  /// more fails with kReplyTooLargeText as soon as that is known.
  std::uint64_t max_body_bytes = kDefaultReplyLimit;
  bool follow_redirects = true;      // never set for requests that carry credentials
  bool same_host_redirects = false;  // a redirect to another host than the url's is refused
};

/// The status line and headers of the final reply.
struct Head {
  std::uint16_t status = 0;
  std::vector<Header> headers;  // in arrival order

  /// The first header of that name (compared without letter case).
  std::optional<std::string> header(std::string_view name) const;
  /// "Content-Length" as a number, when present and well formed.
  std::optional<std::uint64_t> content_length() const;
};

struct Response : Head {
  std::string body;  // raw bytes
};

/// Sends `request` and reads the whole reply. Every status (4xx and 5xx too) is a reply.
/// Errors, without any prefix: the client's description of a transfer failure (name
/// resolution, connection, TLS handshake or certificate, one of the time limits, a broken
/// body), kReplyTooLargeText, the refusal of an address that is neither https nor http to a
/// loopback host (also for a redirect target) or of a redirect to another host, or
/// kCancelledText. Blocks the calling thread; callers on the runtime wrap it in
/// Runtime::block_in_place.
Result<Response> send(const Request& request);

/// Called once when the final reply's head has arrived, before any body byte; false aborts.
using HeadHandler = std::function<bool(const Head&)>;
/// Called with each piece of the body in order; false aborts the transfer.
using ChunkHandler = std::function<bool(std::string_view chunk)>;

/// As send, with the body handed over piece by piece instead of kept (downloads). An abort
/// asked by a handler fails with the client's text; the caller knows its own reason.
Result<Head> send_streamed(const Request& request, const HeadHandler& on_head,
                           const ChunkHandler& on_chunk);

/// The error of every transfer that cancel_transfers() stopped or that started after it.
inline constexpr const char* kCancelledText = "The transfer was stopped: the program is closing";

/// Stops every transfer under way within about a second and fails every later one with
/// kCancelledText: called once when the program ends, so that no download keeps it alive.
void cancel_transfers();

/// The standard reason phrase of an HTTP status ("Not Found" for 404, "Not Implemented" for
/// 501); empty for a number that has none.
std::string_view reason_phrase(unsigned status);

/// The status with its reason phrase, "404 Not Found"; the number alone when it has none.
std::string status_text(unsigned status);

/// The "charset" parameter of a Content-Type value, unquoted; none when absent or unparsable.
std::optional<std::string> charset_of(std::string_view content_type);

/// Decodes a reply body to UTF-8 text: a byte-order mark (UTF-8, UTF-16LE, UTF-16BE) wins and
/// is removed; otherwise the charset of `content_type`; UTF-8 when there is none or the label
/// is unknown. Invalid sequences become U+FFFD; never fails.
std::string decode_text(std::string_view bytes, std::optional<std::string_view> content_type);

/// The environment variable naming a PEM file of trusted certificates to use instead of the
/// system's store (tests trust their own certificate authority with it). Checks stay on.
inline constexpr const char* kCaFileVariable = "GRAINLEDGER_CA_FILE";

}  // namespace gl::http
