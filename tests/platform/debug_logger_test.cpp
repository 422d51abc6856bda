// The debug log writer: its folders, the switch file, the exact lines, and failures that lose
// lines without a word.
#include "platform/debug_logger.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <map>
#include <sstream>
#include <thread>
#include <vector>

#include "core/files/fs.h"
#include "core/shared.h"
#include "core/text/text.h"
#include "core/text/time.h"
#include "platform/folders.h"
#include "support/expect.h"
#include "support/temp_home.h"
#include "support/test_files.h"

namespace gl::debug {
namespace {

using gl::testing::read_file;
using gl::testing::write_file;

using namespace std::chrono;
using namespace std::chrono_literals;

// The stamp for fixed_time, with each part padded, three digits of milliseconds and a trailing
// space. The two must be changed together.
constexpr const char* kStamp = "[2026-03-01 09:04:05.120 UTC] ";
// The exact text the logger stores, with no line break at the end. The tests compare it byte by
// byte and also use it as input.
constexpr const char* kSwitchOn = "{\n  \"enabled\": true\n}";
constexpr const char* kSwitchOff = "{\n  \"enabled\": false\n}";

time::Timestamp fixed_time() {
  return time::Timestamp(sys_days(year(2026) / 3 / 1).time_since_epoch() + 9h + 4min + 5s + 120ms);
}

// Gives each test its own temporary home and a clock that stands still, so whole log lines can be
// compared. The destructor hands over an empty clock so that the fixed one doesn't stay in force
// for later tests in the same process.
class DebugLoggerTest : public ::testing::Test {
 protected:
  DebugLoggerTest() { time::set_clock_for_testing(fixed_time); }
  ~DebugLoggerTest() override { time::set_clock_for_testing({}); }

  // Throws on failure because gtest's ASSERT macros only work in functions that return void. The
  // logger is moved out of the result.
  DebugLogger open() {
    auto logger = DebugLogger::create();
    if (!logger) throw std::runtime_error(logger.error());
    return std::move(logger).value();
  }
  // The expected paths are built from the temporary home and not asked of the logger, so a wrong
  // path in the logger can't confirm itself.
  std::filesystem::path log_file() const { return home_.app_data() / "logs" / "debug.log"; }
  std::filesystem::path switch_file() const { return home_.app_data() / "debug_config.json"; }

  testing::TempHome home_;
};

TEST_F(DebugLoggerTest, OpeningMakesTheLogsFolderButNoLogFile) {
  DebugLogger logger = open();
  EXPECT_TRUE(std::filesystem::is_directory(home_.app_data() / "logs"));
  EXPECT_EQ(logger.log_path(), log_file());
  EXPECT_EQ(logger.config_path(), switch_file());
  EXPECT_EQ(logger.get_log_path(), log_file().string());
  // With no switch file the logger starts switched off. Lines logged in that state are dropped
  // without creating the log, and opening doesn't write a default switch file either.
  EXPECT_FALSE(logger.enabled());
  logger.log("not written");
  logger.log_with_level(LogLevel::kInfo, "not written either");
  EXPECT_FALSE(std::filesystem::exists(log_file()));
  EXPECT_FALSE(std::filesystem::exists(switch_file()));
}

struct SwitchCase {
  const char* content;
  bool enabled;
};

// Opening succeeds in each of these cases; a bad switch file only means that logging is off. The
// value must be a real boolean, so "true" and 1 don't count. A fault anywhere spoils the whole
// file, even behind a good enabled: text after the object, a repeated key, or a byte that isn't
// UTF-8 in another field.
TEST_F(DebugLoggerTest, TheSwitchFileDecidesOnlyWhenItIsWholeAndRight) {
  const SwitchCase cases[] = {
      {kSwitchOn, true},
      {kSwitchOff, false},
      {R"({"enabled":true,"theme":"dark"})", true},
      {" \n{\"enabled\": true}\n\n", true},
      {R"({"enabled":"true"})", false},
      {R"({"enabled":1})", false},
      {R"({})", false},
      {"", false},
      {"{\"enabled\": tru", false},
      {R"({"enabled":true} x)", false},
      {R"({"enabled":true,"enabled":true})", false},
      {R"([true])", true},  // a record may come as the array of its fields
      {"{\"enabled\":true,\"note\":\"\xff\"}", false},
  };
  for (const auto& c : cases) {
    write_file(switch_file(), c.content);
    // The file is read when a logger is created, so each case opens a new one.
    EXPECT_EQ(open().enabled(), c.enabled) << c.content;
    EXPECT_EQ(read_file(switch_file()), c.content) << "the switch file is left untouched";
  }
}

TEST_F(DebugLoggerTest, ASwitchFileOrLogThatIsNotAFileNeitherBlocksNorReadsForever) {
  // At start-up a linked /dev/zero once read without end, and a FIFO waited for a writer.
  std::filesystem::create_directories(home_.app_data() / "logs");
  std::filesystem::create_symlink("/dev/zero", switch_file());
  // Opening a FIFO for writing normally waits until somebody reads from it, and no one does here.
  // The calls below therefore have to return at all, not just return the right text.
  ASSERT_EQ(::mkfifo(log_file().c_str(), 0600), 0);
  DebugLogger logger = open();
  EXPECT_FALSE(logger.enabled());
  // The switch is never put in the device's place.
  EXPECT_ERROR_TEXT(logger.set_enabled(true),
                    "Failed to write debug config: Not a regular file: " + switch_file().string());
  logger.log("lost: nobody reads the FIFO");
  EXPECT_ERROR_TEXT(logger.get_logs(), "Not a regular file: " + log_file().string());
  EXPECT_TRUE(std::filesystem::is_symlink(switch_file()));
  EXPECT_TRUE(std::filesystem::is_fifo(log_file()));
}

// A line logged without a level has no tag, and one with a level has it in brackets after the
// stamp. A message is written as it is: a line break inside it starts a second line without a
// stamp, and an empty one leaves the tag and its space.
TEST_F(DebugLoggerTest, SwitchingWritesItsLinesAndStoresTheSwitch) {
  DebugLogger logger = open();
  ASSERT_TRUE(logger.set_enabled(true).ok());
  EXPECT_EQ(read_file(switch_file()), kSwitchOn);
  logger.log_with_level(LogLevel::kPerf, "Startup took 42ms");
  logger.log("two\nlines");
  logger.log_with_level(LogLevel::kError, "");
  ASSERT_TRUE(logger.set_enabled(true).ok());  // on again: its line again
  ASSERT_TRUE(logger.set_enabled(false).ok());
  EXPECT_EQ(read_file(switch_file()), kSwitchOff);
  // Measured after switching off, which still writes its own line. From here on the size must not
  // change.
  auto size = std::filesystem::file_size(log_file());
  logger.log("after");
  logger.log_with_level(LogLevel::kInfo, "after");
  ASSERT_TRUE(logger.set_enabled(false).ok());  // off again: no line
  EXPECT_EQ(std::filesystem::file_size(log_file()), size);
  EXPECT_EQ(read_file(log_file()), std::string(kStamp) + "Debug logging enabled\n" + kStamp +
                                       "[PERF] Startup took 42ms\n" + kStamp + "two\nlines\n" +
                                       kStamp + "[ERROR] \n" + kStamp + "Debug logging enabled\n" +
                                       kStamp + "Debug logging disabled\n");
  EXPECT_FALSE(logger.enabled());
}

// Each open makes a new logger that is gone at the end of its statement, so the state can only
// pass from one to the next through the switch file.
TEST_F(DebugLoggerTest, TheStoredSwitchHoldsAtTheNextStart) {
  ASSERT_TRUE(open().set_enabled(true).ok());
  EXPECT_TRUE(open().enabled());
  ASSERT_TRUE(open().set_enabled(false).ok());
  EXPECT_FALSE(open().enabled());
}

TEST_F(DebugLoggerTest, ClearingCreatesOrEmptiesTheLog) {
  DebugLogger logger = open();
  // Reading doesn't create a missing log but reports the system's error. Clearing does create it,
  // even while logging is off.
  EXPECT_EQ(logger.get_logs().error(), "No such file or directory (os error 2)");
  ASSERT_TRUE(logger.clear_logs().ok());
  EXPECT_EQ(logger.get_logs().value(), "");
  ASSERT_TRUE(logger.set_enabled(true).ok());
  EXPECT_EQ(logger.get_logs().value(), std::string(kStamp) + "Debug logging enabled\n");
  ASSERT_TRUE(logger.clear_logs().ok());
  EXPECT_EQ(read_file(log_file()), "");
}

// The byte C3 opens a two-byte character, but 28 is a plain bracket and can't continue it. The
// good first line doesn't help: the log is refused as a whole.
TEST_F(DebugLoggerTest, ALogThatIsNotUtf8IsRefused) {
  DebugLogger logger = open();
  write_file(log_file(), "fine\n\xc3\x28\n");
  EXPECT_EQ(logger.get_logs().error(), "stream did not contain valid UTF-8");
}

// The logs folder is made only at opening. If it goes away later, logging neither brings it back
// nor reports the loss, while clearing, which has a result to return, does report it.
TEST_F(DebugLoggerTest, LinesAreLostSilentlyWhenTheFolderIsGone) {
  DebugLogger logger = open();
  ASSERT_TRUE(logger.set_enabled(true).ok());
  std::filesystem::remove_all(home_.app_data() / "logs");
  EXPECT_NO_THROW(logger.log("lost"));
  EXPECT_NO_THROW(logger.log_with_level(LogLevel::kWarn, "lost"));
  EXPECT_FALSE(std::filesystem::exists(log_file()));
  EXPECT_EQ(logger.clear_logs().error(), "No such file or directory (os error 2)");
}

// An error from set_enabled doesn't mean that nothing changed: the logger is on and has written
// its line, and only storing the switch for the next start has failed.
TEST_F(DebugLoggerTest, AnUnwritableSwitchFileKeepsTheNewStateForTheRun) {
  DebugLogger logger = open();
  std::filesystem::create_directories(switch_file());  // a folder where the file should be
  EXPECT_EQ(logger.set_enabled(true).error(),
            "Failed to write debug config: Is a directory (os error 21)");
  EXPECT_TRUE(logger.enabled());
  EXPECT_EQ(read_file(log_file()), std::string(kStamp) + "Debug logging enabled\n");
}

TEST_F(DebugLoggerTest, OpeningFailsWhenTheLogsFolderCannotBeMade) {
  write_file(home_.app_data() / "logs", "a file in the way");
  EXPECT_EQ(DebugLogger::create().error(), "File exists (os error 17)");
}

// The data folder is found through XDG_DATA_HOME, then HOME, then the account database, so all
// three have to be taken away. The assertion makes sure of that before the logger is tried.
TEST_F(DebugLoggerTest, OpeningFailsWithoutAPerUserDataFolder) {
  home_.set("XDG_DATA_HOME", std::nullopt);
  home_.set("HOME", std::nullopt);
  testing::NoAccountHome no_home;
  ASSERT_FALSE(platform::data_dir());
  EXPECT_EQ(DebugLogger::create().error(), "Failed to get local data directory");
}

// Linux file names are plain bytes and may not be UTF-8. The returned text has U+FFFD in place of
// the bad byte, so it is for display: as a path it would name a different folder.
TEST_F(DebugLoggerTest, ALogPathThatIsNotUtf8IsShownWithReplacements) {
  home_.set("XDG_DATA_HOME", home_.home() / "d\xff");
  DebugLogger logger = open();
  EXPECT_EQ(logger.get_log_path(),
            (home_.home() / "d\xEF\xBF\xBD" / "GrainLedger" / "logs" / "debug.log").string());
}

// Eight threads write a thousand lines each through one shared logger. The lock is taken anew for
// each line and held until the end of that pass, so threads can take turns between lines but not
// within one. The long padding makes a torn line easy to notice.
TEST_F(DebugLoggerTest, EightThreadsLeaveOnlyWholeLines) {
  Shared<DebugLogger> shared(open());
  ASSERT_TRUE(shared.lock().value()->set_enabled(true).ok());
  constexpr int kThreads = 8;
  constexpr int kLines = 1000;
  const std::string padding(150, 'x');
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // The thread number is captured by value, since the loop variable changes while the threads
    // run.
    threads.emplace_back([&, t] {
      for (int n = 0; n < kLines; ++n) {
        auto logger = shared.lock();
        (*logger)->log_with_level(
            LogLevel::kInfo, "t" + std::to_string(t) + " n" + std::to_string(n) + " " + padding);
      }
    });
  }
  for (auto& thread : threads) thread.join();

  std::istringstream text(read_file(log_file()));
  std::string line;
  std::getline(text, line);
  EXPECT_EQ(line, std::string(kStamp) + "Debug logging enabled");
  std::map<std::pair<int, int>, int> seen;
  int lines = 0;
  const std::string head = std::string(kStamp) + "[INFO] t";
  while (std::getline(text, line)) {
    ++lines;
    int t = -1, n = -1;
    // Room for the 199 characters that the scan may store and the closing zero. The padding of 150
    // fits, so an overlong remainder shows up as a mismatch.
    char rest[200] = {};
    // The expected head ends in the t before the thread number, so scanning starts at that number,
    // as in "3 n17 xxx".
    bool whole = line.rfind(head, 0) == 0 &&
                 std::sscanf(line.c_str() + head.size(), "%d n%d %199s", &t, &n, rest) == 3 &&
                 rest == padding;
    ASSERT_TRUE(whole) << line;
    ++seen[{t, n}];
  }
  // 8000 lines and 8000 different pairs together mean that no line was lost or written twice.
  EXPECT_EQ(lines, kThreads * kLines);
  EXPECT_EQ(seen.size(), static_cast<std::size_t>(kThreads * kLines));
}

struct Utf8Case {
  const char* bytes;
  bool valid;
  const char* lossy;
};

// One replacement stands for the longest start of a character that could still have become valid.
// E6 97 is such a start and gives one. ED can't be followed by A0, nor F4 by 90, so there each
// byte is replaced on its own. After C3 the bracket is kept, as it is valid by itself. The literal
// with FF is split because b is a hex digit and would join the escape.
TEST(Utf8TextTest, ChecksAndReplacesIllFormedBytes) {
  const Utf8Case cases[] = {
      {"plain", true, "plain"},
      {"Grüße 日本 😀", true, "Grüße 日本 😀"},
      {"a\xff"
       "b",
       false,
       "a\xEF\xBF\xBD"
       "b"},
      {"\xc3\x28", false, "\xEF\xBF\xBD("},
      {"\xc0\xaf", false, "\xEF\xBF\xBD\xEF\xBF\xBD"},                  // overlong
      {"\xed\xa0\x80", false, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // surrogate
      {"\xf4\x90\x80\x80", false, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"\xe6\x97", false, "\xEF\xBF\xBD"},  // cut short: one replacement
      {"\xf0\x9f\x98", false, "\xEF\xBF\xBD"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(text::is_valid_utf8(c.bytes), c.valid) << c.bytes;
    EXPECT_EQ(text::to_utf8_lossy(c.bytes), c.lossy) << c.bytes;
  }
}

}  // namespace
}  // namespace gl::debug
