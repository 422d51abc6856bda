// The real program under a private X display: start-up order and stops, the page bridge,
// the window title and a screenshot.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "main/startup.h"
#include "support/recording_fake.h"
#include "support/temp_home.h"
#include "window/x_display.h"

namespace gl::testing {
namespace {

using namespace std::chrono_literals;

// Runs the built program as a child process and judges it from outside, by its log, its stderr,
// its exit status and the windows on a private X server. A test first sets up the display, a
// temporary home, any session bus and the environment variables, and only then starts the child,
// which inherits them. Because scope objects end in reverse order, the child is killed before the
// things it depends on go away. Two starts in one test share the home, and so one debug log.
const std::filesystem::path kProgram = GL_PROGRAM_PATH;
// The program as a test host starts it: the same start-up, and the page of GRAINLEDGER_PAGE_DIR
// (which the program a user starts takes in debug builds only).
const std::filesystem::path kTestHost = GL_PROBE_PATH;
const std::filesystem::path kProbePage = std::string(GL_WINDOW_TESTS_DIR) + "/pages/probe";

std::filesystem::path debug_log(const TempHome& env) {
  return env.data() / "GrainLedger" / "logs" / "debug.log";
}

TEST(Program, ProbePageTalksToTheBackEndAndSetsTheTitle) {
  XDisplay display;
  if (!display.available()) GTEST_SKIP() << "no X display could be started (Xvfb)";
  TempHome env;
  const auto bin = env.root() / "bin";
  std::filesystem::create_directories(bin);
  RecordingFake defaults(bin, "defaults");
  PathPrepend path(bin);
  ScopedEnv page("GRAINLEDGER_PAGE_DIR", kProbePage.string());

  Child program(kTestHost, {}, env.root() / "out.txt", env.root() / "err.txt");
  // The log is read once after this wait, so the lines checked below must already be written when
  // "ready" appears.
  ASSERT_TRUE(wait_for_text(debug_log(env), "ready", 60s))
      << read_text(env.root() / "err.txt") << read_text(debug_log(env));

  const std::string log = read_text(debug_log(env));
  EXPECT_NE(log.find("] version=0.1.0\n"), std::string::npos) << log;
  EXPECT_NE(log.find("] unknown=Command x not found\n"), std::string::npos) << log;
  EXPECT_NE(log.find("] inline script ran=false\n"), std::string::npos) << log;

  bool titled = false;
  // The title may reach the X server after the log line, so the window list is polled: up to 100
  // rounds with 50 ms pauses, at least 5 s before giving up.
  for (int i = 0; i < 100 && !titled; ++i) {
    titled = window_list().find("\"GrainLedger Probe\"") != std::string::npos;
    if (!titled) std::this_thread::sleep_for(50ms);
  }
  EXPECT_TRUE(titled) << window_list();
  // The window manager's icon property holds the 32 x 32 image (xprop draws it as text).
  const std::string icon = window_icon_property("GrainLedger Probe");
  EXPECT_NE(icon.find("Icon (32 x 32):"), std::string::npos) << icon;
  EXPECT_TRUE(screenshot(output_dir() / "probe_window.png"));

  const auto runs = defaults.runs();
  // A fatal assertion, because the loop below uses the index of a run to look up its key. It also
  // fixes the order: run i must write key i.
  ASSERT_EQ(runs.size(), startup::kDefaultsKeys.size());
  for (std::size_t i = 0; i < runs.size(); ++i) {
    EXPECT_EQ(runs[i].args,
              (std::vector<std::string>{"write", "com.grainledger.desktop",
                                        startup::kDefaultsKeys[i], "-bool", "false"}));
  }
  EXPECT_TRUE(program.running());
}

// A session bus of the test's own (not the user's), for as long as it lives.
class PrivateSessionBus {
 public:
  // The daemon prints its address to bus.txt, and the variable is set only once that text is seen.
  // If it does not come within 10 s, address_ stays empty and available() is false.
  explicit PrivateSessionBus(const TempHome& env)
      : daemon_("/usr/bin/dbus-daemon",
                {"--session", "--nofork", "--address=unix:path=" + (env.root() / "bus").string(),
                 "--print-address=1"},
                env.root() / "bus.txt", env.root() / "bus-err.txt") {
    if (wait_for_text(env.root() / "bus.txt", "unix:", 10s)) {
      std::string address = read_text(env.root() / "bus.txt");
      // Cuts the line end off the printed address: the erase starts just after the last character
      // that is not a newline. A text of newlines alone gives npos + 1, which is 0, so everything
      // is erased.
      address.erase(address.find_last_not_of("\n") + 1);
      address_.emplace("DBUS_SESSION_BUS_ADDRESS", address);
    }
  }
  bool available() const { return address_.has_value(); }

 private:
  // Declared before address_, so it is destroyed after it: the environment variable is restored
  // first, and then the daemon is killed.
  Child daemon_;
  std::optional<ScopedEnv> address_;
};

TEST(Program, ASecondStartLeavesEverythingToTheWindowThatRuns) {
  XDisplay display;
  if (!display.available()) GTEST_SKIP() << "no X display could be started (Xvfb)";
  if (!std::filesystem::exists("/usr/bin/dbus-daemon")) GTEST_SKIP() << "no dbus-daemon";
  TempHome env;
  PrivateSessionBus bus(env);
  ASSERT_TRUE(bus.available()) << read_text(env.root() / "bus-err.txt");
  const auto bin = env.root() / "bin";
  std::filesystem::create_directories(bin);
  RecordingFake defaults(bin, "defaults");
  PathPrepend path(bin);
  ScopedEnv page("GRAINLEDGER_PAGE_DIR", kProbePage.string());

  Child first(kTestHost, {}, env.root() / "out.txt", env.root() / "err.txt");
  // The second start may come only when the first is fully up; otherwise the two would race and
  // either could become the window that stays.
  ASSERT_TRUE(wait_for_text(debug_log(env), "ready", 60s))
      << read_text(env.root() / "err.txt") << read_text(debug_log(env));

  Child second(kTestHost, {}, env.root() / "out2.txt", env.root() / "err2.txt");
  // Status 0 within the time limit means that the second process ended by itself and counts this
  // as success, not as a failed start.
  EXPECT_EQ(second.wait_for(30s), 0);
  EXPECT_EQ(read_text(env.root() / "err2.txt"), "");
  // The second start stopped before start-up: no `defaults` runs of its own, no window.
  EXPECT_EQ(defaults.runs().size(), startup::kDefaultsKeys.size());
  const std::string windows = window_list();
  const std::size_t at = windows.find("\"GrainLedger Probe\"");
  EXPECT_NE(at, std::string::npos) << windows;
  // Searching on from one character past the first match finds a second window with the same
  // title, if there is one.
  EXPECT_EQ(windows.find("\"GrainLedger Probe\"", at + 1), std::string::npos) << windows;
  EXPECT_TRUE(first.running());
}

// The debug log switched on before the first start, so that start-up's own lines are kept.
void switch_logging_on(const TempHome& env) {
  // An output stream does not create missing folders, so the folder has to come first.
  std::filesystem::create_directories(env.data() / "GrainLedger");
  // The stream is a temporary, closed at the end of this statement, so the file is complete before
  // a child can read it.
  std::ofstream(env.data() / "GrainLedger" / "debug_config.json") << R"({"enabled":true})";
}

constexpr const char* kRunsAloneLine =
    "[WARN] [Startup] Running as the only window: the session bus gave no answer within 2 s\n";

// A session bus that takes every connection and never says a word.
class SilentSessionBus {
 public:
  explicit SilentSessionBus(const TempHome& env) {
    const std::string path = (env.root() / "silent-bus").string();
    listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    // The address is published and the thread started only if both calls succeed. After a failure
    // available() is false and there is no thread to join.
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::listen(listener_, 16) == 0) {
      address_.emplace("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + path);
      acceptor_ = std::thread([this] {
        for (;;) {
          const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
          if (fd < 0) return;
          // The connection is kept open on purpose. Closing it would show the client an end of
          // stream at once, and the case under test is a bus that stays silent.
          held_.push_back(fd);
        }
      });
    }
  }
  ~SilentSessionBus() {
    ::shutdown(listener_, SHUT_RDWR);
    // The shutdown before this makes the blocked accept4 fail, which ends the thread's loop. The
    // join must come before the closes: until then the thread still uses listener_ and may add to
    // held_. After a failed bind or listen there is no thread, hence the joinable test.
    if (acceptor_.joinable()) acceptor_.join();
    ::close(listener_);
    for (int fd : held_) ::close(fd);
  }
  bool available() const { return address_.has_value(); }

 private:
  int listener_ = -1;
  std::thread acceptor_;
  std::vector<int> held_;  // the acceptor's alone until it has ended
  std::optional<ScopedEnv> address_;
};

TEST(Program, ASilentSessionBusDelaysTheWindowOnlyBriefly) {
  XDisplay display;
  if (!display.available()) GTEST_SKIP() << "no X display could be started (Xvfb)";
  TempHome env;
  SilentSessionBus bus(env);
  ASSERT_TRUE(bus.available());
  switch_logging_on(env);
  const auto bin = env.root() / "bin";
  std::filesystem::create_directories(bin);
  RecordingFake defaults(bin, "defaults");
  PathPrepend path(bin);
  ScopedEnv page("GRAINLEDGER_PAGE_DIR", kProbePage.string());

  Child program(kTestHost, {}, env.root() / "out.txt", env.root() / "err.txt");
  ASSERT_TRUE(wait_for_text(debug_log(env), "ready", 60s))
      << read_text(env.root() / "err.txt") << read_text(debug_log(env));
  // The page became ready although the bus never replied, and this line shows that the start went
  // on because its wait ran out.
  EXPECT_NE(read_text(debug_log(env)).find(kRunsAloneLine), std::string::npos)
      << read_text(debug_log(env));
  EXPECT_TRUE(program.running());
}

// A first window that no longer answers (stopped here) cannot keep a second start waiting
// on it: that start gives up after its limit and opens a window of its own.
TEST(Program, AFrozenFirstWindowLetsASecondStartRunAlone) {
  XDisplay display;
  if (!display.available()) GTEST_SKIP() << "no X display could be started (Xvfb)";
  if (!std::filesystem::exists("/usr/bin/dbus-daemon")) GTEST_SKIP() << "no dbus-daemon";
  TempHome env;
  PrivateSessionBus bus(env);
  ASSERT_TRUE(bus.available()) << read_text(env.root() / "bus-err.txt");
  switch_logging_on(env);
  const auto bin = env.root() / "bin";
  std::filesystem::create_directories(bin);
  RecordingFake defaults(bin, "defaults");
  PathPrepend path(bin);
  ScopedEnv page("GRAINLEDGER_PAGE_DIR", kProbePage.string());

  Child first(kTestHost, {}, env.root() / "out.txt", env.root() / "err.txt");
  ASSERT_TRUE(wait_for_text(debug_log(env), "ready", 60s))
      << read_text(env.root() / "err.txt") << read_text(debug_log(env));
  // Both processes write to the same log. The line must be missing now, so that finding it later
  // can only mean the second start wrote it.
  EXPECT_EQ(read_text(debug_log(env)).find("Running as the only window"), std::string::npos)
      << read_text(debug_log(env));
  // SIGSTOP cannot be caught or ignored. The process stays alive with its bus connection open, but
  // nothing in it runs to answer a call.
  first.signal(SIGSTOP);

  // The bus's own limit on a call to the first window is 25 s: the second start must have
  // given up on it well before that.
  Child second(kTestHost, {}, env.root() / "out2.txt", env.root() / "err2.txt");
  // The limit of 15 s lies between the 2 s named in the log line and the bus's 25 s, so a start
  // that waited for the bus to give up would fail here. The result is kept in a variable so that
  // the first process is resumed before an assertion can leave the test.
  const bool alone = wait_for_text(debug_log(env), kRunsAloneLine, 15s);
  first.signal(SIGCONT);
  ASSERT_TRUE(alone) << read_text(env.root() / "err2.txt") << read_text(debug_log(env));
  EXPECT_TRUE(second.running());
}

TEST(Program, ThePageFolderOfTheEnvironmentIsADebugBuildsOnly) {
  TempHome env;
  const auto bin = env.root() / "bin";
  std::filesystem::create_directories(bin);
  RecordingFake defaults(bin, "defaults");
  PathPrepend path(bin);
  // The folder exists but is empty, so a build that uses it stops for want of index.html.
  std::filesystem::create_directories(env.root() / "no-page");
  ScopedEnv page("GRAINLEDGER_PAGE_DIR", (env.root() / "no-page").string());
  // With neither display variable set, a start that gets past its page files still has to stop, so
  // the child ends by itself in both kinds of build.
  ScopedEnv display("DISPLAY", std::nullopt);
  ScopedEnv wayland("WAYLAND_DISPLAY", std::nullopt);
  ScopedEnv bus("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (env.root() / "no-bus").string());
  Child program(kProgram, {}, env.root() / "out.txt", env.root() / "err.txt");
  // The status is 101 whichever step fails, so only the text on stderr tells the two builds apart.
  EXPECT_EQ(program.wait_for(60s), 101);
  const std::string err = read_text(env.root() / "err.txt");
#ifdef NDEBUG
  // The built-in page is taken; the stop comes later, for want of a display.
  EXPECT_NE(err.find("Failed to start the window: cannot open the display\n"), std::string::npos)
      << err;
  // Shows that the empty folder was not taken as the page, since using it would have produced this
  // message.
  EXPECT_EQ(err.find("page's files"), std::string::npos) << err;
#else
  EXPECT_NE(err.find("Failed to prepare the application configuration: no index.html in the "
                     "page's files (" +
                     (env.root() / "no-page").string() + ")\n"),
            std::string::npos)
      << err;
#endif
}

// One way to make start-up fail. The arrange function gets a fresh home before the program starts,
// and expected_stderr is compared with the whole output, so an extra line fails the case too.
struct StopCase {
  const char* name;
  void (*arrange)(const TempHome& env);
  const char* expected_stderr;
};

const StopCase kStopCases[] = {
    {"data folder is a file",
     [](const TempHome& env) {
       // Whatever is at this path has to go first, because a file cannot be opened for writing
       // where a folder stands.
       std::filesystem::remove_all(env.data());
       std::ofstream(env.data()) << "not a folder";
     },
     "Failed to initialize storage: File exists (os error 17)\n"},
    {"logs folder is a file",
     [](const TempHome& env) {
       // The parent folder is made properly, so the storage step succeeds and the stop comes from
       // the logger, as the different message shows.
       std::filesystem::create_directories(env.data() / "GrainLedger");
       std::ofstream(env.data() / "GrainLedger" / "logs") << "not a folder";
     },
     "Failed to initialize debug logger: File exists (os error 17)\n"},
};

// GoogleTest finds this function by argument-dependent lookup and prints the case's name in its
// messages instead of the raw bytes of the struct.
void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }

class ProgramStops : public ::testing::TestWithParam<StopCase> {};

TEST_P(ProgramStops, WithExitStatus101AndNoWindow) {
  XDisplay display;
  if (!display.available()) GTEST_SKIP() << "no X display could be started (Xvfb)";
  TempHome env;
  GetParam().arrange(env);
  ScopedEnv page("GRAINLEDGER_PAGE_DIR", kProbePage.string());
  // A working display is present, so the early end comes from the arranged folder and not from a
  // missing X server.
  Child program(kProgram, {}, env.root() / "out.txt", env.root() / "err.txt");
  EXPECT_EQ(program.wait_for(30s), 101);
  EXPECT_EQ(read_text(env.root() / "err.txt"), GetParam().expected_stderr);
  EXPECT_EQ(window_list().find("GrainLedger"), std::string::npos) << window_list();
}

INSTANTIATE_TEST_SUITE_P(Cases, ProgramStops, ::testing::ValuesIn(kStopCases),
                         [](const auto& info) {
                           std::string name = info.param.name;
                           for (char& c : name) {
                             // GoogleTest allows only letters, digits and underscores here: "logs
                             // folder is a file" becomes "logs_folder_is_a_file". The cast is
                             // needed because isalnum is undefined for negative char values.
                             if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                           }
                           return name;
                         });

}  // namespace
}  // namespace gl::testing
