// How the loopback server meets its connections: cpp-httplib's server with its connection
// loop replaced. One thread reads every connection's request line and headers, checks them
// strictly and only then hands the request to a worker; large bodies wait their turn.
#pragma once

#include <httplib.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>

namespace gl::cli {

/// Event streams open at once. Each holds a worker; there are more workers than streams, so
/// calls are always answered however many pages (or reloads) hold a stream open.
inline constexpr std::size_t kMaxStreams = 16;
/// The largest request body taken in.
inline constexpr std::size_t kMaxBody = 16 * 1024 * 1024;
/// A connection with no request under way is closed after this long; answers say so in their
/// Keep-Alive header.
inline constexpr auto kIdleLimit = std::chrono::seconds(2);
/// Requests answered on one connection before it is closed.
inline constexpr std::size_t kMaxRequestsPerConnection = 100;

class GuardedServer : public httplib::Server {
 public:
  GuardedServer();
  ~GuardedServer() override;

  /// Once bound: lets the kernel hold SOMAXCONN connections that are not accepted yet. The
  /// library asks for 5, and a burst of connections beyond that (a page's parallel calls) got
  /// some of them reset.
  void widen_backlog();

  /// A connection that has carried a request `rule` accepts (one with the token) is never
  /// dropped to make room for others. Set before listening.
  void trust_requests(std::function<bool(const httplib::Request&)> rule);

  /// Ends listening whenever it is called: before listen_after_bind(), while its accept loop
  /// starts, or while it waits in accept. It hides the library's stop(), which does nothing
  /// until the loop runs: a stop that came that early was lost, and the loop then waited for
  /// a connection forever.
  void stop();

 private:
  class Connections;
  friend class Connections;

  // The library's own connection loop, replaced; it is internal to the library, whose version
  // the build pins for that reason. The error handler is taken too (it marks the answers after
  // which the connection closes).
  bool process_and_close_socket(socket_t sock) override;

  std::function<bool(const httplib::Request&)> trusts_;
  std::unique_ptr<Connections> connections_;
  // The listening socket once stop() has shut it down; closed only with the server, after
  // the accept loop is over, so that no descriptor opened meanwhile takes its number while
  // the loop may still pass that number to accept.
  socket_t stopped_socket_ = INVALID_SOCKET;
};

}  // namespace gl::cli
