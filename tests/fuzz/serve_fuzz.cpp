// Fuzz target for the loopback server: one `serve` runs in this process over a temporary home,
// and each input is sent as raw bytes on a fresh connection to it, which is then half closed.
// "{TOKEN}" and "{PORT}" in the input stand for the page's token and the server's port, so
// the fuzzer gets past the Host and token checks. A page call runs a command, and with the
// token a fuzzer could rename or write files outside the home: a request holding "POST" is
// given the token only when it is one plain request (one "POST", no Transfer-Encoding) whose
// whole body, read as the server reads it, is no object, or a call of one of the commands
// below that touch nothing but the program's own files in the temporary home; any other gets
// a wrong token of the same length. Invariants: the server answers or closes within its
// limits (a reply that starts "HTTP/1.1 " and then the end of the connection, an event
// stream's head, or a close with nothing sent) and goes on taking connections; a reply's
// status line holds a status of 100 to 599 and no status is 500 or above (the server's own
// fault, never the request's); a request without the token is refused with a status of 400 to
// 499, whatever it asks for.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <thread>

#include "cli/cli.h"
#include "core/json/json.h"
#include "fuzz/fuzz_support.h"
#include "support/temp_home.h"

namespace {

// The server's limits once the client has sent all and half closed: its idle limit (2 s) and
// its HTTP library's read limit (5 s), with room for a loaded machine; below the fuzzer's
// own 10 s limit for one input.
constexpr auto kAnswerDeadline = std::chrono::seconds(8);

struct Server {
  std::string token;
  std::string port;
};

gl::testing::TempHome* the_home = nullptr;

// The server's threads run until the process ends; ending it at exit keeps the static objects
// they use from being destroyed under them.
void end_at_exit() {
  std::fflush(nullptr);
  if (the_home) std::filesystem::remove_all(the_home->root());
  ::_exit(0);
}

// Starts `serve` on its own thread and reads its address line from standard output.
Server start_server() {
  the_home = new gl::testing::TempHome();
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) std::abort();
  std::fflush(stdout);
  const int saved_stdout = ::dup(STDOUT_FILENO);
  ::dup2(pipe_fds[1], STDOUT_FILENO);
  std::thread([] { gl::cli::run_serve({}); }).detach();
  std::string line;
  char c = 0;
  while (::read(pipe_fds[0], &c, 1) == 1 && c != '\n') line += c;
  std::fflush(stdout);
  ::dup2(saved_stdout, STDOUT_FILENO);
  ::close(saved_stdout);
  ::close(pipe_fds[0]);
  ::close(pipe_fds[1]);
  std::atexit(end_at_exit);
  // "http://127.0.0.1:PORT/TOKEN/"
  constexpr std::string_view kPrefix = "http://127.0.0.1:";
  if (!line.starts_with(kPrefix)) {
    std::fprintf(stderr, "serve did not start: %s\n", line.c_str());
    std::abort();
  }
  const std::string rest = line.substr(kPrefix.size());
  const auto slash = rest.find('/');
  return {rest.substr(slash + 1, rest.size() - slash - 2), rest.substr(0, slash)};
}

constexpr std::string_view kHarmlessCommands[] = {
    "get_app_version",    "get_update_prefs",    "is_debug_enabled",    "get_usage_store",
    "load_custom_config", "save_custom_config",  "load_camera_presets", "load_lens_presets",
    "load_film_presets",  "record_preset_usage", "clear_preset_usage",  "set_preset_pinned",
    "debug_log_info",     "no_such_command",
};

std::size_t count_of(std::string_view text, std::string_view part) {
  std::size_t count = 0;
  for (auto at = text.find(part); at != std::string_view::npos; at = text.find(part, at + 1))
    ++count;
  return count;
}

// Whether `request` may carry the token: see the file's first lines.
bool may_carry_token(const std::string& request) {
  if (count_of(request, "POST") == 0) return true;
  if (count_of(request, "POST") > 1) return false;
  std::string lower = request;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (lower.find("transfer-encoding") != std::string::npos) return false;
  const auto head_end = request.find("\r\n\r\n");
  if (head_end == std::string::npos) return true;  // no body: nothing to run
  auto body = gl::json::parse(std::string_view(request).substr(head_end + 4));
  if (!body) return false;  // a shorter Content-Length could take a part of it that reads
  if (!body->is_object()) return true;
  if (!body->contains("kind") || (*body)["kind"] != "invoke") return false;
  if (!body->contains("cmd") || !(*body)["cmd"].is_string()) return false;
  const std::string name = (*body)["cmd"].get<std::string>();
  for (std::string_view harmless : kHarmlessCommands) {
    if (name == harmless) return true;
  }
  return false;
}

// Waits for a connect(2) that a signal cut short (EINTR: libFuzzer's timer): the connection
// goes on being made, and is refused only when its own error says so.
bool finish_connect(int fd) {
  pollfd waiting{fd, POLLOUT, 0};
  for (;;) {
    const int ready = ::poll(&waiting, 1, 5000);
    if (ready > 0) break;
    if (ready == 0 || errno != EINTR) return false;
  }
  int error = 0;
  socklen_t length = sizeof error;
  if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) return false;
  errno = error;
  return error == 0;
}

void replace_all(std::string& text, std::string_view from, const std::string& to) {
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

// The status of the reply's first line, "HTTP/1.1 NNN reason"; 0 when it has none.
int status_of(std::string_view reply) {
  constexpr std::string_view kVersion = "HTTP/1.1 ";
  if (!reply.starts_with(kVersion) || reply.size() < kVersion.size() + 4) return 0;
  const std::string_view code = reply.substr(kVersion.size(), 3);
  if (!std::all_of(code.begin(), code.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return 0;
  }
  if (reply[kVersion.size() + 3] != ' ') return 0;
  return (code[0] - '0') * 100 + (code[1] - '0') * 10 + (code[2] - '0');
}

int connect_to(const std::string& port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(std::stoi(port)));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool connected =
      fd >= 0 && (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 ||
                  (errno == EINTR && finish_connect(fd)));
  if (!connected) {
    gl::fuzz::invariant_failed("the server takes a connection", std::strerror(errno));
  }
  // Closed with a reset, so that thousands of connections a second leave no TIME_WAIT behind
  // to use up the local ports.
  const linger reset{1, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
  return fd;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const Server server = start_server();
  std::string request(gl::fuzz::text_of(data, size));
  replace_all(request, "{PORT}", server.port);
  // Judged as it is sent: with the token in its place.
  std::string with_token = request;
  replace_all(with_token, "{TOKEN}", server.token);
  if (may_carry_token(with_token)) {
    request = std::move(with_token);
  } else {
    replace_all(request, "{TOKEN}", std::string(server.token.size(), '0'));
  }

  const int fd = connect_to(server.port);
  // The server may close before taking it all (a refused head): a failed send is no fault.
  std::size_t sent = 0;
  while (sent < request.size()) {
    const ssize_t n = ::send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    sent += static_cast<std::size_t>(n);
  }
  ::shutdown(fd, SHUT_WR);

  std::string reply;
  bool closed = false;
  const auto deadline = std::chrono::steady_clock::now() + kAnswerDeadline;
  while (!closed) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || !gl::fuzz::wait_readable(fd, left)) break;
    char buffer[65536];
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      closed = true;
    } else {
      reply.append(buffer, static_cast<std::size_t>(n));
      // An event stream stays open by design: its head is its answer.
      if (reply.find("text/event-stream") != std::string::npos &&
          reply.find("\r\n\r\n") != std::string::npos) {
        break;
      }
    }
  }
  ::close(fd);
  const bool stream = reply.find("text/event-stream") != std::string::npos;
  GL_FUZZ_CHECK(closed || stream,
                "neither answered nor closed within the limits: " + reply.substr(0, 200));
  GL_FUZZ_CHECK(reply.empty() || reply.starts_with("HTTP/1.1 "), reply.substr(0, 200));
  if (reply.empty()) return 0;
  const int status = status_of(reply);
  GL_FUZZ_CHECK(status >= 100 && status <= 599, "no status: " + reply.substr(0, 200));
  GL_FUZZ_CHECK(status < 500, "the server's own fault: " + reply.substr(0, 200));
  if (request.find(server.token) == std::string::npos) {
    GL_FUZZ_CHECK(
        status >= 400 && status <= 499,
        "answered without the token: " + request.substr(0, 200) + "\n  " + reply.substr(0, 200));
  }
  return 0;
}
