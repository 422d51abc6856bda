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

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <regex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "core/process/open_files_limit.h"
#include "platform/http.h"
#include "support/image_fixtures.h"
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

// Everything the server sends until it closes the connection or `seconds` pass; `closed`
// tells which.
std::string read_until_closed(int fd, bool& closed, int seconds = 5) {
  std::string got;
  closed = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd ready{fd, POLLIN, 0};
    if (::poll(&ready, 1, 100) <= 0) continue;
    char buffer[4096];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) {
      closed = true;
      break;
    }
    got.append(buffer, static_cast<size_t>(n));
  }
  return got;
}

// The status line of one whole answer with a Content-Length, read to its end so that the
// connection's next answer comes next ("" when none came whole within `seconds`).
std::string whole_answer_status(int fd, int seconds = 5) {
  std::string got;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  std::size_t end = std::string::npos;
  std::size_t length = 0;
  while (std::chrono::steady_clock::now() < deadline) {
    if (end == std::string::npos && (end = got.find("\r\n\r\n")) != std::string::npos) {
      std::smatch m;
      const std::string head = got.substr(0, end);
      if (!std::regex_search(head, m, std::regex("\r\nContent-Length: (\\d+)"))) return "";
      length = std::stoul(m[1].str());
    }
    if (end != std::string::npos && got.size() >= end + 4 + length) {
      return got.substr(0, got.find("\r\n"));
    }
    pollfd ready{fd, POLLIN, 0};
    if (::poll(&ready, 1, 100) <= 0) continue;
    char buffer[4096];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    got.append(buffer, static_cast<size_t>(n));
  }
  return "";
}

// The value of `name` in a response's head ("" when it has none).
std::string header_value(const std::string& response, const std::string& name) {
  const std::string head = response.substr(0, response.find("\r\n\r\n"));
  const std::size_t at = head.find("\r\n" + name + ": ");
  if (at == std::string::npos) return "";
  const std::size_t from = at + name.size() + 4;
  return head.substr(from, head.find("\r\n", from) - from);
}

// The peak and the present resident size of a process, in KiB, from /proc.
struct Memory {
  long peak_kib = -1;
  long now_kib = -1;
};
Memory memory_of(pid_t pid) {
  Memory memory;
  const std::string status = gl::testing::read_file("/proc/" + std::to_string(pid) + "/status");
  std::smatch m;
  if (std::regex_search(status, m, std::regex(R"(VmHWM:\s+(\d+) kB)"))) {
    memory.peak_kib = std::stol(m[1].str());
  }
  if (std::regex_search(status, m, std::regex(R"(VmRSS:\s+(\d+) kB)"))) {
    memory.now_kib = std::stol(m[1].str());
  }
  return memory;
}

// Starts `grainledger-cli serve` with `args` in this process's environment, through
// `launcher` when given (a program that then executes the rest, such as prlimit): its
// process id and the address it prints ("http://127.0.0.1:PORT/TOKEN/").
void start_serve(const std::vector<std::string>& args, pid_t& pid, std::string& url,
                 const std::vector<std::string>& launcher = {}) {
  int out[2];
  ASSERT_EQ(::pipe(out), 0);
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_adddup2(&files, out[1], 1);
  posix_spawn_file_actions_addclose(&files, out[0]);
  std::vector<char*> argv;
  for (const auto& arg : launcher) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(const_cast<char*>(kCli.c_str()));
  argv.push_back(const_cast<char*>("serve"));
  for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  ASSERT_EQ(posix_spawn(&pid, argv[0], &files, nullptr, argv.data(), environ), 0);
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
  // What starts the server, before its own command line.
  virtual std::vector<std::string> launcher() const { return {}; }

  void SetUp() override {
    std::string url;
    ASSERT_NO_FATAL_FAILURE(start_serve({}, pid_, url, launcher()));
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

  // A connection that stays open until the end of the test, from `from` when given (another
  // loopback address: another peer to the server).
  int connect_to_server(const char* from = nullptr) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (from) {
      sockaddr_in source{};
      source.sin_family = AF_INET;
      ::inet_pton(AF_INET, from, &source.sin_addr);
      EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&source), sizeof source), 0) << from;
    }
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
  gl::testing::write_file(
      home_.home() / "frame.jpg",
      gl::testing::image_bytes(std::string("\xFF\xD8\xFF\xE0 a photo", 12), 300));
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

// An asset is sent only when its first bytes are those of the type its name claims, and
// then exactly as it is on disk.
TEST_F(ServeTest, AnAssetIsServedOnlyAsTheImageItsNameClaims) {
  using gl::testing::image_bytes;
  using gl::testing::kRawBytes;
  struct Case {
    const char* name;
    std::string bytes;
    const char* status;
  };
  const Case cases[] = {
      {"photo.jpg", image_bytes(std::string("\xFF\xD8\xFF\xE1 exif", 9), 300), "HTTP/1.1 200 OK"},
      {"scan.TIF", image_bytes(std::string("II*\0 strips", 11), 300), "HTTP/1.1 200 OK"},
      {"scan-mm.tiff", image_bytes(std::string("MM\0* strips", 11), 300), "HTTP/1.1 200 OK"},
      {"shot.png", image_bytes(std::string("\x89PNG\r\n\x1A\n chunks", 15), 300),
       "HTTP/1.1 200 OK"},
      {"raw.orf", image_bytes(std::string("IIRO raw", 8), kRawBytes), "HTTP/1.1 200 OK"},
      {"raw.raf", image_bytes("FUJIFILMCCD-RAW 0201", kRawBytes), "HTTP/1.1 200 OK"},
      {"raw.cr3",
       image_bytes(std::string("\0\0\0\x18"
                               "ftypcrx ",
                               12),
                   kRawBytes),
       "HTTP/1.1 200 OK"},
      {"page.jpg", "<html><script>alert(1)</script>", "HTTP/1.1 403 Forbidden"},
      {"png-as.jpg", image_bytes(std::string("\x89PNG\r\n\x1A\n chunks", 15), 300),
       "HTTP/1.1 403 Forbidden"},
      {"jpeg-as.png", image_bytes(std::string("\xFF\xD8\xFF\xE1 exif", 9), 300),
       "HTTP/1.1 403 Forbidden"},
      {"empty.jpg", "", "HTTP/1.1 403 Forbidden"},
      {"short.tif", "II", "HTTP/1.1 403 Forbidden"},
      {"cut.jpg", "\xFF\xD8\xFF", "HTTP/1.1 403 Forbidden"},
      {"jpeg-as.tif", image_bytes(std::string("\xFF\xD8\xFF\xE1 exif", 9), 300),
       "HTTP/1.1 403 Forbidden"},
  };
  for (const Case& c : cases) {
    gl::testing::write_file(home_.home() / c.name, c.bytes);
    const int fd = connect_to_server();
    const std::string request = "GET /" + token_ + "/asset?path=" + home_.home().string() + "/" +
                                c.name + " HTTP/1.1\r\n" + host() + "\r\nConnection: close\r\n\r\n";
    ASSERT_EQ(::write(fd, request.data(), request.size()), static_cast<ssize_t>(request.size()));
    bool closed = false;
    const std::string response = read_until_closed(fd, closed);
    EXPECT_EQ(response.substr(0, response.find("\r\n")), c.status) << c.name;
    if (std::string_view(c.status).ends_with("200 OK")) {
      EXPECT_EQ(response.substr(response.find("\r\n\r\n") + 4), c.bytes) << c.name;
    }
  }
}

// Every head that two readers could read differently is refused with 400 and the connection
// closed; the forms the standard allows still pass.
TEST_F(ServeTest, MalformedRequestHeadsAreRefusedAndClosed) {
  struct Case {
    const char* name;
    std::string lines;  // between the Host line and the blank line
    const char* status;
  };
  const Case cases[] = {
      {"two differing lengths", "Content-Length: 0\r\nContent-Length: 4\r\n",
       "HTTP/1.1 400 Bad Request"},
      {"a signed length", "Content-Length: +0\r\n", "HTTP/1.1 400 Bad Request"},
      {"two numbers in one length", "Content-Length: 0 0\r\n", "HTTP/1.1 400 Bad Request"},
      {"a list of lengths", "Content-Length: 0, 0\r\n", "HTTP/1.1 400 Bad Request"},
      {"a length that is no number", "Content-Length: zero\r\n", "HTTP/1.1 400 Bad Request"},
      {"an empty length", "Content-Length:\r\n", "HTTP/1.1 400 Bad Request"},
      {"a bare CR", "X-One: 1\rX-Two: 2\r\n", "HTTP/1.1 400 Bad Request"},
      {"a bare LF", "X-One: 1\nContent-Length: 4\r\n", "HTTP/1.1 400 Bad Request"},
      {"a NUL", std::string("X-One: a\0b\r\n", 12), "HTTP/1.1 400 Bad Request"},
      {"a line without a colon", "Just some words\r\n", "HTTP/1.1 400 Bad Request"},
      {"a blank before the colon", "Content-Length : 0\r\n", "HTTP/1.1 400 Bad Request"},
      {"a folded line", "X-One: 1\r\n  continued\r\n", "HTTP/1.1 400 Bad Request"},
      {"a length with blanks around it", "Content-Length: \t0 \r\n", "HTTP/1.1 200 OK"},
      {"the same length twice", "Content-Length: 0\r\nContent-Length: 0\r\n", "HTTP/1.1 200 OK"},
      {"an empty value", "X-Empty:\r\n", "HTTP/1.1 200 OK"},
  };
  for (const Case& c : cases) {
    const int fd = connect_to_server();
    const std::string request = "GET /" + token_ + "/ HTTP/1.1\r\n" + host() + "\r\n" + c.lines +
                                "Connection: close\r\n\r\n";
    ASSERT_EQ(::write(fd, request.data(), request.size()), static_cast<ssize_t>(request.size()));
    bool closed = false;
    const std::string response = read_until_closed(fd, closed);
    EXPECT_EQ(response.substr(0, response.find("\r\n")), c.status) << c.name;
    EXPECT_TRUE(closed) << c.name;
  }
}

// After a refusal that may leave part of the request unread (the HTTP library's 400s, a
// transfer coding other than one chunked, a refused request with a body) the connection is
// closed: nothing after it is answered as another request. One chunked coding is served and
// the connection read on.
TEST_F(ServeTest, ARefusalThatMayLeaveBytesUnreadIsTheLastAnswerOnItsConnection) {
  const std::string call = R"({"kind":"invoke","id":1,"cmd":"is_debug_enabled","args":{}})";
  char size[16];
  std::snprintf(size, sizeof size, "%zx", call.size());
  const std::string chunked_call = std::string(size) + "\r\n" + call + "\r\n0\r\n\r\n";
  const std::string post = "POST /" + token_ + "/call HTTP/1.1\r\n" + host() + "\r\n";
  const std::string next =
      "GET /" + token_ + "/ HTTP/1.1\r\n" + host() + "\r\nConnection: close\r\n\r\n";
  struct Case {
    const char* name;
    std::string request;
    const char* status;
    int answers;  // on the connection, the request sent after it included
  };
  const Case cases[] = {
      {"a tab in the request line", "GET\t/" + token_ + "/ HTTP/1.1\r\n" + host() + "\r\n\r\n",
       "HTTP/1.1 400 Bad Request", 1},
      {"HTTP/1.2", "GET /" + token_ + "/ HTTP/1.2\r\n" + host() + "\r\n\r\n",
       "HTTP/1.1 400 Bad Request", 1},
      {"a lower-case method", "get /" + token_ + "/ HTTP/1.1\r\n" + host() + "\r\n\r\n",
       "HTTP/1.1 400 Bad Request", 1},
      {"an unknown method", "BREW /" + token_ + "/ HTTP/1.1\r\n" + host() + "\r\n\r\n",
       "HTTP/1.1 400 Bad Request", 1},
      {"a header line of 60 KiB",
       "GET /" + token_ + "/ HTTP/1.1\r\n" + host() + "\r\nX-Long: " + std::string(60 * 1024, 'a') +
           "\r\n\r\n",
       "HTTP/1.1 400 Bad Request", 1},
      {"gzip with a length", post + "Transfer-Encoding: gzip\r\nContent-Length: 2\r\n\r\n{}",
       "HTTP/1.1 400 Bad Request", 1},
      {"chunked twice in one line",
       post + "Transfer-Encoding: chunked, chunked\r\n\r\n" + chunked_call,
       "HTTP/1.1 400 Bad Request", 1},
      {"chunked twice in two lines",
       post + "Transfer-Encoding: chunked\r\nTransfer-Encoding: chunked\r\n\r\n" + chunked_call,
       "HTTP/1.1 400 Bad Request", 1},
      {"a coding that ends in chunked", post + "Transfer-Encoding: xchunked\r\n\r\n" + chunked_call,
       "HTTP/1.1 400 Bad Request", 1},
      {"chunked beside a length",
       post + "Transfer-Encoding: chunked\r\nContent-Length: " +
           std::to_string(chunked_call.size()) + "\r\n\r\n" + chunked_call,
       "HTTP/1.1 400 Bad Request", 1},
      // The body is a whole request of its own, which must never be answered.
      {"a body refused unread",
       "POST /wrong-token/call HTTP/1.1\r\n" + host() +
           "\r\nContent-Length: " + std::to_string(next.size()) + "\r\n\r\n" + next,
       "HTTP/1.1 403 Forbidden", 1},
      {"one chunked coding", post + "Transfer-Encoding: Chunked\r\n\r\n" + chunked_call,
       "HTTP/1.1 204 No Content", 2},
  };
  for (const Case& c : cases) {
    const int fd = connect_to_server();
    const std::string bytes = c.request + next;
    ASSERT_EQ(::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(bytes.size()))
        << c.name;
    bool closed = false;
    const std::string response = read_until_closed(fd, closed);
    EXPECT_EQ(response.substr(0, response.find("\r\n")), c.status) << c.name;
    int answers = 0;
    for (std::size_t at = response.find("HTTP/1.1 "); at != std::string::npos;
         at = response.find("HTTP/1.1 ", at + 1)) {
      ++answers;
    }
    EXPECT_EQ(answers, c.answers) << c.name;
    EXPECT_TRUE(closed) << c.name;
    if (c.answers == 1) {
      EXPECT_EQ(header_value(response, "Connection"), "close") << c.name;
    }
  }
}

// A chunk size is hexadecimal digits alone, an extension after a ";" allowed; the forms the
// HTTP library's number reading takes too ("0x41" and "+41" as 65, blanks around) are refused
// with 400 and the connection closed.
TEST_F(ServeTest, AChunkSizeIsHexadecimalDigitsWithAnOptionalExtension) {
  std::string call = R"({"kind":"invoke","id":1,"cmd":"is_debug_enabled","args":{}})";
  call.resize(0x41, ' ');
  const std::string post = "POST /" + token_ + "/call HTTP/1.1\r\n" + host() +
                           "\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n";
  struct Case {
    const char* size_line;
    const char* status;
  };
  const Case cases[] = {
      {"41", "HTTP/1.1 204 No Content"},
      {"41;ext", "HTTP/1.1 204 No Content"},
      {"41;name=\"a value\"", "HTTP/1.1 204 No Content"},
      {"0041", "HTTP/1.1 204 No Content"},
      {"0x41", "HTTP/1.1 400 Bad Request"},
      {"41 ", "HTTP/1.1 400 Bad Request"},
      {" 41", "HTTP/1.1 400 Bad Request"},
      {"+41", "HTTP/1.1 400 Bad Request"},
      {"41 ;ext", "HTTP/1.1 400 Bad Request"},
      {";ext", "HTTP/1.1 400 Bad Request"},
      {"", "HTTP/1.1 400 Bad Request"},
  };
  for (const Case& c : cases) {
    const int fd = connect_to_server();
    const std::string request = post + c.size_line + "\r\n" + call + "\r\n0\r\n\r\n";
    ASSERT_EQ(::send(fd, request.data(), request.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(request.size()));
    bool closed = false;
    const std::string response = read_until_closed(fd, closed);
    EXPECT_EQ(response.substr(0, response.find("\r\n")), c.status) << '"' << c.size_line << '"';
    EXPECT_TRUE(closed) << '"' << c.size_line << '"';
  }
}

// A Content-Length over the body limit is answered 413 from the head, before the client has
// sent any of the body (the body's time limit is 30 s), and the connection closed.
TEST_F(ServeTest, ALengthOverTheBodyLimitIsRefusedFromTheHead) {
  const int fd = connect_to_server();
  const std::string request = "POST /" + token_ + "/call HTTP/1.1\r\n" + host() +
                              "\r\nContent-Type: application/json\r\nContent-Length: " +
                              std::to_string(16 * 1024 * 1024 + 1) + "\r\n\r\n";
  ASSERT_EQ(::send(fd, request.data(), request.size(), MSG_NOSIGNAL),
            static_cast<ssize_t>(request.size()));
  bool closed = false;
  const std::string response = read_until_closed(fd, closed, 10);
  EXPECT_EQ(response.substr(0, response.find("\r\n")), "HTTP/1.1 413 Payload Too Large");
  EXPECT_TRUE(closed);
}

// A chunk size that takes the body past the limit is answered 413 as soon as its size line has
// come, without its data (the body's time limit is 30 s), and the connection closed: in one
// chunk of 16 MiB + 1 byte, or of 2^63 - 1 bytes.
TEST_F(ServeTest, AChunkPastTheBodyLimitIsRefusedFromItsSize) {
  const std::string post =
      "POST /" + token_ + "/call HTTP/1.1\r\n" + host() +
      "\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n";
  for (const char* size_line : {"1000001", "7fffffffffffffff"}) {
    const int fd = connect_to_server();
    const std::string request = post + size_line + "\r\n";
    ASSERT_EQ(::send(fd, request.data(), request.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(request.size()));
    bool closed = false;
    const std::string response = read_until_closed(fd, closed, 10);
    EXPECT_EQ(response.substr(0, response.find("\r\n")), "HTTP/1.1 413 Payload Too Large")
        << size_line;
    EXPECT_EQ(response.substr(response.find("\r\n\r\n") + 4), "Request body too large")
        << size_line;
    EXPECT_TRUE(closed) << size_line;
  }
}

// A flood of connections that send nothing: the page's kept-alive connection, one that has
// begun its head and one of another peer all stay, and each is answered.
TEST_F(ServeTest, AFloodOfSilentConnectionsDropsNoneThatCarriedTheTokenOrBeganOrCameFromElsewhere) {
  const std::string request = "GET /" + token_ + "/ HTTP/1.1\r\n" + host() + "\r\n\r\n";
  auto ask = [&](int fd, const std::string& bytes) {
    EXPECT_EQ(::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(bytes.size()));
    return whole_answer_status(fd);
  };
  const int other_peer = connect_to_server("127.0.0.2");
  const int begun = connect_to_server();
  const std::string half = request.substr(0, 10);
  ASSERT_EQ(::send(begun, half.data(), half.size(), MSG_NOSIGNAL),
            static_cast<ssize_t>(half.size()));
  const int page = connect_to_server();
  ASSERT_EQ(ask(page, request), "HTTP/1.1 200 OK");
  // Past both the cap of one peer and the cap of all.
  for (int i = 0; i < 600; ++i) connect_to_server();
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  EXPECT_EQ(ask(page, request), "HTTP/1.1 200 OK");
  EXPECT_EQ(ask(begun, request.substr(half.size())), "HTTP/1.1 200 OK");
  EXPECT_EQ(ask(other_peer, request), "HTTP/1.1 200 OK");
}

// The page's policy, no sniffing and no referrer on every answer; the Keep-Alive header
// gives the time after which the server really closes an idle connection.
TEST_F(ServeTest, AnswersCarryThePagesPolicyAndTheRealKeepAliveTime) {
  const int fd = connect_to_server();
  const std::string request = "GET /" + token_ + "/ HTTP/1.1\r\n" + host() + "\r\n\r\n";
  ASSERT_EQ(::write(fd, request.data(), request.size()), static_cast<ssize_t>(request.size()));
  const auto sent = std::chrono::steady_clock::now();
  bool closed = false;
  const std::string response = read_until_closed(fd, closed, 10);
  const auto open_for = std::chrono::steady_clock::now() - sent;
  EXPECT_EQ(response.substr(0, response.find("\r\n")), "HTTP/1.1 200 OK");
  EXPECT_EQ(header_value(response, "X-Content-Type-Options"), "nosniff");
  EXPECT_EQ(header_value(response, "Referrer-Policy"), "no-referrer");
  EXPECT_EQ(header_value(response, "Content-Security-Policy").rfind("default-src 'self'; ", 0), 0u)
      << response.substr(0, 2000);
  EXPECT_EQ(header_value(response, "Keep-Alive"), "timeout=2, max=100");
  // Closed by the server once idle for the time it announced, not before.
  EXPECT_TRUE(closed);
  EXPECT_GE(open_for, std::chrono::milliseconds(1900));
}

// Connections without a token that keep reconnecting and never finish their head cost no
// worker: real requests are answered meanwhile as at any other time.
TEST_F(ServeTest, AReconnectingTrickleDoesNotDelayRealRequests) {
  constexpr int kTricklers = 300;
  std::atomic<bool> done = false;
  // Each one sends a byte now and then and connects again as soon as the server drops it,
  // all of them at once (connecting without waiting).
  std::thread trickle([&] {
    struct Trickler {
      int fd = -1;
      bool connecting = false;
    };
    auto reconnect = [this](Trickler& t) {
      if (t.fd >= 0) ::close(t.fd);
      t.fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
      sockaddr_in address{};
      address.sin_family = AF_INET;
      address.sin_port = htons(static_cast<uint16_t>(port_));
      address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      (void)::connect(t.fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
      t.connecting = true;
    };
    std::vector<Trickler> tricklers(kTricklers);
    for (auto& t : tricklers) reconnect(t);
    auto next_byte = std::chrono::steady_clock::now();
    while (!done) {
      std::vector<pollfd> ready;
      for (const auto& t : tricklers) {
        ready.push_back(pollfd{t.fd, static_cast<short>(t.connecting ? POLLOUT : POLLIN), 0});
      }
      ::poll(ready.data(), ready.size(), 20);
      const bool byte_due = std::chrono::steady_clock::now() >= next_byte;
      if (byte_due) next_byte += std::chrono::milliseconds(200);
      for (std::size_t i = 0; i < tricklers.size(); ++i) {
        Trickler& t = tricklers[i];
        if (t.connecting) {
          if (ready[i].revents == 0) continue;
          int error = 0;
          socklen_t length = sizeof error;
          ::getsockopt(t.fd, SOL_SOCKET, SO_ERROR, &error, &length);
          if (error != 0 || ::send(t.fd, "GET /", 5, MSG_NOSIGNAL) != 5) {
            reconnect(t);
          } else {
            t.connecting = false;
          }
          continue;
        }
        char sink[256];
        if (ready[i].revents != 0 && ::recv(t.fd, sink, sizeof sink, 0) <= 0) {
          reconnect(t);
        } else if (byte_due) {
          (void)!::send(t.fd, "X", 1, MSG_NOSIGNAL);
        }
      }
    }
    for (const auto& t : tricklers) ::close(t.fd);
  });
  std::this_thread::sleep_for(std::chrono::seconds(2));
  for (int i = 0; i < 8; ++i) {
    const int fd = connect_to_server();
    const std::string request = "GET /" + token_ + "/ HTTP/1.1\r\n" + host() + "\r\n\r\n";
    ASSERT_EQ(::write(fd, request.data(), request.size()), static_cast<ssize_t>(request.size()));
    // Well below the seconds a request waited behind such a trickle.
    EXPECT_EQ(status_line(fd, 2), "HTTP/1.1 200 OK") << i;
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
  }
  done = true;
  trickle.join();
}

// Sends `request` over a fresh connection and reads the whole answer until the server
// closes; answers the status line and counts the bytes in `received`.
std::string exchange(int port, const std::string& request, std::size_t& received) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  received = 0;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return "";
  }
  std::size_t sent = 0;
  while (sent < request.size()) {
    const ssize_t n = ::send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) break;
    sent += static_cast<std::size_t>(n);
  }
  std::string head;
  std::vector<char> buffer(1 << 20);
  for (;;) {
    const ssize_t n = ::recv(fd, buffer.data(), buffer.size(), 0);
    if (n <= 0) break;
    if (head.size() < 256) head.append(buffer.data(), std::min<std::size_t>(n, 256));
    received += static_cast<std::size_t>(n);
  }
  ::close(fd);
  return head.substr(0, head.find("\r\n"));
}

void report_peak(const char* flood, const Memory& memory) {
  std::printf("%s: serve's peak RSS %ld MiB, %ld MiB after\n", flood, memory.peak_kib / 1024,
              memory.now_kib / 1024);
  ::testing::Test::RecordProperty("peak_rss_mib", std::to_string(memory.peak_kib / 1024));
}

constexpr long kMemoryLimitKib = 1024 * 1024;

// 32 calls at once, each a body of 13 MB holding 200,000 JSON values, as a page (or anything
// with the token) may send.
TEST_F(ServeTest, AFloodOfLargeBodiesStaysUnderAGigabyte) {
  constexpr int kCalls = 32;
  std::string values;
  const std::string value = "\"" + std::string(64, 'v') + "\",";
  for (int i = 0; i < 200000; ++i) values += value;
  values.pop_back();
  std::vector<std::thread> callers;
  std::atomic<int> answered = 0;
  for (int i = 0; i < kCalls; ++i) {
    callers.emplace_back([&, i] {
      const std::string body = R"({"kind":"invoke","id":)" + std::to_string(i) +
                               R"(,"cmd":"is_debug_enabled","args":{"pad":[)" + values + "]}}";
      const std::string request =
          "POST /" + token_ + "/call HTTP/1.1\r\n" + host() +
          "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
          "\r\nConnection: close\r\n\r\n" + body;
      std::size_t received = 0;
      if (exchange(port_, request, received) == "HTTP/1.1 204 No Content") ++answered;
    });
  }
  for (auto& caller : callers) caller.join();
  EXPECT_EQ(answered, kCalls);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const Memory memory = memory_of(pid_);
  report_peak("32 bodies of 13 MB", memory);
  EXPECT_GT(memory.peak_kib, 0);
  EXPECT_LT(memory.peak_kib, kMemoryLimitKib);
  // Given back once done, not kept for the rest of the run.
  EXPECT_LT(memory.now_kib, kMemoryLimitKib / 4);
}

// 8 readers at once of a 480 MB image (sparse on disk: a TIFF header, then nothing).
TEST_F(ServeTest, AFloodOfLargeAssetReadsStaysUnderAGigabyte) {
  constexpr int kReaders = 8;
  constexpr std::size_t kSize = 480u * 1024 * 1024;
  const auto image = home_.home() / "large scan.tif";
  gl::testing::write_file(image, std::string("II*\0", 4));
  std::filesystem::resize_file(image, kSize);
  std::vector<std::thread> readers;
  std::atomic<int> whole = 0;
  for (int i = 0; i < kReaders; ++i) {
    readers.emplace_back([&] {
      const std::string request = "GET /" + token_ + "/asset?path=" + home_.home().string() +
                                  "/large%20scan.tif HTTP/1.1\r\n" + host() +
                                  "\r\nConnection: close\r\n\r\n";
      std::size_t received = 0;
      if (exchange(port_, request, received) == "HTTP/1.1 200 OK" && received > kSize) ++whole;
    });
  }
  for (auto& reader : readers) reader.join();
  EXPECT_EQ(whole, kReaders);
  const Memory memory = memory_of(pid_);
  report_peak("8 reads of a 480 MB image", memory);
  EXPECT_GT(memory.peak_kib, 0);
  EXPECT_LT(memory.peak_kib, kMemoryLimitKib);
}

// The soft and hard limits of open files of the process `pid`, from /proc ("" when unread).
std::string open_files_limits(pid_t pid) {
  const std::string limits = gl::testing::read_file("/proc/" + std::to_string(pid) + "/limits");
  std::smatch m;
  if (!std::regex_search(limits, m, std::regex(R"(Max open files\s+(\d+)\s+(\d+))"))) return "";
  return m[1].str() + " " + m[2].str();
}

// `serve` started with the usual limit of 1,024 open files, soft and hard alike.
class ServeAtTheUsualFileLimitTest : public ServeTest {
 protected:
  std::vector<std::string> launcher() const override {
    return {"/usr/bin/prlimit", "--nofile=1024", "--"};
  }
};

// A flood without the token from four loopback addresses, 300 silent connections each and
// each connected again as soon as the server drops it, while the page saves presets over new
// connections: every save is answered, none with "Too many open files".
TEST_F(ServeAtTheUsualFileLimitTest, ASilentFloodLeavesThePagesSavesAnswered) {
  constexpr int kPeers = 4;
  constexpr int kPerPeer = 300;
  constexpr int kSaves = 40;
  // This process holds the flood's end of every connection.
  gl::open_files::raise_soft_limit();
  if (gl::open_files::soft_limit() < kPeers * kPerPeer + 256) {
    GTEST_SKIP() << "this process may open only " << gl::open_files::soft_limit() << " files";
  }
  ASSERT_EQ(open_files_limits(pid_), "1024 1024");

  // The page's event stream, on which the answers come.
  const int events = connect_to_server();
  const std::string subscribe = "GET /" + token_ + "/events HTTP/1.1\r\n" + host() + "\r\n\r\n";
  ASSERT_EQ(::send(events, subscribe.data(), subscribe.size(), MSG_NOSIGNAL),
            static_cast<ssize_t>(subscribe.size()));
  std::mutex stream_mutex;
  std::string stream;
  std::atomic<bool> done = false;
  std::thread listener([&] {
    while (!done) {
      pollfd ready{events, POLLIN, 0};
      if (::poll(&ready, 1, 100) <= 0) continue;
      char buffer[16384];
      const ssize_t n = ::recv(events, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      std::lock_guard lock(stream_mutex);
      stream.append(buffer, static_cast<std::size_t>(n));
    }
  });

  std::atomic<int> connected = 0;
  std::thread flood([&] {
    auto connect_from = [this](int peer) {
      const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
      sockaddr_in source{};
      source.sin_family = AF_INET;
      source.sin_addr.s_addr = htonl(INADDR_LOOPBACK + 1 + static_cast<uint32_t>(peer));
      (void)::bind(fd, reinterpret_cast<sockaddr*>(&source), sizeof source);
      sockaddr_in address{};
      address.sin_family = AF_INET;
      address.sin_port = htons(static_cast<uint16_t>(port_));
      address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      (void)::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
      return fd;
    };
    std::vector<int> fds;
    for (int peer = 0; peer < kPeers; ++peer) {
      for (int i = 0; i < kPerPeer; ++i) fds.push_back(connect_from(peer));
    }
    connected = static_cast<int>(fds.size());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    std::vector<pollfd> ready(fds.size());
    while (!done && std::chrono::steady_clock::now() < deadline) {
      for (std::size_t i = 0; i < fds.size(); ++i) ready[i] = pollfd{fds[i], POLLIN, 0};
      if (::poll(ready.data(), ready.size(), 50) <= 0) continue;
      for (std::size_t i = 0; i < fds.size(); ++i) {
        if (ready[i].revents == 0) continue;
        char sink[256];
        if (::recv(fds[i], sink, sizeof sink, 0) > 0) continue;
        ::close(fds[i]);
        fds[i] = connect_from(static_cast<int>(i) / kPerPeer);
      }
    }
    for (int fd : fds) ::close(fd);
  });
  while (connected == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));

  for (int i = 0; i < kSaves; ++i) {
    const std::string body =
        R"({"kind":"invoke","id":)" + std::to_string(1000 + i) +
        R"(,"cmd":"save_film_preset","args":{"preset":{"id":"new","name":"Portra )" +
        std::to_string(i) +
        R"(","manufacturer":"Kodak","film_name":"Portra","iso":"400","format":"135",)"
        R"("created":"2026-01-01T00:00:00Z","modified":"2026-01-01T00:00:00Z"}}})";
    const std::string request =
        "POST /" + token_ + "/call HTTP/1.1\r\n" + host() +
        "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
        "\r\n\r\n" + body;
    const int fd = connect_to_server();
    ASSERT_EQ(::send(fd, request.data(), request.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(request.size()));
    EXPECT_EQ(status_line(fd, 20), "HTTP/1.1 204 No Content") << "save " << i;
    ::shutdown(fd, SHUT_RDWR);
  }
  auto answered = [&](int i) {
    std::lock_guard lock(stream_mutex);
    return stream.find(R"("id":)" + std::to_string(1000 + i) + ",") != std::string::npos;
  };
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!answered(kSaves - 1) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  done = true;
  flood.join();
  listener.join();
  for (int i = 0; i < kSaves; ++i) {
    EXPECT_NE(stream.find(R"("id":)" + std::to_string(1000 + i) + R"(,"ok":)"), std::string::npos)
        << "save " << i;
  }
  EXPECT_EQ(stream.find("Too many open files"), std::string::npos) << stream.substr(0, 2000);
}

// Started with a soft limit below its hard one, the server raises it to the hard one.
TEST(ServeFileLimitTest, TheSoftLimitOfOpenFilesIsRaisedToTheHardOneAtStart) {
  gl::testing::TempHome home;
  pid_t pid = -1;
  std::string url;
  ASSERT_NO_FATAL_FAILURE(
      start_serve({}, pid, url, {"/usr/bin/prlimit", "--nofile=512:4096", "--"}));
  const std::string limits = open_files_limits(pid);
  stop_serve(pid);
  EXPECT_EQ(limits, "4096 4096");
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
