// Fuzz target for what the online services answer: the account, sync and update commands run
// through the real HTTP client against a fake service on 127.0.0.1 that answers with the
// input. The input's first part (parts split at "\n--\n") is the script, one letter a command:
// L account_login, R account_register, S account_session_check, O account_logout,
// G get_account_session, Y sync_now, T get_sync_status, U check_for_updates and then
// download_update of the release it names (its address pointed back at the fake), P
// get_update_prefs. The next parts answer the requests in turn (the last one again when they
// run out): a part starting "HTTP/" is sent as it is, a redirect pointed back at the fake
// (nothing leaves this machine); any other is the body of a 200 reply, or of the status its
// first line gives ("401\n{...}"). Invariants: every command answers within its limits, and
// nothing is written outside the program's folders (its data folder, and the Downloads
// folder for an update, directly inside it; no other folder named like the program's). Each
// input gets a back end of its own, ended before the next one.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "commands/account/account.h"
#include "commands/sync/sync.h"
#include "commands/updates/updates.h"
#include "core/json/json.h"
#include "fuzz/fuzz_support.h"
#include "support/dispatch_harness.h"

namespace {

namespace stdfs = std::filesystem;

// Answers every connection with the next reply of the current input, then closes it.
class FakeService {
 public:
  FakeService() {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 64) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      gl::fuzz::invariant_failed("the fake service listens", "bind failed");
    }
    port_ = ntohs(address.sin_port);
    std::thread([this] { serve(); }).detach();
  }

  std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }

  void set_replies(std::vector<std::string> replies) {
    std::lock_guard lock(mutex_);
    replies_ = std::move(replies);
    next_ = 0;
  }

 private:
  void serve() {
    for (;;) {
      const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      read_request(fd);
      const std::string reply = next_reply();
      std::size_t sent = 0;
      while (sent < reply.size()) {
        const ssize_t n = ::send(fd, reply.data() + sent, reply.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        sent += static_cast<std::size_t>(n);
      }
      ::shutdown(fd, SHUT_WR);
      // What the client still sends is read briefly, so that closing sends no reset into the
      // reply it is reading; a client that keeps the connection is not waited for.
      char drain[4096];
      while (gl::fuzz::wait_readable(fd, std::chrono::milliseconds(20)) &&
             ::recv(fd, drain, sizeof drain, 0) > 0) {
      }
      ::close(fd);
    }
  }

  // Reads the head and as much body as Content-Length says, waiting at most a second.
  static void read_request(int fd) {
    std::string request;
    std::size_t wanted = std::string::npos;
    char buffer[8192];
    while (request.size() < wanted && gl::fuzz::wait_readable(fd, std::chrono::seconds(1))) {
      const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return;
      request.append(buffer, static_cast<std::size_t>(n));
      const auto end = request.find("\r\n\r\n");
      if (end == std::string::npos) continue;
      std::size_t length = 0;
      for (std::string_view name : {"Content-Length: ", "content-length: "}) {
        const auto at = request.find(name);
        if (at != std::string::npos && at < end)
          length = std::stoul(request.substr(at + name.size()));
      }
      wanted = end + 4 + length;
    }
  }

  std::string next_reply() {
    std::lock_guard lock(mutex_);
    if (replies_.empty()) return "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n";
    const std::string& part = replies_[std::min(next_, replies_.size() - 1)];
    ++next_;
    return as_reply(part);
  }

  // A raw reply with every Location pointed at the fake, or a built one.
  std::string as_reply(const std::string& part) const {
    if (part.starts_with("HTTP/")) {
      std::string out;
      std::size_t start = 0;
      while (start < part.size()) {
        auto end = part.find('\n', start);
        if (end == std::string::npos) end = part.size() - 1;
        std::string line = part.substr(start, end - start + 1);
        std::string lower = line.substr(0, 9);
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (lower == "location:") line = "Location: " + base() + "/redirected\r\n";
        out += line;
        start = end + 1;
      }
      return out;
    }
    int status = 200;
    std::string_view body = part;
    if (body.size() >= 4 && body[3] == '\n' && std::isdigit(static_cast<unsigned char>(body[0])) &&
        std::isdigit(static_cast<unsigned char>(body[1])) &&
        std::isdigit(static_cast<unsigned char>(body[2]))) {
      status = std::stoi(std::string(body.substr(0, 3)));
      body.remove_prefix(4);
    }
    return "HTTP/1.1 " + std::to_string(status) +
           " Reply\r\nContent-Type: application/json\r\nConnection: close\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\n\r\n" + std::string(body);
  }

  int listener_ = -1;
  int port_ = 0;
  std::mutex mutex_;
  std::vector<std::string> replies_;
  std::size_t next_ = 0;
};

struct Harness {
  FakeService service;
  // A fresh back end for each input, ended before the input is done: its runtime's threads
  // (a command's blocking work may go on after its answer) all end with it, so that the
  // fuzzer's leak check after an input never sees memory of a thread still running or
  // starting.
  std::unique_ptr<gl::testing::Backend> backend;
  gl::CommandTable table;
  std::vector<std::unique_ptr<gl::testing::ScopedEnv>> settings;

  Harness() {
    auto set = [&](const char* name, const std::string& value) {
      settings.push_back(std::make_unique<gl::testing::ScopedEnv>(name, value));
    };
    set("GRAINLEDGER_ACCOUNT_API_BASE", service.base() + "/api/account");
    set("GRAINLEDGER_SYNC_API_BASE", service.base() + "/api/sync");
    set("GRAINLEDGER_UPDATE_CHECK_URL", service.base() + "/api/updates/check");
    set("GRAINLEDGER_DOWNLOADS_PAGE_URL", service.base() + "/downloads");
    set("GRAINLEDGER_HTTP_CONNECT_TIMEOUT_MS", "500");
    set("GRAINLEDGER_HTTP_IDLE_TIMEOUT_MS", "300");
    set("GRAINLEDGER_HTTP_TOTAL_TIMEOUT_MS", "1000");
    gl::account::register_account_commands(table);
    gl::sync::register_sync_commands(table);
    gl::updates::register_updates_commands(table);
  }

  std::string run(const std::string& name, const std::string& args = "{}") {
    const std::string answer = gl::testing::call(table, backend->app, name, args);
    GL_FUZZ_CHECK(answer.starts_with("ok ") || answer.starts_with("error "), name + ": " + answer);
    return answer;
  }

  // Whether `name` (relative to the temporary root) lies in one of the program's own folders:
  // its folder in the per-user data, cache, configuration and state folders, and no other
  // folder of that name (one below Downloads is not the program's).
  bool is_program_folder(const std::string& name) const {
    const stdfs::path root = backend->home.root();
    for (const stdfs::path& folder :
         {backend->home.app_data(), backend->home.cache() / "GrainLedger",
          backend->home.config() / "GrainLedger", backend->home.state() / "GrainLedger"}) {
      const std::string own = folder.lexically_relative(root).string();
      if (name == own || name.starts_with(own + "/")) return true;
    }
    return false;
  }
};

std::string quoted(const std::string& text) {
  return gl::json::write_compact(gl::json::Value(text));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Harness harness;
  const auto parts = gl::fuzz::split_parts(gl::fuzz::text_of(data, size));
  const std::string_view script = parts[0].substr(0, 8);
  harness.service.set_replies(std::vector<std::string>(parts.begin() + 1, parts.end()));
  harness.backend = std::make_unique<gl::testing::Backend>();
  const stdfs::path root = harness.backend->home.root();
  const stdfs::path app_data = harness.backend->home.app_data();
  stdfs::create_directories(app_data / "presets");

  std::vector<std::string> before;
  for (const auto& name : gl::fuzz::tree_of(root)) {
    if (!harness.is_program_folder(name)) before.push_back(name);
  }

  for (char letter : script) {
    switch (letter) {
      case 'L':
        harness.run("account_login", R"({"email":"a@example.org","password":"secret"})");
        break;
      case 'R':
        harness.run(
            "account_register",
            R"({"email":"a@example.org","password":"secret","firstName":"A","lastName":"B"})");
        break;
      case 'S':
        harness.run("account_session_check");
        break;
      case 'O':
        harness.run("account_logout");
        break;
      case 'G':
        harness.run("get_account_session");
        break;
      case 'Y':
        harness.run("sync_now");
        break;
      case 'T':
        harness.run("get_sync_status");
        break;
      case 'P':
        harness.run("get_update_prefs");
        break;
      case 'U': {
        const std::string answer = harness.run("check_for_updates");
        if (!answer.starts_with("ok ")) break;
        const auto checked = gl::json::parse(std::string_view(answer).substr(3));
        if (!checked || !checked->contains("latest") || !(*checked)["latest"].is_object()) break;
        const auto& latest = (*checked)["latest"];
        std::string args = R"({"url":)" + quoted(harness.service.base() + "/download");
        if (latest.contains("filename") && latest["filename"].is_string()) {
          args += R"(,"filename":)" + gl::json::write_compact(latest["filename"]);
        }
        if (latest.contains("sha256") && latest["sha256"].is_string()) {
          args += R"(,"sha256":)" + gl::json::write_compact(latest["sha256"]);
        }
        harness.run("download_update", args + "}");
        break;
      }
      default:
        break;
    }
  }

  std::vector<std::string> after;
  for (const auto& name : gl::fuzz::tree_of(root)) {
    if (harness.is_program_folder(name)) continue;
    if (name == "home/Downloads") continue;
    if (name.starts_with("home/Downloads/")) {
      GL_FUZZ_CHECK(name.find('/', 15) == std::string::npos, "written below Downloads: " + name);
      continue;
    }
    after.push_back(name);
  }
  harness.backend.reset();
  for (const auto& name : after) {
    GL_FUZZ_CHECK(std::find(before.begin(), before.end(), name) != before.end(),
                  "written outside the program's folders: " + name);
  }
  return 0;
}
