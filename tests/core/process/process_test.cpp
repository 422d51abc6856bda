// Child processes: argument lists, lookup along PATH, both streams drained, start failures.
#include "core/process/process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <future>
#include <iterator>
#include <optional>
#include <thread>
#include <vector>

#include "core/unique_fd.h"
#include "support/expect.h"
#include "support/temp_home.h"
#include "support/test_files.h"

namespace gl::process {
namespace {

using gl::testing::read_file;

Command sh(std::string script) { return Command{"/bin/sh", {"-c", std::move(script)}, {}, {}, {}}; }

// Runs the command on another thread; a child that makes the runner hang ends the test
// binary with a message instead of leaving ctest to its time-out.
Output run_with_deadline(const Command& command) {
  auto done = std::make_shared<std::promise<Result<Output>>>();
  auto future = done->get_future();
  std::thread([done, command] { done->set_value(run(command)); }).detach();
  if (future.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
    std::fprintf(stderr, "process::run did not return within 60 s (deadlock)\n");
    std::_Exit(1);
  }
  auto result = future.get();
  EXPECT_TRUE(result.ok()) << (result.ok() ? "" : result.error());
  return result.ok() ? std::move(result).value() : Output{};
}

class ProcessTest : public ::testing::Test {
 protected:
  testing::TempHome env_;
};

// Waits up to 20 s for `path` to be written, and answers what it holds.
std::string wait_for_file(const std::filesystem::path& path) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!std::filesystem::exists(path) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return read_file(path);
}

// Whether the process `pid` still runs (a zombie, ended but not yet reaped, does not).
bool runs(const std::string& pid) {
  std::ifstream stat("/proc/" + pid + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return false;
  const std::size_t end = line.rfind(')');
  return end != std::string::npos && end + 2 < line.size() && line[end + 2] != 'Z';
}

TEST_F(ProcessTest, ReportsExitCodesSignalsAndBothStreams) {
  struct Case {
    const char* script;
    std::optional<int> exit_code;
    std::optional<int> signal;
    const char* out;
    const char* err;
  };
  const Case cases[] = {
      {"printf out; printf err >&2", 0, std::nullopt, "out", "err"},
      {"printf 'line\\n'; exit 3", 3, std::nullopt, "line\n", ""},
      {"printf before >&2; kill -TERM $$", std::nullopt, SIGTERM, "", "before"},
      {"kill -KILL $$", std::nullopt, SIGKILL, "", ""},
      {"cat", 0, std::nullopt, "", ""},  // without stdin data the child reads end of file
  };
  for (const auto& c : cases) {
    const Output output = run_with_deadline(sh(c.script));
    EXPECT_EQ(output.exit_code, c.exit_code) << c.script;
    EXPECT_EQ(output.signal, c.signal) << c.script;
    EXPECT_EQ(output.stdout_text, c.out) << c.script;
    EXPECT_EQ(output.stderr_text, c.err) << c.script;
    EXPECT_EQ(output.success(), c.exit_code == 0) << c.script;
  }
}

TEST_F(ProcessTest, PassesArgumentsVerbatimWithoutAShell) {
  const std::vector<std::string> args = {"a b", "$(touch pwned)", "'quoted'", "semi;colon", "-n",
                                         "",    "ünïcode ✓",      "*"};
  Command command{"printf", {"[%s]"}, env_.root(), {}, {}};
  command.args.insert(command.args.end(), args.begin(), args.end());
  const Output output = run_with_deadline(command);
  EXPECT_EQ(output.stdout_text, "[a b][$(touch pwned)]['quoted'][semi;colon][-n][][ünïcode ✓][*]");
  EXPECT_FALSE(std::filesystem::exists(env_.root() / "pwned"));
}

TEST_F(ProcessTest, UsesWorkingDirectoryEnvironmentAndStdin) {
  Command command = sh("pwd; printf '%s|%s|' \"$GL_EXTRA\" \"$HOME\"; cat");
  command.working_directory = env_.root();
  command.extra_env = {{"GL_EXTRA", "value with spaces"}, {"HOME", "/elsewhere"}};
  command.stdin_data = "from stdin\n";
  const Output output = run_with_deadline(command);
  EXPECT_EQ(output.stdout_text,
            env_.root().string() + "\nvalue with spaces|/elsewhere|from stdin\n");
}

// Descriptors of the caller's stand for the child's stdin and stdout: the child reads the
// file given, from where its offset is, and writes into the other, where nothing is captured;
// stderr is still captured. The file-creation mask is the one asked for, and only the child's.
TEST_F(ProcessTest, GivenDescriptorsAreTheChildsStreamsAndItsUmaskIsItsOwn) {
  const auto input = env_.root() / "input.txt";
  const auto output = env_.root() / "output.txt";
  { std::ofstream(input) << "skipped|read by the child"; }
  fs::UniqueFd in(::open(input.c_str(), O_RDONLY | O_CLOEXEC));
  fs::UniqueFd out(::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
  ASSERT_TRUE(in && out);
  ASSERT_EQ(::lseek(in.get(), 8, SEEK_SET), 8);
  struct Case {
    std::optional<mode_t> umask;
    const char* printed;
  };
  const mode_t ours = ::umask(027);
  for (const Case c : {Case{std::nullopt, "0027"}, Case{077, "0077"}, Case{0, "0000"}}) {
    SCOPED_TRACE(c.printed);
    ASSERT_EQ(::lseek(in.get(), 8, SEEK_SET), 8);
    ASSERT_EQ(::ftruncate(out.get(), 0), 0);
    ASSERT_EQ(::lseek(out.get(), 0, SEEK_SET), 0);
    Command command = sh("cat; umask >&2; echo done >&2");
    command.descriptors = {in.get(), out.get()};
    command.stdin_data = "never read";  // the descriptor wins
    command.umask = c.umask;
    const Output ran = run_with_deadline(command);
    EXPECT_TRUE(ran.success());
    EXPECT_EQ(ran.stdout_text, "");
    EXPECT_EQ(ran.stderr_text, std::string(c.printed) + "\ndone\n");
    std::ifstream written(output);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(written), {}), "read by the child");
  }
  EXPECT_EQ(::umask(ours), 027u) << "the child's mask reached the parent";
}

// The pipes hold 64 KiB; a runner that reads one stream to its end before the other, or
// writes all of stdin before reading, blocks against a child doing the opposite.
TEST_F(ProcessTest, LargeOutputOnBothStreamsDoesNotDeadlock) {
  constexpr size_t kSize = 8 * 1024 * 1024;
  const char* scripts[] = {
      "head -c 8388608 /dev/zero >&2; head -c 8388608 /dev/zero",
      "head -c 8388608 /dev/zero; head -c 8388608 /dev/zero >&2",
      "i=0; while [ $i -lt 16 ]; do head -c 524288 /dev/zero; head -c 524288 /dev/zero >&2;"
      " i=$((i+1)); done",
  };
  for (const char* script : scripts) {
    const Output output = run_with_deadline(sh(script));
    EXPECT_EQ(output.exit_code, 0) << script;
    EXPECT_EQ(output.stdout_text.size(), kSize) << script;
    EXPECT_EQ(output.stderr_text.size(), kSize) << script;
  }

  Command echo = sh("cat; cat /dev/null >&2");
  echo.stdin_data = std::string(kSize, 'x');
  const Output echoed = run_with_deadline(echo);
  EXPECT_EQ(echoed.stdout_text.size(), kSize);
  EXPECT_EQ(echoed.stdout_text, *echo.stdin_data);
}

TEST_F(ProcessTest, StdinForAChildThatNeverReadsIt) {
  // The child exits without reading: the runner must neither hang nor die of SIGPIPE.
  Command command = sh("printf done");
  command.stdin_data = std::string(4 * 1024 * 1024, 'x');
  const Output output = run_with_deadline(command);
  EXPECT_EQ(output.exit_code, 0);
  EXPECT_EQ(output.stdout_text, "done");
}

TEST_F(ProcessTest, StartFailuresCarryTheOsText) {
  const auto not_executable = env_.root() / "plain.txt";
  std::ofstream(not_executable) << "text";
  struct Case {
    Command command;
    const char* text;
  };
  const Case cases[] = {
      {Command{"gl-no-such-program", {}, {}, {}, {}}, "No such file or directory (os error 2)"},
      {Command{env_.root() / "missing", {}, {}, {}, {}}, "No such file or directory (os error 2)"},
      {Command{not_executable, {}, {}, {}, {}}, "Permission denied (os error 13)"},
      {Command{env_.root(), {}, {}, {}, {}}, "Permission denied (os error 13)"},
      {Command{"/bin/sh", {"-c", "true"}, env_.root() / "gone", {}, {}},
       "No such file or directory (os error 2)"},
  };
  for (const auto& c : cases) {
    EXPECT_ERROR_TEXT(run(c.command), c.text);
    EXPECT_ERROR_TEXT(spawn_detached(c.command), c.text);
  }
}

// A script whose "#!" interpreter cannot be run fails as a missing file would, although the
// script is there: the text names the line (a CR before its end shown, which the system takes
// into the interpreter's name). A missing working folder fails before the exec: no line named.
TEST_F(ProcessTest, AStartFailureOnTheInterpreterNamesTheFirstLine) {
  auto script = [&](const std::string& name, const std::string& text) {
    const auto path = env_.root() / name;
    std::ofstream(path, std::ios::binary) << text;
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    return path;
  };
  const auto missing = script("missing", "#!/nonexistent/perl -w\nprint 1;\n");
  const auto crlf = script("crlf", "#!/bin/sh\r\necho hi\r\n");
  const auto no_line = script("no-line", "#!/nonexistent/perl");
  const std::string os = "No such file or directory (os error 2)";
  struct Case {
    Command command;
    std::string text;
  };
  const Case cases[] = {
      {Command{missing, {}, {}, {}, {}},
       os + ": cannot run the interpreter of \"#!/nonexistent/perl -w\", the first line of " +
           missing.string()},
      {Command{crlf, {}, {}, {}, {}},
       os + ": cannot run the interpreter of \"#!/bin/sh\\r\", the first line of " + crlf.string()},
      {Command{no_line, {}, {}, {}, {}},
       os + ": cannot run the interpreter of \"#!/nonexistent/perl\", the first line of " +
           no_line.string()},
      {Command{missing, {}, env_.root() / "gone", {}, {}}, os},
  };
  for (const auto& c : cases) {
    EXPECT_ERROR_TEXT(run(c.command), c.text);
    EXPECT_ERROR_TEXT(spawn_detached(c.command), c.text);
  }
}

TEST_F(ProcessTest, FindsExecutablesAlongAbsolutePathEntriesOnly) {
  const auto first = env_.root() / "first";
  const auto second = env_.root() / "second";
  const auto relative = env_.root() / "relative";
  testing::write_script(second, "gl-tool", "exit 0");
  testing::write_script(first, "gl-tool", "exit 0");
  testing::write_script(relative, "gl-only-relative", "exit 0");
  std::filesystem::create_directories(first / "gl-folder");
  std::filesystem::create_directories(second);
  std::ofstream(first / "gl-plain") << "not executable";
  testing::write_script(second, "gl-plain", "exit 0");
  testing::write_script(second, "gl-folder", "exit 0");

  const auto old_cwd = std::filesystem::current_path();
  std::filesystem::current_path(env_.root());
  testing::ScopedEnv path("PATH", "relative::" + first.string() + ":" + second.string());
  struct Case {
    const char* name;
    std::optional<std::filesystem::path> found;
  };
  const Case cases[] = {
      {"gl-tool", first / "gl-tool"},       // the first entry wins
      {"gl-plain", second / "gl-plain"},    // a file without the x bit is passed over
      {"gl-folder", second / "gl-folder"},  // so is a folder of that name
      {"gl-only-relative", std::nullopt},   // relative and empty entries are ignored
      {"gl-nowhere", std::nullopt},
      {"", std::nullopt},
      {"relative/gl-only-relative", relative / "gl-only-relative"},  // a "/" is taken as is
  };
  for (const auto& c : cases) EXPECT_EQ(find_executable(c.name), c.found) << c.name;
  std::filesystem::current_path(old_cwd);
}

TEST_F(ProcessTest, LooksUpAlongThePathGivenToTheChild) {
  const auto bin = env_.root() / "bin";
  testing::write_script(bin, "gl-greet", "printf hello");
  Command command{"gl-greet", {}, {}, {{"PATH", bin.string()}}, {}};
  EXPECT_EQ(run_with_deadline(command).stdout_text, "hello");
}

TEST_F(ProcessTest, DetachedChildRunsWithoutWaitingAndIsReaped) {
  const auto pid_file = env_.root() / "pid";
  const auto started = std::chrono::steady_clock::now();
  ASSERT_TRUE(spawn_detached(sh("echo $$ > '" + pid_file.string() + ".tmp'; mv '" +
                                pid_file.string() + ".tmp' '" + pid_file.string() + "'; sleep 0.3"))
                  .ok());
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(250));

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!std::filesystem::exists(pid_file) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  const std::string pid = read_file(pid_file);
  ASSERT_FALSE(pid.empty());
  // Once reaped, the child's /proc entry disappears; a zombie would keep it.
  const std::filesystem::path proc = "/proc/" + pid.substr(0, pid.find('\n'));
  while (std::filesystem::exists(proc) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_FALSE(std::filesystem::exists(proc)) << "the detached child was not reaped";
}

// Waits up to 20 s for the child `pid` of this process to end; its wait status, or -1.
int reap_within_deadline(pid_t pid) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  int status = 0;
  while (std::chrono::steady_clock::now() < deadline) {
    const pid_t got = ::waitpid(pid, &status, WNOHANG);
    if (got == pid) return status;
    if (got < 0) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return -1;
}

// A program killed while it waits for a child: the child goes with it, killed by the
// parent-death signal, while what it opened for the user (started detached) stays. This
// process takes in the orphans (a subreaper) to see how each ended.
TEST_F(ProcessTest, AWaitedForChildEndsWithTheProgramADetachedOneDoesNot) {
  const auto waited = env_.root() / "waited";
  const auto detached = env_.root() / "detached";
  auto writes_pid = [](const std::filesystem::path& file) {
    return sh("echo $$ > '" + file.string() + ".tmp'; mv '" + file.string() + ".tmp' '" +
              file.string() + "'; exec sleep 30");
  };
  ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  const pid_t program = ::fork();
  if (program == 0) {
    (void)spawn_detached(writes_pid(detached));
    (void)run(writes_pid(waited));
    ::_exit(0);
  }
  const std::string child = wait_for_file(waited), opened = wait_for_file(detached);
  const pid_t child_pid = std::stoi(child.substr(0, child.find('\n')));
  const pid_t opened_pid = std::stoi(opened.substr(0, opened.find('\n')));
  ASSERT_TRUE(runs(std::to_string(child_pid)));
  ::kill(program, SIGKILL);
  int status = 0;
  ::waitpid(program, &status, 0);
  const int child_status = reap_within_deadline(child_pid);
  EXPECT_TRUE(child_status != -1 && WIFSIGNALED(child_status) && WTERMSIG(child_status) == SIGKILL)
      << "the child outlived the program, or ended otherwise: " << child_status;
  EXPECT_TRUE(runs(std::to_string(opened_pid)));
  ::kill(opened_pid, SIGKILL);
  ::waitpid(opened_pid, &status, 0);
  if (child_status == -1) {
    ::kill(child_pid, SIGKILL);
    ::waitpid(child_pid, &status, 0);
  }
  ::prctl(PR_SET_CHILD_SUBREAPER, 0);
}

// Descriptors this process opened without close-on-exec (a file, both ends of a pipe, a
// copy above the first free number) never reach a child: it holds its three streams and
// what its thread keeps open for it, nothing else.
TEST_F(ProcessTest, AChildHoldsOnlyItsStreamsAndWhatItsThreadKeepsOpen) {
  const auto held = env_.root() / "held";
  const auto stray = env_.root() / "stray";
  std::ofstream(held) << "";
  std::ofstream(stray) << "";
  const int kept_fd = ::open(held.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(kept_fd, 0);
  std::vector<int> strays = {::open(stray.c_str(), O_RDONLY)};
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  strays.insert(strays.end(), {ends[0], ends[1], ::fcntl(strays[0], F_DUPFD, 200)});
  for (int fd : strays) ASSERT_GE(fd, 0);
  // The shell's own descriptors, listed by one command while the shell waits for it (a
  // pipeline would have the shell hold its pipes meanwhile).
  const Command listing = sh("ls -1 -v /proc/$$/fd; readlink /proc/$$/fd/3 || true");
  {
    KeptOpenByChildren kept(kept_fd);
    // On this thread: what it keeps open is for its own children.
    const Output output = run(listing).value();
    EXPECT_EQ(output.stdout_text, "0\n1\n2\n3\n" + held.string() + "\n");
  }
  EXPECT_EQ(run(listing).value().stdout_text, "0\n1\n2\n");
  for (int fd : strays) ::close(fd);
  ::close(kept_fd);
}

TEST_F(ProcessTest, AChildHoldsWhatItsThreadKeepsOpenForIt) {
  const auto held = env_.root() / "held";
  std::ofstream(held) << "";
  const int fd = ::open(held.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  const Command open_files = sh("for fd in 3 4; do readlink /proc/$$/fd/$fd || echo -; done");
  {
    KeptOpenByChildren kept(fd);
    EXPECT_EQ(run(open_files).value().stdout_text, held.string() + "\n-\n");
    // Another thread's children get nothing of it.
    std::string other;
    std::thread([&] { other = run(open_files).value().stdout_text; }).join();
    EXPECT_EQ(other, "-\n-\n");
  }
  EXPECT_EQ(run(open_files).value().stdout_text, "-\n-\n");
  ::close(fd);
}

}  // namespace
}  // namespace gl::process
