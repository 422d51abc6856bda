// The loopback fake web service of the tests, on cpp-httplib.
#include "support/fake_http.h"

#include <httplib.h>

#include <chrono>
#include <stdexcept>

namespace gl::testing {

// Serves canned answers to GET requests on a loopback port and counts the requests per path. Tests
// register answers with reply, fetch addresses made by url, and read the counts with hits. The
// handler runs on server threads, so both maps are used under the mutex.
FakeHttp::FakeHttp() : server_(std::make_unique<httplib::Server>()) {
  server_->Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
    std::lock_guard lock(mutex_);
    // Counted before the lookup, so requests answered with 404 count too.
    ++hits_[request.path];
    auto found = answers_.find(request.path);
    if (found == answers_.end()) {
      response.status = 404;
      return;
    }
    response.status = found->second.status;
    response.set_content(found->second.body, found->second.content_type.c_str());
  });
  port_ = server_->bind_to_any_port("127.0.0.1");
  if (port_ <= 0) throw std::runtime_error("fake HTTP server: no free port on 127.0.0.1");
  // The port is bound already, so url is valid; the constructor then waits until the server runs.
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

FakeHttp::~FakeHttp() {
  // Stopping ends the listening call; without it the join would wait forever.
  server_->stop();
  if (thread_.joinable()) thread_.join();
}

std::string FakeHttp::url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

void FakeHttp::reply(const std::string& path, int status, std::string body,
                     std::string content_type) {
  std::lock_guard lock(mutex_);
  answers_[path] = Answer{status, std::move(body), std::move(content_type)};
}

int FakeHttp::hits(const std::string& path) const {
  std::lock_guard lock(mutex_);
  auto found = hits_.find(path);
  return found == hits_.end() ? 0 : found->second;
}

}  // namespace gl::testing
