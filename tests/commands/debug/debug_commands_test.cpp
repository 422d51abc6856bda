// The debug-log commands through the dispatcher: their lines, reads, clears, switches, the
// system facts and debug reports, and the poisoned logger.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>

#include "commands/debug/debug.h"
#include "commands/debug/debug_report.h"
#include "commands/debug/system_facts.h"
#include "core/text/time.h"
#include "support/dispatch_harness.h"
#include "support/test_files.h"

namespace gl::debug {
namespace {

using gl::testing::read_file;

using namespace std::chrono;
using namespace std::chrono_literals;
using testing::call;

// Calls the debug commands by name and compares both their worded answers and the files they leave
// with exact texts. A fixed clock makes this possible: log stamps, report names and the logged
// timestamp all follow from one moment. Most tests share a fixture with its own backend, home
// directory and command table, in which logging starts switched off, so a test that expects lines
// has to switch it on first. Two tests call the functions that word the system facts and the
// report directly, and one forks processes that write reports at the same time.
constexpr const char* kStamp = "[2026-03-01 09:04:05.120 UTC] ";
constexpr const char* kPoisoned = "error poisoned lock: another task failed inside";

// Gives 09:04:05.120 UTC on 1 March 2026. The log stamp shows the milliseconds, while report names
// (090405) and the logged timestamp (1772355845) drop them.
time::Timestamp fixed_time() {
  return time::Timestamp(sys_days(year(2026) / 3 / 1).time_since_epoch() + 9h + 4min + 5s + 120ms);
}

class DebugCommandsTest : public ::testing::Test {
 protected:
  // The clock is set for the whole process, not for this fixture alone, which is why the
  // destructor has to take it away again. Otherwise later tests would run at this fixed time.
  DebugCommandsTest() {
    time::set_clock_for_testing(fixed_time);
    register_debug_commands(table_);
  }
  ~DebugCommandsTest() override { time::set_clock_for_testing({}); }

  // Answers in one text: "ok" and the result as JSON, or "error" and the message. Commands without
  // arguments are given an empty object.
  std::string run(const std::string& name, const std::string& args = "{}") {
    return call(table_, backend_.app, name, args);
  }
  std::filesystem::path log_file() const { return backend_.home.app_data() / "logs" / "debug.log"; }
  std::filesystem::path reports_dir() const { return backend_.home.app_data() / "debug_reports"; }
  // Switching on writes a line of its own, "Debug logging enabled", so the log is cleared
  // afterwards to give the test an empty start. A failed assertion here ends only this helper, not
  // the test that called it.
  void switch_on_with_empty_log() {
    ASSERT_EQ(run("enable_debug_logging"), "ok null");
    ASSERT_EQ(run("clear_debug_logs"), "ok null");
  }

  testing::Backend backend_;
  CommandTable table_;
};

struct LineCase {
  const char* command;
  const char* args;
  const char* line;  // after the stamp
};

// Spaces inside a message are kept. A message of two lines gets a single stamp, before its first
// line. The last case takes the largest u64, which would come out changed if the duration passed
// through a signed or floating type.
const LineCase kLineCases[] = {
    {"debug_log", R"({"message":"hello  there"})", "hello  there\n"},
    {"debug_log", R"({"message":"a\nb"})", "a\nb\n"},
    {"debug_log_info", R"({"component":"App","info":"ready"})", "[INFO] [App] ready\n"},
    {"debug_log_error", R"({"component":"Sync","error":"Sync pull failed"})",
     "[ERROR] [Sync] Sync pull failed\n"},
    {"debug_log_warning", R"({"warning":"low disk"})", "[WARN] low disk\n"},
    {"debug_log_performance", R"({"operation":"Startup","durationMs":42})",
     "[PERF] Startup took 42ms\n"},
    {"debug_log_performance", R"({"operation":"Scan","durationMs":18446744073709551615})",
     "[PERF] Scan took 18446744073709551615ms\n"},
};

TEST_F(DebugCommandsTest, LineCommandsWriteTheirLines) {
  switch_on_with_empty_log();
  for (const auto& c : kLineCases) {
    // Empties the log before each case, so that the comparison of the whole file also catches an
    // extra line or one left from the case before.
    ASSERT_EQ(run("clear_debug_logs"), "ok null");
    EXPECT_EQ(run(c.command, c.args), "ok null") << c.command;
    EXPECT_EQ(read_file(log_file()), std::string(kStamp) + c.line) << c.command;
  }
}

// Logging is off until it is switched on. The commands still answer success then, and the log file
// is not even created.
TEST_F(DebugCommandsTest, WithLoggingOffNothingIsWritten) {
  for (const auto& c : kLineCases) EXPECT_EQ(run(c.command, c.args), "ok null") << c.command;
  EXPECT_EQ(run("log_system_info"), "ok null");
  EXPECT_FALSE(std::filesystem::exists(log_file()));
}

TEST_F(DebugCommandsTest, DurationsMustBeWholeUnsignedNumbers) {
  const char* kPrefix = "error invalid args `durationMs` for command `debug_log_performance`: ";
  // The reasons are std::string so that they can be joined to the prefix, a plain pointer. A
  // missing key names the command a second time within its reason, unlike a value of the wrong
  // kind.
  const std::pair<const char*, std::string> cases[] = {
      {R"({"operation":"x","durationMs":41.6})",
       "invalid type: floating point `41.6`, expected u64"},
      {R"({"operation":"x","durationMs":-1})", "invalid value: integer `-1`, expected u64"},
      {R"({"operation":"x","durationMs":"42"})", R"(invalid type: string "42", expected u64)"},
      {R"({"operation":"x"})", "command debug_log_performance missing required key durationMs"},
  };
  for (const auto& [args, reason] : cases)
    EXPECT_EQ(run("debug_log_performance", args), kPrefix + reason) << args;
}

TEST_F(DebugCommandsTest, ReadingAndClearing) {
  EXPECT_EQ(run("get_debug_logs"), R"(ok "")");  // nothing logged yet
  // Clearing a log that does not exist yet succeeds; only a missing directory makes it fail, as a
  // later test shows.
  EXPECT_EQ(run("clear_debug_logs"), "ok null");
  EXPECT_EQ(run("get_debug_logs"), R"(ok "")");
  EXPECT_EQ(run("clear_debug_logs_with_message", R"({"message":"by user"})"), "ok null");
  EXPECT_EQ(read_file(log_file()), "");  // logging off: emptied, no line

  switch_on_with_empty_log();
  ASSERT_EQ(run("debug_log", R"({"message":"old"})"), "ok null");
  EXPECT_EQ(run("clear_debug_logs_with_message", R"({"message":"by user"})"), "ok null");
  // The old line is gone and the new one stands alone, so the message is written after the
  // clearing and is not wiped with the rest.
  EXPECT_EQ(read_file(log_file()), std::string(kStamp) + "Debug logs cleared: by user\n");
  // The answer is a JSON string, so the newline that ends the line in the file appears here as a
  // backslash and an n.
  EXPECT_EQ(run("get_debug_logs"),
            "ok \"[2026-03-01 09:04:05.120 UTC] Debug logs cleared: by user\\n\"");
}

// A log on a device that is always full: every line command answers the failure, naming the
// log, instead of success; with logging off nothing is written and nothing fails.
TEST_F(DebugCommandsTest, ALineThatCannotBeWrittenIsAnswered) {
  // Linux lets /dev/full be opened but fails each write with "no space left". Through the link the
  // logger meets a full disk at its usual path.
  std::filesystem::create_symlink("/dev/full", log_file());
  const std::pair<const char*, const char*> cases[] = {
      {"debug_log", R"({"message":"m"})"},
      {"debug_log_info", R"({"component":"App","info":"i"})"},
      {"debug_log_error", R"({"component":"App","error":"e"})"},
      {"debug_log_warning", R"({"warning":"w"})"},
      {"debug_log_performance", R"({"operation":"o","durationMs":1})"},
      {"log_system_info", "{}"},
  };
  // Has to run before logging is switched on: it shows that the same calls succeed on the same
  // full device as long as they have nothing to write.
  for (const auto& [command, args] : cases) EXPECT_EQ(run(command, args), "ok null") << command;
  // Switching on answers success although its own line cannot be written to this log either. Only
  // the commands whose purpose is to write a line report the failure.
  ASSERT_EQ(run("enable_debug_logging"), "ok null");
  const std::string full =
      "error Failed to write debug log: No space left on device (os error 28): " +
      log_file().string();
  for (const auto& [command, args] : cases) EXPECT_EQ(run(command, args), full) << command;
}

TEST_F(DebugCommandsTest, ClearingFailsWithTheSystemTextAndWritesNothing) {
  switch_on_with_empty_log();
  // Removes the directory and not just the file, because a missing file alone would not make
  // clearing fail.
  std::filesystem::remove_all(log_file().parent_path());
  EXPECT_EQ(run("clear_debug_logs"), "error No such file or directory (os error 2)");
  EXPECT_EQ(run("clear_debug_logs_with_message", R"({"message":"x"})"),
            "error No such file or directory (os error 2)");
  // Logging is still on here, so this also shows that the message is not written after a failed
  // clearing and that the directory is not made again.
  EXPECT_FALSE(std::filesystem::exists(log_file()));
}

TEST_F(DebugCommandsTest, SwitchingOnAndOff) {
  auto switch_file = backend_.home.app_data() / "debug_config.json";
  EXPECT_EQ(run("is_debug_enabled"), "ok false");
  EXPECT_EQ(run("enable_debug_logging"), "ok null");
  EXPECT_EQ(run("is_debug_enabled"), "ok true");
  // The exact bytes of the switch file: indented by two spaces, with no newline at the end.
  EXPECT_EQ(read_file(switch_file), "{\n  \"enabled\": true\n}");
  EXPECT_EQ(run("disable_debug_logging"), "ok null");
  EXPECT_EQ(run("is_debug_enabled"), "ok false");
  EXPECT_EQ(read_file(switch_file), "{\n  \"enabled\": false\n}");
  // Both switches leave a line, including the one that turns logging off.
  EXPECT_EQ(read_file(log_file()),
            std::string(kStamp) + "Debug logging enabled\n" + kStamp + "Debug logging disabled\n");

  // A directory in place of the switch file makes saving fail, whoever runs the test, where file
  // permissions would not stop a privileged user.
  std::filesystem::remove(switch_file);
  std::filesystem::create_directories(switch_file);
  EXPECT_EQ(run("enable_debug_logging"),
            "error Failed to write debug config: Is a directory (os error 21)");
  // Logging was off before the failed call and is on after it: the switch works for the running
  // program even when it could not be saved.
  EXPECT_EQ(run("is_debug_enabled"), "ok true");
}

TEST_F(DebugCommandsTest, SystemInfoWritesTheMachineFactsTogether) {
  switch_on_with_empty_log();
  EXPECT_EQ(run("log_system_info"), "ok null");
  std::istringstream text(read_file(log_file()));
  std::vector<std::string> lines;
  for (std::string line; std::getline(text, line);) lines.push_back(line);
  const std::string info = std::string(kStamp) + "[INFO] ";
  // The lines come in this fixed order and are compared one by one, so their number must match as
  // well.
  std::vector<std::string> prefixes = {"System: ", "OS Version: ", "Host Name: "};
  // The processor line is written only when both its name and its count are known, which depends
  // on the machine. The test asks for the same facts to decide whether to expect it.
  if (SystemFacts facts = query_system_facts(); !facts.cpu_brand.empty() && facts.cpu_count > 0)
    prefixes.push_back("CPU: ");
  prefixes.insert(prefixes.end(),
                  {"Memory: ", "Process ID: ", "System info logged at timestamp: "});
  ASSERT_EQ(lines.size(), prefixes.size());
  for (std::size_t i = 0; i < lines.size(); ++i)
    EXPECT_EQ(lines[i].rfind(info + prefixes[i], 0), 0u) << lines[i];
  // This command runs in the test's own process, so the logged id must be the one the test sees.
  EXPECT_EQ(lines[lines.size() - 2], info + "Process ID: " + std::to_string(::getpid()));
  EXPECT_EQ(lines.back(), info + "System info logged at timestamp: 1772355845");
  EXPECT_EQ(lines.front().find("Unknown"), std::string::npos) << "this machine is known";
}

TEST(SystemInfoLinesTest, WordsTheFacts) {
  // Memory is given in bytes and worded in units of 2^20: 16 << 30 becomes 16384 MB and 6 << 30
  // becomes 6144 MB, which leaves 10240 MB used.
  SystemFacts known{"Linux", "6.1.0-18-amd64", "12",       "darkroom", "Film CPU 9000",
                    8,       16ull << 30,      6ull << 30, 4242};
  SystemFacts unknown;
  // Three units and 5 bytes over are worded as 3 MB, since the remainder is dropped.
  unknown.total_memory = (3ull << 20) + 5;
  // More memory available than there is in total: the used part has to stop at 0, because the
  // unsigned difference would wrap round to a huge number.
  unknown.available_memory = unknown.total_memory + 1;  // a facility's rounding
  // Five seconds before 1970; a time before the epoch is worded as 0 and not as a negative number.
  const time::Timestamp early(seconds(-5));
  EXPECT_EQ(
      system_info_lines(known, fixed_time()),
      (std::vector<std::string>{
          "System: Linux 6.1.0-18-amd64", "OS Version: 12", "Host Name: darkroom",
          "CPU: Film CPU 9000 (8 cores)", "Memory: 16384 MB total, 10240 MB used, 6144 MB free",
          "Process ID: 4242", "System info logged at timestamp: 1772355845"}));
  // A processor known only by its count, or only by its name, is not known.
  for (const auto& [brand, count] :
       {std::pair<const char*, unsigned>{"", 8}, {"Film CPU 9000", 0}}) {
    SystemFacts half = known;
    half.cpu_brand = brand;
    half.cpu_count = count;
    const auto lines = system_info_lines(half, fixed_time());
    // One line fewer than the seven of the full facts, and the memory line moves up into the
    // processor's place at index 3.
    EXPECT_EQ(lines.size(), 6u) << brand;
    EXPECT_EQ(lines[3], "Memory: 16384 MB total, 10240 MB used, 6144 MB free") << brand;
  }
  EXPECT_EQ(
      system_info_lines(unknown, early),
      (std::vector<std::string>{"System: Unknown Unknown", "OS Version: Unknown",
                                "Host Name: Unknown", "Memory: 3 MB total, 0 MB used, 3 MB free",
                                "Process ID: 0", "System info logged at timestamp: 0"}));
}

TEST(ReportTextTest, LaysOutThePieces) {
  // An empty description still takes up its line, so the layout stays the same. The log keeps its
  // own final newline and is followed by one more.
  EXPECT_EQ(report_text("2026-03-01 09:04:05 UTC", "/d/GrainLedger/logs/debug.log", "", "x\n"),
            "GrainLedger Debug Report\n"
            "========================\n\n"
            "Generated: 2026-03-01 09:04:05 UTC\n"
            "Log File: /d/GrainLedger/logs/debug.log\n\n"
            "User Description:\n"
            "----------------\n"
            "\n\n"
            "Debug Logs:\n"
            "-----------\n"
            "x\n\n");
}

TEST_F(DebugCommandsTest, ReportsBundleTheDescriptionAndTheLog) {
  // The name carries the time to the second only, so two reports within one second would collide
  // without a number at the end.
  const std::string report = (reports_dir() / "debug_report_20260301_090405.txt").string();
  const std::string head =
      "GrainLedger Debug Report\n========================\n\n"
      "Generated: 2026-03-01 09:04:05 UTC\n"
      "Log File: " +
      log_file().string() +
      "\n\n"
      "User Description:\n----------------\n";

  // No log file yet.
  EXPECT_EQ(run("generate_debug_report", R"({"userDescription":"Previews stay grey"})"),
            "ok " + json::write_compact(json::Value(report)));
  EXPECT_EQ(read_file(report),
            head + "Previews stay grey\n\nDebug Logs:\n-----------\nNo logs available\n");

  // With a log, in the same second: both reports stay, the second under the next free name,
  // and the report logs nothing.
  switch_on_with_empty_log();
  ASSERT_EQ(run("debug_log", R"({"message":"one"})"), "ok null");
  // Read before the report is made, so that the check further down can show that the report added
  // no line.
  std::string log = read_file(log_file());
  const std::string second = (reports_dir() / "debug_report_20260301_090405_2.txt").string();
  EXPECT_EQ(run("generate_debug_report", R"({"userDescription":"Zwei\nZeilen"})"),
            "ok " + json::write_compact(json::Value(second)));
  EXPECT_EQ(read_file(second), head + "Zwei\nZeilen\n\nDebug Logs:\n-----------\n" + log + "\n");
  // The first report is read once more, to show that the second did not overwrite it.
  EXPECT_EQ(read_file(report),
            head + "Previews stay grey\n\nDebug Logs:\n-----------\nNo logs available\n");
  EXPECT_EQ(read_file(log_file()), log);
  // The first report has no number and the next ones count from 2, so the third ends in _3.
  EXPECT_EQ(run("generate_debug_report", R"({"userDescription":"third"})"),
            "ok " + json::write_compact(json::Value(
                        (reports_dir() / "debug_report_20260301_090405_3.txt").string())));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(reports_dir()), {}), 3);
}

// Processes that each write a report in the same second keep every report, each in a file of
// its own: one lock of the logger per process does not keep them apart.
TEST_F(DebugCommandsTest, ReportsOfSeveralProcessesAtOnceEachKeepTheirFile) {
  constexpr int kProcesses = 8;
  // Serves as a starting gate: the children block on reading it, and no byte is ever sent. What
  // releases them is the end of file.
  int start[2];
  ASSERT_EQ(::pipe(start), 0);
  std::vector<pid_t> children;
  for (int i = 0; i < kProcesses; ++i) {
    // A forked child starts with a copy of the fixed clock, so all of them try for the same report
    // name.
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    // The child first closes its own copy of the writing end. While a copy is open in some
    // process, reading does not come to an end of file, and the children would wait for ever.
    if (pid == 0) {
      ::close(start[1]);
      char byte;
      (void)!::read(start[0], &byte, 1);  // all of them start together once the pipe closes
      // Each child makes a logger of its own, so no lock inside a process can keep their writes
      // apart; only the way the file is created can.
      auto logger = DebugLogger::create();
      // A logger that could not be made counts as a failure and is not dereferenced. The result
      // travels in the exit code, and _exit keeps the child from running the rest of the test, its
      // destructors or the parent's exit handlers.
      const bool written =
          logger && static_cast<bool>(write_debug_report(*logger, "process " + std::to_string(i)));
      ::_exit(written ? 0 : 1);
    }
    children.push_back(pid);
  }
  ::close(start[0]);
  ::close(start[1]);
  // Closing the parent's writing end has opened the gate. The parent waits for the children before
  // it looks at the directory, and a child killed by a signal counts as failed too.
  for (pid_t pid : children) {
    int status = -1;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }

  std::set<std::string> names;
  // A multiset, so that a description found in two files is seen as a duplicate and not merged
  // into one.
  std::multiset<std::string> descriptions;
  for (const auto& entry : std::filesystem::directory_iterator(reports_dir())) {
    names.insert(entry.path().filename().string());
    const std::string text = read_file(entry.path());
    // Skips the rule under "User Description:", which is 16 dashes and a newline. The rule above
    // the log is shorter and cannot match. The description then runs to the next newline.
    const std::size_t from = text.find("----------------\n") + 17;
    descriptions.insert(text.substr(from, text.find('\n', from) - from));
  }
  std::set<std::string> expected_names = {"debug_report_20260301_090405.txt"};
  std::multiset<std::string> expected_descriptions;
  for (int i = 0; i < kProcesses; ++i) {
    // The names must run without a gap from the plain one to _8. Which process gets which name
    // depends on timing, so names and descriptions are compared separately.
    if (i > 0)
      expected_names.insert("debug_report_20260301_090405_" + std::to_string(i + 1) + ".txt");
    expected_descriptions.insert("process " + std::to_string(i));
  }
  EXPECT_EQ(names, expected_names);
  EXPECT_EQ(descriptions, expected_descriptions);
}

TEST_F(DebugCommandsTest, ReportsFailWithTheSystemText) {
  // An ordinary file now has the name of the reports directory, so the directory cannot be made.
  // The temporary stream closes the file at the end of this statement.
  std::ofstream(reports_dir()) << "a file in the way";
  EXPECT_EQ(run("generate_debug_report", R"({"userDescription":""})"),
            "error File exists (os error 17)");
  // The file is still in the way, yet the answer is about the key: arguments are decoded before
  // the command touches the disk.
  EXPECT_EQ(run("generate_debug_report", R"({})"),
            "error invalid args `userDescription` for command `generate_debug_report`: command "
            "generate_debug_report missing required key userDescription");
}

TEST_F(DebugCommandsTest, APoisonedLoggerAnswersItsTextEverywhere) {
  try {
    // The guard is released while the exception unwinds this block, and that is what marks the
    // lock as poisoned. A guard released normally would not.
    auto logger = backend_.logger.lock();
    throw std::runtime_error("fault while holding the logger");
  } catch (const std::runtime_error&) {
  }
  ASSERT_TRUE(backend_.logger.poisoned());
  // Includes the commands that only read and the one that asks for the switch, since they need the
  // same lock.
  const std::pair<const char*, const char*> calls[] = {
      {"debug_log", R"({"message":"m"})"},
      {"debug_log_info", R"({"component":"c","info":"i"})"},
      {"debug_log_error", R"({"component":"c","error":"e"})"},
      {"debug_log_warning", R"({"warning":"w"})"},
      {"debug_log_performance", R"({"operation":"o","durationMs":1})"},
      {"log_system_info", "{}"},
      {"get_debug_logs", "{}"},
      {"clear_debug_logs", "{}"},
      {"clear_debug_logs_with_message", R"({"message":"m"})"},
      {"is_debug_enabled", "{}"},
      {"enable_debug_logging", "{}"},
      {"disable_debug_logging", "{}"},
      {"generate_debug_report", R"({"userDescription":"d"})"},
  };
  for (const auto& [name, args] : calls) EXPECT_EQ(run(name, args), kPoisoned) << name;
  // The commands fail before they touch the disk: neither the log nor the reports directory
  // appears.
  EXPECT_FALSE(std::filesystem::exists(log_file()));
  EXPECT_FALSE(std::filesystem::exists(reports_dir()));
}

}  // namespace
}  // namespace gl::debug
