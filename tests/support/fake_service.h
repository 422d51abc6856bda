// A scriptable HTTP(S) service on 127.0.0.1 for tests, on cpp-httplib: routes by method and
// path, records every request (method, target, headers, raw body), answers any status, body
// and headers, can delay, stall before the head or stall in the middle of a body, stream a
// body without end, listen on another loopback address, and serves TLS with a certificate
// authority of its own made for the test.
//
//   gl::testing::FakeService service;                      // or FakeService({.tls = true})
//   service.reply("POST", "/api/account/login", {.status = 200, .body = R"({"success":true})"});
//   service.route("POST", "/pull", [&](const RecordedRequest& r) { return Reply{...}; });
//   ... point the program at service.url("/api/account") ...
//   EXPECT_EQ(service.requests().at(0).header("Authorization"), "Bearer t");
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

// Tests write replies as designated initializers naming only what matters ({.status = 401});
// the members left out have their defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace httplib {
class Server;
}

namespace gl::testing {

struct RecordedRequest {
  std::string method;
  std::string path;    // without the query
  std::string target;  // path and query as sent
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;  // raw bytes

  /// The value of the first header of that name (letter case ignored), or "" when absent.
  std::string header(std::string_view name) const;
  bool has_header(std::string_view name) const;
};

struct Reply {
  int status = 200;
  std::string body;
  /// Sent as the "Content-Type" header; the server itself adds "text/plain" when this is empty
  /// and a body is sent.
  std::string content_type = "application/json";
  std::vector<std::pair<std::string, std::string>> headers;
  std::chrono::milliseconds delay{0};  // waited before the head is sent
  bool stall = false;                  // never answers while the service runs
  /// Sends the head with the full Content-Length and only this many body bytes, then stalls.
  std::optional<std::size_t> stall_after_bytes;
  /// Sends the body with chunked transfer encoding, this many bytes per chunk (0: in one go
  /// with Content-Length).
  std::size_t chunk_size = 0;
  std::chrono::milliseconds chunk_delay{0};  // waited between chunks
  /// Sends a chunked body of filler that ends only when the client hangs up or the service
  /// stops (or, as a safety net, after 1 GiB or two minutes).
  bool endless = false;
};

using Handler = std::function<Reply(const RecordedRequest&)>;

class FakeService {
 public:
  struct Options {
    bool tls = false;
    std::string host = "127.0.0.1";  // another loopback address (127.0.0.2) is another host
  };

  FakeService() : FakeService(Options{}) {}
  explicit FakeService(Options options);
  ~FakeService();
  FakeService(const FakeService&) = delete;
  FakeService& operator=(const FakeService&) = delete;

  /// Answers requests with this method and exact path (no query) through `handler`.
  void route(const std::string& method, const std::string& path, Handler handler);
  /// Answers requests with this method and path with a fixed reply.
  void reply(const std::string& method, const std::string& path, Reply reply);
  /// Answers every request no route takes (default: 404 with an empty body).
  void fallback(Handler handler);

  /// "http://HOST:PORT" or "https://HOST:PORT".
  std::string base_url() const;
  /// base_url() + path.
  std::string url(std::string_view path) const;
  int port() const { return port_; }

  /// Every request received so far, in arrival order.
  std::vector<RecordedRequest> requests() const;
  std::size_t request_count() const;
  void clear_requests();

  /// PEM file of the certificate authority that signed this service's certificate (TLS only;
  /// point GRAINLEDGER_CA_FILE at it to have the program trust the service).
  const std::filesystem::path& ca_file() const { return ca_file_; }

  /// Wakes stalled replies, stops listening and waits for the server thread. Idempotent.
  void stop();

 private:
  void handle(const RecordedRequest& request, Reply& reply);
  /// Waits up to `duration`, or until stop(); true when the service is stopping.
  bool wait_or_stop(std::chrono::milliseconds duration);
  void wait_for_stop();

  Options options_;
  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  std::atomic<bool> listen_returned_{false};
  int port_ = 0;
  std::filesystem::path folder_;
  std::filesystem::path ca_file_;

  mutable std::mutex mutex_;
  std::condition_variable stopped_cv_;
  bool stopping_ = false;
  std::map<std::pair<std::string, std::string>, Handler> routes_;
  Handler fallback_;
  std::vector<RecordedRequest> requests_;
};

}  // namespace gl::testing
