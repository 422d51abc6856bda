// `grainledger-cli serve` as a browser would meet it, over raw sockets so that every header
// is exactly as written: the header checks, the asset route's refusals and open event streams
// that never use up the server.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "platform/http.h"
#include "support/temp_home.h"
#include "support/test_files.h"

extern char** environ;

namespace {

const std::string kCli = std::string(GL_BINARY_DIR) + "/grainledger-cli";

// The first line of what the server sends back within `seconds` ("" when nothing came).
std::string status_line(int fd, int seconds = 5) {
  std::string got;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (got.find("\r\n") == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    pollfd ready{fd, POLLIN, 0};
    if (::poll(&ready, 1, 100) <= 0) continue;
    char buffer[4096];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    got.append(buffer, static_cast<size_t>(n));
  }
  return got.substr(0, got.find("\r\n"));
}

// Starts `grainledger-cli serve` with `args` in this process's environment: its process id
// and the address it prints ("http://127.0.0.1:PORT/TOKEN/").
void start_serve(const std::vector<std::string>& args, pid_t& pid, std::string& url) {
  int out[2];
  ASSERT_EQ(::pipe(out), 0);
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_adddup2(&files, out[1], 1);
  posix_spawn_file_actions_addclose(&files, out[0]);
  std::vector<char*> argv = {const_cast<char*>(kCli.c_str()), const_cast<char*>("serve")};
  for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  ASSERT_EQ(posix_spawn(&pid, kCli.c_str(), &files, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&files);
  ::close(out[1]);
  FILE* printed = ::fdopen(out[0], "r");
  char line[256] = {};
  ASSERT_NE(std::fgets(line, sizeof line, printed), nullptr);
  std::fclose(printed);
  url = std::string(line, std::strcspn(line, "\n"));
}

void stop_serve(pid_t pid) {
  ::kill(pid, SIGTERM);
  int status = 0;
  ::waitpid(pid, &status, 0);
}

class ServeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string url;
    ASSERT_NO_FATAL_FAILURE(start_serve({}, pid_, url));
    std::smatch m;
    ASSERT_TRUE(std::regex_search(url, m, std::regex(R"(http://127\.0\.0\.1:(\d+)/([0-9a-f]+)/)")))
        << url;
    port_ = std::stoi(m[1].str());
    token_ = m[2].str();
  }
  void TearDown() override {
    for (int fd : open_) ::close(fd);
    if (pid_ > 0) stop_serve(pid_);
  }

  // A connection that stays open until the end of the test.
  int connect_to_server() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port_));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    open_.push_back(fd);
    return fd;
  }

  // Sends `headers` (each line without its CR LF) for a GET of `route` and answers the status.
  std::string get(const std::string& route, const std::vector<std::string>& headers) {
    const int fd = connect_to_server();
    std::string request = "GET /" + token_ + "/" + route + " HTTP/1.1\r\n";
    for (const auto& header : headers) request += header + "\r\n";
    request += "\r\n";
    EXPECT_EQ(::write(fd, request.data(), request.size()), static_cast<ssize_t>(request.size()));
    return status_line(fd);
  }

  std::string host() const { return "Host: 127.0.0.1:" + std::to_string(port_); }
  std::string origin() const { return "Origin: http://127.0.0.1:" + std::to_string(port_); }

  gl::testing::TempHome home_;
  pid_t pid_ = -1;
  int port_ = 0;
  std::string token_;
  std::vector<int> open_;
};

TEST_F(ServeTest, OneHostAndAtMostOneNonEmptyOriginAreAccepted) {
  struct Case {
    const char* name;
    std::vector<std::string> headers;
    const char* status;
  };
  const Case cases[] = {
      {"the page's own", {host(), origin()}, "HTTP/1.1 200 OK"},
      {"no Origin", {host()}, "HTTP/1.1 200 OK"},
      {"a second Host", {host(), "Host: evil.example"}, "HTTP/1.1 403 Forbidden"},
      {"the same Host twice", {host(), host()}, "HTTP/1.1 403 Forbidden"},
      {"a second Origin",
       {host(), origin(), "Origin: http://evil.example"},
       "HTTP/1.1 403 Forbidden"},
      {"a null Origin", {host(), "Origin: null"}, "HTTP/1.1 403 Forbidden"},
      {"an empty Origin", {host(), "Origin:"}, "HTTP/1.1 403 Forbidden"},
      {"an Origin of spaces", {host(), "Origin:   "}, "HTTP/1.1 403 Forbidden"},
      {"no Host", {}, "HTTP/1.1 403 Forbidden"},
  };
  for (const Case& c : cases) EXPECT_EQ(get("", c.headers), c.status) << c.name;
}

TEST_F(ServeTest, TheAssetRouteServesOnlyWholeImagePaths) {
  gl::testing::write_file(home_.home() / "secret.txt", "not a photo");
  gl::testing::write_file(home_.home() / "frame.jpg", "a photo");
  std::filesystem::create_symlink(home_.home() / "secret.txt", home_.home() / "disguised.jpg");
  const std::string root = home_.home().string();
  EXPECT_EQ(get("asset?path=" + root + "/frame.jpg", {host()}), "HTTP/1.1 200 OK");
  EXPECT_EQ(get("asset?path=" + root + "/secret.txt%00.jpg", {host()}), "HTTP/1.1 403 Forbidden");
  EXPECT_EQ(get("asset?path=" + root + "/secret.txt", {host()}), "HTTP/1.1 403 Forbidden");
  EXPECT_EQ(get("asset?path=" + root + "/disguised.jpg", {host()}), "HTTP/1.1 403 Forbidden");
  EXPECT_EQ(get("asset?path=" + root + "/missing.jpg", {host()}), "HTTP/1.1 404 Not Found");
}

TEST_F(ServeTest, OpenEventStreamsNeverStopTheServerAnswering) {
  // More streams than the server has workers for, each left open as a stalled page would.
  int refused = 0;
  for (int i = 0; i < 24; ++i) {
    const std::string status = get("events", {host()});
    if (status == "HTTP/1.1 429 Too Many Requests") {
      ++refused;
    } else {
      EXPECT_EQ(status, "HTTP/1.1 200 OK") << i;
    }
  }
  EXPECT_EQ(refused, 24 - 16);
  EXPECT_EQ(get("", {host()}), "HTTP/1.1 200 OK");
}

// Connections without a token that never finish their request, or sit idle after one, give
// their workers up: a real request still gets its answer.
TEST_F(ServeTest, IdleAndTricklingConnectionsDoNotKeepARealRequestWaiting) {
  std::vector<int> trickling;
  for (int i = 0; i < 48; ++i) {
    const int fd = connect_to_server();
    const std::string start = "GET /" + token_ + "/ HTTP/1.1\r\n";
    ASSERT_EQ(::write(fd, start.data(), start.size()), static_cast<ssize_t>(start.size()));
    trickling.push_back(fd);
  }
  for (int i = 0; i < 400; ++i) {
    const int fd = connect_to_server();
    const std::string request = "GET /" + token_ + "/ HTTP/1.1\r\n" + host() + "\r\n\r\n";
    ASSERT_EQ(::write(fd, request.data(), request.size()), static_cast<ssize_t>(request.size()));
  }
  // A header line every second keeps each trickling connection from ever being idle.
  std::atomic<bool> done = false;
  std::thread trickle([&] {
    for (int round = 0; !done; ++round) {
      for (int fd : trickling) {
        const std::string line = "X-Trickle-" + std::to_string(round) + ": 1\r\n";
        (void)!::send(fd, line.data(), line.size(), MSG_NOSIGNAL);
      }
      for (int i = 0; i < 10 && !done; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  });
  const int fd = connect_to_server();
  const std::string request = "GET /" + token_ + "/ HTTP/1.1\r\n" + host() + "\r\n\r\n";
  ASSERT_EQ(::write(fd, request.data(), request.size()), static_cast<ssize_t>(request.size()));
  EXPECT_EQ(status_line(fd, 30), "HTTP/1.1 200 OK");
  done = true;
  trickle.join();
}

TEST(ServePageTest, APageFolderOfTheEnvironmentIsServedOnlyWithTheTestHooks) {
  gl::testing::TempHome home;
  const auto folder = home.root() / "page";
  gl::testing::write_file(folder / "index.html",
                          "<html><head></head><body>probe page</body></html>");
  gl::testing::ScopedEnv page("GRAINLEDGER_PAGE_DIR", folder.string());
  struct Case {
    std::vector<std::string> args;
    bool folder_served;
  };
  for (const Case& c : {Case{{"--test-hooks"}, true}, Case{{}, false}}) {
    SCOPED_TRACE(c.folder_served ? "with the test hooks" : "without them");
    pid_t pid = -1;
    std::string url;
    ASSERT_NO_FATAL_FAILURE(start_serve(c.args, pid, url));
    gl::http::Request request;
    request.url = url;
    auto reply = gl::http::send(request);
    stop_serve(pid);
    ASSERT_TRUE(reply.ok()) << reply.error();
    EXPECT_EQ(reply->status, 200);
    EXPECT_EQ(reply->body.find("probe page") != std::string::npos, c.folder_served) << reply->body;
  }
}

}  // namespace
