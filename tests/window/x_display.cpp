// Xvfb for one test, and the program's child processes.
#include "window/x_display.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "core/process/process.h"

namespace gl::testing {

namespace {

// Starts Xvfb and the programs under test with fork and exec, and offers the polling and X tools
// that the window tests use to look at them. XDisplay sets DISPLAY for the test process, so
// children and tools started later inherit it and reach the private server. A Child keeps the
// status of its process once it has been collected: the exit code, or 128 plus the signal number,
// so a SIGKILL gives 137. The text helpers return an empty string when there is nothing to read.
std::optional<int> status_of(int raw) {
  if (WIFEXITED(raw)) return WEXITSTATUS(raw);
  if (WIFSIGNALED(raw)) return 128 + WTERMSIG(raw);
  return std::nullopt;
}

}  // namespace

XDisplay::XDisplay() {
  auto server = process::find_executable("Xvfb");
  // Each early return in this constructor leaves name_ and display_ unset, so DISPLAY is not
  // changed.
  if (!server) return;
  int fds[2];
  if (::pipe(fds) != 0) return;
  pid_ = ::fork();
  if (pid_ == 0) {
    ::dup2(fds[1], 3);
    // Descriptor 3 is now the pipe's write end, where -displayfd makes the server write the
    // display number it has picked. Letting it choose avoids clashes between tests that run at
    // once.
    int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 0);
    ::dup2(null, 1);
    ::dup2(null, 2);
    ::execl(server->c_str(), "Xvfb", "-displayfd", "3", "-screen", "0", "1280x1024x24", "-nolisten",
            "tcp", "-noreset", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(fds[1]);
  if (pid_ < 0) {
    ::close(fds[0]);
    return;
  }
  std::string number;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  // Reads one character at a time up to the newline, so "99" and a line end give ":99". The parent
  // has closed its own write end, so a server that dies causes an end of file and stops the loop
  // early. The 100 ms poll keeps the deadline checked while nothing arrives.
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd ready{fds[0], POLLIN, 0};
    if (::poll(&ready, 1, 100) <= 0) continue;
    char c;
    if (::read(fds[0], &c, 1) != 1) break;
    if (c == '\n') break;
    number += c;
  }
  ::close(fds[0]);
  if (number.empty()) return;
  name_ = ":" + number;
  display_.emplace("DISPLAY", name_);
  no_a11y_.emplace("NO_AT_BRIDGE", "1");
}

XDisplay::~XDisplay() {
  // The environment is restored before the server goes, and the waitpid below then collects the
  // process so that no zombie is left.
  display_.reset();
  no_a11y_.reset();
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    int raw = 0;
    ::waitpid(pid_, &raw, 0);
  }
}

Child::Child(const std::filesystem::path& program, const std::vector<std::string>& args,
             const std::filesystem::path& out_file, const std::filesystem::path& err_file) {
  std::vector<std::string> argv_text{program.string()};
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  pid_ = ::fork();
  if (pid_ == 0) {
    // Earlier contents are cut off, so the files hold the output of this run alone.
    int out = ::open(out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = ::open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int null = ::open("/dev/null", O_RDONLY);
    ::dup2(null, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    std::vector<char*> argv;
    for (auto& text : argv_text) argv.push_back(text.data());
    // execv needs a null pointer at the end of the list. If it fails, the child leaves with 127,
    // as a shell does for a command it cannot find.
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
}

Child::~Child() { kill(); }

std::optional<int> Child::wait_for(std::chrono::milliseconds timeout) {
  // A process can be collected only once, so its status is kept and later calls return it.
  if (status_) return status_;
  if (pid_ <= 0) return std::nullopt;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    int raw = 0;
    pid_t done = ::waitpid(pid_, &raw, WNOHANG);
    if (done == pid_) {
      status_ = status_of(raw);
      return status_;
    }
    // The deadline is tested after the waitpid, so a timeout of 0 still looks once; running()
    // relies on this.
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

bool Child::running() { return !wait_for(std::chrono::milliseconds(0)); }

void Child::kill() {
  // Once the process has been collected, its number may belong to another one, so no signal is
  // sent then.
  if (pid_ <= 0 || status_) return;
  ::kill(pid_, SIGKILL);
  int raw = 0;
  ::waitpid(pid_, &raw, 0);
  status_ = status_of(raw);
}

void Child::signal(int number) {
  if (pid_ > 0 && !status_) ::kill(pid_, number);
}

std::string read_text(const std::filesystem::path& path) {
  // A file that does not exist yet reads as empty text, so wait_for_text can start before the
  // program has created its log.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

bool wait_for_text(const std::filesystem::path& path, const std::string& needle,
                   std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    if (read_text(path).find(needle) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // A last look catches text that was written during the final pause.
  return read_text(path).find(needle) != std::string::npos;
}

std::filesystem::path output_dir() {
  std::filesystem::path dir = std::filesystem::path(GL_BINARY_DIR) / "test-output" / "window";
  std::error_code ignored;
  std::filesystem::create_directories(dir, ignored);
  return dir;
}

bool screenshot(const std::filesystem::path& png) {
  auto import = process::find_executable("import");
  if (!import) return false;
  process::Command command;
  command.program = *import;
  command.args = {"-window", "root", png.string()};
  auto ran = process::run(command);
  return ran && ran->success();
}

std::string window_list() {
  auto xwininfo = process::find_executable("xwininfo");
  if (!xwininfo) return "";
  process::Command command;
  command.program = *xwininfo;
  command.args = {"-root", "-tree"};
  auto ran = process::run(command);
  return ran ? ran->stdout_text : "";
}

std::string window_icon_property(const std::string& title) {
  auto xprop = process::find_executable("xprop");
  if (!xprop) return "";
  process::Command command;
  command.program = *xprop;
  command.args = {"-name", title, "_NET_WM_ICON"};
  auto ran = process::run(command);
  return ran ? ran->stdout_text : "";
}

}  // namespace gl::testing
