// `grainledger-cli serve` ends on SIGTERM also while an ExifTool install waits on a release
// server that sends a byte a second.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <regex>
#include <string>
#include <thread>

#include "support/fake_service.h"
#include "support/temp_home.h"

extern char** environ;

namespace {

using namespace std::chrono_literals;

const std::string kCli = std::string(GL_BINARY_DIR) + "/grainledger-cli";
constexpr const char* kLookupPath = "/v1/release/Image-ExifTool";

// Sends one request over a fresh connection and answers the status line.
std::string post(int port, const std::string& path, const std::string& body) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return "";
  }
  const std::string request =
      "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
      "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
      "\r\nConnection: close\r\n\r\n" + body;
  std::string got;
  if (::write(fd, request.data(), request.size()) == static_cast<ssize_t>(request.size())) {
    char buffer[1024];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) got.assign(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  return got.substr(0, got.find("\r\n"));
}

TEST(ServeShutdownTest, SigtermEndsTheServerWhileAnExiftoolDownloadTrickles) {
  gl::testing::TempHome home;
  gl::testing::FakeService release;
  release.reply("GET", kLookupPath,
                {.body = std::string(600, ' '), .chunk_size = 1, .chunk_delay = 1s});
  std::filesystem::create_directories(home.root() / "empty-bin");
  home.set("PATH", home.root() / "empty-bin");
  home.set("GRAINLEDGER_EXIFTOOL_RELEASE_URL", release.url(kLookupPath));

  int out[2];
  ASSERT_EQ(::pipe(out), 0);
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_adddup2(&files, out[1], 1);
  posix_spawn_file_actions_addclose(&files, out[0]);
  char* argv[] = {const_cast<char*>(kCli.c_str()), const_cast<char*>("serve"), nullptr};
  pid_t pid = -1;
  ASSERT_EQ(posix_spawn(&pid, kCli.c_str(), &files, nullptr, argv, environ), 0);
  posix_spawn_file_actions_destroy(&files);
  ::close(out[1]);
  FILE* printed = ::fdopen(out[0], "r");
  char line[256] = {};
  const bool got_line = std::fgets(line, sizeof line, printed) != nullptr;
  std::fclose(printed);
  std::smatch m;
  const std::string url(line);
  const bool matched =
      std::regex_search(url, m, std::regex(R"(http://127\.0\.0\.1:(\d+)/([0-9a-f]+)/)"));
  if (!got_line || !matched) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    FAIL() << "no address printed: " << url;
  }
  const int port = std::stoi(m[1].str());
  const std::string token = m[2].str();

  EXPECT_EQ(post(port, "/" + token + "/call",
                 R"({"id":1,"kind":"invoke","cmd":"ensure_exiftool","args":{}})"),
            "HTTP/1.1 204 No Content");
  for (int i = 0; i < 200 && release.request_count() == 0; ++i) std::this_thread::sleep_for(50ms);
  EXPECT_EQ(release.request_count(), 1u);  // the install is under way

  ::kill(pid, SIGTERM);
  int status = 0;
  pid_t ended = 0;
  for (int i = 0; i < 300 && ended == 0; ++i) {
    ended = ::waitpid(pid, &status, WNOHANG);
    if (ended == 0) std::this_thread::sleep_for(50ms);
  }
  if (ended == 0) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    FAIL() << "serve was still running 15 seconds after SIGTERM";
  }
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
