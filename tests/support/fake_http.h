// A fake web service on 127.0.0.1 for tests: fixed answers by path, and a count of requests.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace httplib {
class Server;
}

namespace gl::testing {

/// Listens on 127.0.0.1 on a free port from construction to destruction. Unknown paths
/// answer 404.
///
///   FakeHttp server;
///   server.reply("/v1/release/Image-ExifTool", 200, R"({"download_url":"…"})");
///   settings_env.set("GRAINLEDGER_EXIFTOOL_RELEASE_URL", server.url("/v1/release/…"));
class FakeHttp {
 public:
  FakeHttp();
  ~FakeHttp();
  FakeHttp(const FakeHttp&) = delete;
  FakeHttp& operator=(const FakeHttp&) = delete;

  /// "http://127.0.0.1:PORT" followed by `path`.
  std::string url(const std::string& path) const;
  /// Sets the answer to GET `path` (replacing an earlier one).
  void reply(const std::string& path, int status, std::string body,
             std::string content_type = "application/octet-stream");
  /// How many requests for `path` arrived.
  int hits(const std::string& path) const;

 private:
  struct Answer {
    int status;
    std::string body;
    std::string content_type;
  };
  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  int port_ = 0;
  mutable std::mutex mutex_;
  std::map<std::string, Answer> answers_;
  std::map<std::string, int> hits_;
};

}  // namespace gl::testing
