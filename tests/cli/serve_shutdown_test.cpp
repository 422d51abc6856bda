// `grainledger-cli serve` ends on SIGTERM or SIGINT whenever it comes: also while an ExifTool
// install waits on a release server that sends a byte a second, and also the moment the
// address is printed.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>
#include <vector>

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

// What became of one server sent a signal the moment it printed its address.
enum class Ending { kEnded, kPrintedNothing, kHung };

// Starts `serve` with HOME and the XDG folders in `root`, reads its address line, sends it
// `signal` at once and waits for its end; one still running after `limit` is killed.
Ending signal_at_once(const std::filesystem::path& root, int signal,
                      std::chrono::milliseconds limit) {
  std::vector<std::string> env;
  for (char** entry = environ; *entry != nullptr; ++entry) env.emplace_back(*entry);
  for (const char* sub :
       {"home", "home/.local/share", "home/.cache", "home/.config", "home/.local/state", "tmp"}) {
    std::filesystem::create_directories(root / sub);
  }
  env.push_back("HOME=" + (root / "home").string());
  env.push_back("XDG_DATA_HOME=" + (root / "home/.local/share").string());
  env.push_back("XDG_CACHE_HOME=" + (root / "home/.cache").string());
  env.push_back("XDG_CONFIG_HOME=" + (root / "home/.config").string());
  env.push_back("XDG_STATE_HOME=" + (root / "home/.local/state").string());
  env.push_back("TMPDIR=" + (root / "tmp").string());
  std::vector<char*> envp;
  for (auto& entry : env) envp.push_back(entry.data());
  envp.push_back(nullptr);

  int out[2];
  if (::pipe2(out, O_CLOEXEC) != 0) return Ending::kPrintedNothing;
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_adddup2(&files, out[1], 1);
  posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
  char* argv[] = {const_cast<char*>(kCli.c_str()), const_cast<char*>("serve"), nullptr};
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, kCli.c_str(), &files, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&files);
  ::close(out[1]);
  if (spawned != 0) {
    ::close(out[0]);
    return Ending::kPrintedNothing;
  }
  FILE* printed = ::fdopen(out[0], "r");
  char line[256] = {};
  const bool got_line = std::fgets(line, sizeof line, printed) != nullptr;
  if (got_line) ::kill(pid, signal);
  std::fclose(printed);

  // The C library's own declaration lacks C linkage in this release.
  const int ended = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  pollfd exit{ended, POLLIN, 0};
  const bool in_time = ended >= 0 && ::poll(&exit, 1, static_cast<int>(limit.count())) == 1;
  if (ended >= 0) ::close(ended);
  if (!in_time) ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  if (!got_line) return Ending::kPrintedNothing;
  return in_time ? Ending::kEnded : Ending::kHung;
}

// `tries` servers, `at_once` at a time beside `busy` threads that keep cores busy, each sent
// SIGTERM or SIGINT the moment it prints its address: how many hung, and how many printed no
// address. A round ends at its first hang, after which the rest would only lengthen it.
struct RoundResult {
  int hung = 0;
  int silent = 0;
};
RoundResult signal_round(const std::filesystem::path& root, int tries, int at_once, unsigned busy) {
  // Far beyond an ordinary end even on a loaded machine: a server still running then is hung.
  constexpr auto kHangLimit = 20s;
  std::atomic<bool> done = false;
  std::vector<std::thread> load;
  for (unsigned i = 0; i < busy; ++i) {
    load.emplace_back([&done] {
      while (!done.load(std::memory_order_relaxed)) {
      }
    });
  }
  std::atomic<int> next = 0;
  std::atomic<int> hung = 0;
  std::atomic<int> silent = 0;
  std::vector<std::thread> starters;
  for (int i = 0; i < at_once; ++i) {
    starters.emplace_back([&] {
      for (int n = next++; n < tries && hung == 0; n = next++) {
        const Ending ending =
            signal_at_once(root / std::to_string(n), n % 2 == 0 ? SIGTERM : SIGINT, kHangLimit);
        if (ending == Ending::kHung) ++hung;
        if (ending == Ending::kPrintedNothing) ++silent;
      }
    });
  }
  for (auto& starter : starters) starter.join();
  done = true;
  for (auto& thread : load) thread.join();
  return {hung.load(), silent.load()};
}

// Servers sent SIGTERM or SIGINT the moment they print their address all end. The signal then
// often comes before the listening thread has begun to accept, a stop the server once lost,
// waiting in accept for ever. Which load makes that likeliest depends on the cores: few
// servers on an otherwise idle machine on two cores, many beside busy cores on many.
TEST(ServeShutdownTest, ASignalTheMomentTheAddressIsPrintedEndsTheServer) {
  constexpr int kTries = 96;
  const unsigned cores = std::max(2u, std::thread::hardware_concurrency());
  struct Round {
    int at_once;
    unsigned busy;
  };
  const Round rounds[] = {{2, 0}, {4, 1}, {12, cores}};
  gl::testing::TempHome home;
  int round_number = 0;
  for (const Round& round : rounds) {
    const auto result = signal_round(home.root() / std::to_string(round_number++), kTries,
                                     round.at_once, round.busy);
    EXPECT_EQ(result.hung, 0) << round.at_once << " at once beside " << round.busy
                              << " busy threads: servers still running 20 s after the signal";
    EXPECT_EQ(result.silent, 0) << round.at_once << " at once: servers that printed no address";
    if (result.hung != 0) break;
  }
}

}  // namespace
