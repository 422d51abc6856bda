// grainledger-cli end to end: invoke and batch over a temporary home.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "commands/dng/synthetic_raw.h"
#include "support/recording_fake.h"
#include "support/temp_home.h"
#include "support/test_files.h"

extern char** environ;

namespace {

using gl::testing::read_file;

const std::string kCli = std::string(GL_BINARY_DIR) + "/grainledger-cli";

struct CliRun {
  int status = -1;
  std::string out;
  std::string err;
};

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

class CliTest : public ::testing::Test {
 protected:
  // Starts the tool with `args`, `input` on standard input, in this test's home, through
  // `launcher` when given (a program that then executes the rest, such as prlimit); -1 when it
  // could not be started.
  pid_t start(std::vector<std::string> args, const std::string& input = "",
              const std::vector<std::string>& launcher = {}) {
    auto in = home_.home() / "stdin", out = home_.home() / "stdout", err = home_.home() / "stderr";
    std::ofstream(in, std::ios::binary) << input;
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 0, in.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&files, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&files, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    args.insert(args.begin(), kCli);
    args.insert(args.begin(), launcher.begin(), launcher.end());
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid;
    int started = posix_spawn(&pid, argv[0], &files, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&files);
    return started == 0 ? pid : -1;
  }

  // Waits for the tool started by start(); `peak_kib` receives its peak resident size.
  CliRun finish(pid_t pid, long* peak_kib = nullptr) {
    CliRun run;
    if (pid < 0) return run;
    int status = 0;
    struct rusage usage {};
    wait4(pid, &status, 0, &usage);
    if (peak_kib != nullptr) *peak_kib = usage.ru_maxrss;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = read_file(home_.home() / "stdout");
    run.err = read_file(home_.home() / "stderr");
    return run;
  }

  // Runs the tool with `args`, `input` on standard input, in this test's home.
  CliRun cli(std::vector<std::string> args, const std::string& input = "") {
    return finish(start(std::move(args), input));
  }

  gl::testing::TempHome home_;
};

struct InvokeCase {
  std::vector<std::string> args;
  int status;
  const char* out;
};

TEST_F(CliTest, InvokePrintsTheAnswerOrTheErrorText) {
  const InvokeCase cases[] = {
      {{"invoke", "get_app_version"}, 0, "\"0.1.0\"\n"},
      {{"invoke", "get_app_version", R"({"ignored":1})"}, 0, "\"0.1.0\"\n"},
      {{"invoke", "nope"}, 1, "Command nope not found\n"},
      {{"invoke", "Get_app_version"}, 1, "Command Get_app_version not found\n"},
      {{"invoke", "is_debug_enabled"}, 0, "false\n"},
      {{"invoke", "debug_log", R"({"message":"x"})"}, 0, "null\n"},
      {{"invoke", "get_debug_logs"}, 0, "\"\"\n"},  // nothing logged yet: an empty log
      {{"invoke", "debug_log_performance", R"({"operation":"Startup","durationMs":41.6})"},
       1,
       "invalid args `durationMs` for command `debug_log_performance`: invalid type: floating "
       "point `41.6`, expected u64\n"},
  };
  for (const auto& c : cases) {
    CliRun run = cli(c.args);
    EXPECT_EQ(run.status, c.status) << c.args[1];
    EXPECT_EQ(run.out, c.out) << c.args[1];
    EXPECT_EQ(run.err, "") << c.args[1];
  }
  EXPECT_TRUE(std::filesystem::is_directory(home_.app_data() / "presets"));
  EXPECT_TRUE(std::filesystem::is_directory(home_.app_data() / "logs"));
}

TEST_F(CliTest, InvokeRefusesACommandLineItCannotRead) {
  const std::vector<std::string> cases[] = {
      {"invoke"},
      {"invoke", "a", "{}", "extra"},
      {"invoke", "a", "{not json"},
      {"invoke", "a", "[1]"},
      {},
      {"frobnicate"},
      {"batch", "extra"},
  };
  for (const auto& args : cases) {
    CliRun run = cli(args);
    EXPECT_EQ(run.status, 2) << ::testing::PrintToString(args);
    EXPECT_EQ(run.out, "");
    EXPECT_FALSE(run.err.empty());
  }
}

TEST_F(CliTest, StartUpFailuresStopWithStatus101) {
  std::ofstream(home_.home() / "file") << "not a folder";
  home_.set("XDG_DATA_HOME", home_.home() / "file");
  CliRun run = cli({"invoke", "get_app_version"});
  EXPECT_EQ(run.status, 101);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "Failed to initialize storage: File exists (os error 17)\n");

  home_.set("XDG_DATA_HOME", home_.data());
  std::filesystem::create_directories(home_.app_data());
  std::ofstream(home_.app_data() / "logs") << "in the way";
  run = cli({"batch"}, "{\"cmd\":\"get_app_version\"}\n");
  EXPECT_EQ(run.status, 101);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "Failed to initialize debug logger: File exists (os error 17)\n");
}

TEST_F(CliTest, BatchAnswersEveryLineInOneProcess) {
  CliRun run =
      cli({"batch"},
          "{\"cmd\":\"enable_debug_logging\"}\n"
          "{\"cmd\":\"debug_log_info\",\"args\":{\"component\":\"App\",\"info\":\"ready\"},"
          "\"wait\":true}\n"
          "\n"
          "{\"cmd\":\"nope\",\"args\":{}}\r\n"
          "{\"cmd\":\"debug_log_performance\",\"args\":{\"operation\":\"x\"}}\n"
          "{\"cmd\":\"is_debug_enabled\",\"wait\":false}\n"
          "{\"cmd\":\"get_app_version\"}\n");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(
      lines_of(run.out),
      (std::vector<std::string>{
          R"({"cmd":"enable_debug_logging","ok":null})",
          R"({"cmd":"debug_log_info","ok":null})",
          R"({"cmd":"nope","error":"Command nope not found"})",
          R"({"cmd":"debug_log_performance","error":"invalid args `durationMs` for command `debug_log_performance`: command debug_log_performance missing required key durationMs"})",
          R"({"cmd":"is_debug_enabled","ok":true})",
          R"({"cmd":"get_app_version","ok":"0.1.0"})",
      }));
  std::string log = read_file(home_.app_data() / "logs" / "debug.log");
  EXPECT_NE(log.find("] Debug logging enabled\n"), std::string::npos) << log;
  EXPECT_NE(log.find("] [INFO] [App] ready\n"), std::string::npos) << log;
}

TEST_F(CliTest, BatchLetsCallsWithoutWaitingRunOnAndAnswersThemAll) {
  CliRun run = cli({"batch"},
                   "{\"cmd\":\"generate_debug_report\",\"args\":{\"userDescription\":\"a\"},"
                   "\"wait\":false}\n"
                   "{\"cmd\":\"generate_debug_report\",\"args\":{\"userDescription\":\"b\"},"
                   "\"wait\":false}\n"
                   "{\"cmd\":\"get_app_version\",\"wait\":false}\n");
  EXPECT_EQ(run.status, 0);
  auto lines = lines_of(run.out);
  ASSERT_EQ(lines.size(), 3u) << run.out;
  EXPECT_EQ(std::count(lines.begin(), lines.end(), R"({"cmd":"get_app_version","ok":"0.1.0"})"), 1);
  for (const auto& line : lines) {
    if (line.find("generate_debug_report") == std::string::npos) continue;
    EXPECT_EQ(line.rfind(R"({"cmd":"generate_debug_report","ok":")" +
                             (home_.app_data() / "debug_reports" / "debug_report_").string(),
                         0),
              0u)
        << line;
  }
}

TEST_F(CliTest, BatchAnswersLinesItCannotReadAndGoesOn) {
  CliRun run = cli({"batch"},
                   "not json\n"
                   "[1]\n"
                   "{\"args\":{}}\n"
                   "{\"cmd\":\"get_app_version\",\"args\":[1]}\n"
                   "{\"cmd\":\"get_app_version\",\"wait\":\"yes\"}\n"
                   "{\"cmd\":\"get_app_version\"}\n");
  EXPECT_EQ(run.status, 1);
  auto lines = lines_of(run.out);
  ASSERT_EQ(lines.size(), 6u) << run.out;
  EXPECT_EQ(lines[0].rfind(R"({"cmd":null,"error":"Invalid batch line: )", 0), 0u) << lines[0];
  EXPECT_EQ(lines[1], R"({"cmd":null,"error":"Batch line must be a JSON object"})");
  EXPECT_EQ(lines[2], R"({"cmd":null,"error":"Batch line needs \"cmd\" as a text"})");
  EXPECT_EQ(lines[3], R"({"cmd":"get_app_version","error":"\"args\" must be a JSON object"})");
  EXPECT_EQ(lines[4], R"({"cmd":"get_app_version","error":"\"wait\" must be true or false"})");
  EXPECT_EQ(lines[5], R"({"cmd":"get_app_version","ok":"0.1.0"})");
}

TEST_F(CliTest, BatchRefusesALineLongerThanARequestBodyMayBe) {
  const std::string endless =
      R"({"cmd":"debug_log","args":{"message":")" + std::string(17 << 20, 'x') + "\"}}\n";
  CliRun run = cli({"batch"}, endless + "{\"cmd\":\"get_app_version\"}\n");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(lines_of(run.out),
            (std::vector<std::string>{
                R"({"cmd":null,"error":"Invalid batch line: the line is longer than 16 MiB"})",
                R"({"cmd":"get_app_version","ok":"0.1.0"})"}));
}

// A line of many tiny values is refused by the reader before it builds them all, so a whole
// 16 MiB line stays far from a gigabyte.
TEST_F(CliTest, BatchLineOfManyEmptyValuesStaysSmall) {
  std::string line = R"({"cmd":"debug_log","args":{"message":"x","many":[{})";
  const std::size_t size = (16 << 20) - 8;
  line.reserve(size + 8);
  while (line.size() < size) line += ",{}";
  line += "]}}\n";
  long peak_kib = 0;
  CliRun run = finish(start({"batch"}, line + "{\"cmd\":\"get_app_version\"}\n"), &peak_kib);
  EXPECT_EQ(run.status, 1);
  const auto lines = lines_of(run.out);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(lines[0].starts_with(
      R"({"cmd":null,"error":"Invalid batch line: more than 1000000 values at line 1 column )"))
      << lines[0];
  EXPECT_EQ(lines[1], R"({"cmd":"get_app_version","ok":"0.1.0"})");
  EXPECT_LT(peak_kib, 256 * 1024);
}

// A kill in the middle of a conversion leaves its hidden temporary file beside the output; the
// next start of the tool removes it (and its journal entry), whatever command it runs.
TEST_F(CliTest, AStartRemovesTheTemporaryFileOfAConversionKilledHalfway) {
  gl::testing::SyntheticRaw big;
  big.width = 6000, big.height = 4000;
  big.active_width = 5990, big.active_height = 3990;
  big.crop_width = 5980, big.crop_height = 3980;
  const auto input = home_.home() / "frame.dng";
  big.write(input);
  const auto roll = home_.home() / "roll scans";
  std::filesystem::create_directories(roll);
  const auto output = roll / "frame 01.dng";
  const pid_t pid = start(
      {"invoke", "convert_to_dng",
       R"({"inputPath":")" + input.string() + R"(","outputPath":")" + output.string() + R"("})"});
  ASSERT_GT(pid, 0);
  auto temporaries = [&] {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(roll)) {
      names.push_back(entry.path().filename().string());
    }
    return names;
  };
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (temporaries().empty() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ::kill(pid, SIGKILL);
  finish(pid);
  const auto left = temporaries();
  ASSERT_EQ(left.size(), 1u) << "the conversion ended before the kill";
  EXPECT_TRUE(left[0].starts_with(".frame 01.dng.") && left[0].ends_with(".tmp")) << left[0];
  const auto journal = home_.app_data() / "pending_writes";
  ASSERT_TRUE(std::filesystem::exists(journal / left[0]));

  CliRun next = cli({"invoke", "get_app_version"});
  EXPECT_EQ(next.out, "\"0.1.0\"\n");
  EXPECT_TRUE(temporaries().empty());
  EXPECT_TRUE(std::filesystem::is_empty(journal));
}

// Whether the process `pid` still runs (a zombie, ended but not yet reaped, does not).
bool runs(const std::string& pid) {
  std::ifstream stat("/proc/" + pid + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return false;
  const std::size_t end = line.rfind(')');
  return end != std::string::npos && end + 2 < line.size() && line[end + 2] != 'Z';
}

// Started with a soft limit of 1,024 open files under a hard one of 8,192, the tool raises its
// own, and its children get the 1,024 back: one it waits for (ExifTool asked for its version)
// and one it leaves running (the desktop's opener showing a folder), for what they start may
// use select() or close every descriptor up to the limit.
TEST_F(CliTest, ChildrenGetTheOpenFilesLimitTheToolWasStartedWith) {
  const auto bin = home_.home() / "bin";
  const auto told = home_.home() / "opener-limit";
  ASSERT_EQ(::mkfifo(told.c_str(), 0600), 0);
  gl::testing::write_script(bin, "exiftool", "ulimit -n");
  gl::testing::write_script(bin, "xdg-open", "ulimit -n > '" + told.string() + "'");
  gl::testing::PathPrepend path(bin);
  const std::vector<std::string> limited = {"/usr/bin/prlimit", "--nofile=1024:8192", "--"};

  const CliRun version = finish(start({"invoke", "get_exiftool_version"}, "", limited));
  EXPECT_EQ(version.out, "\"1024\"\n") << version.err;

  // Opened before the opener runs, so that its write finds a reader and never blocks.
  const int reader = ::open(told.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  const CliRun opened = finish(start(
      {"invoke", "open_folder", R"({"path":")" + home_.home().string() + R"("})"}, "", limited));
  EXPECT_EQ(opened.out, "null\n") << opened.err;
  std::string limit;
  pollfd ready{reader, POLLIN, 0};
  if (::poll(&ready, 1, 20'000) == 1) {
    char buffer[64];
    const ssize_t got = ::read(reader, buffer, sizeof buffer);
    if (got > 0) limit.assign(buffer, static_cast<std::size_t>(got));
  }
  ::close(reader);
  EXPECT_EQ(limit, "1024\n");
}

// The tool killed while ExifTool writes the tagged copy beside the photo, and started again at
// once: ExifTool went with it, the photo is as it was, and once ExifTool would have ended (here
// it takes its time) a start leaves nothing beside the photo nor in the journal.
TEST_F(CliTest, AWriteKilledWhileExifToolRunsLeavesNothingBesideThePhoto) {
  const auto pid_file = home_.home() / "exiftool.pid";
  gl::testing::FakeExifTool exiftool(
      home_.home() / "bin", "echo $$ > '" + pid_file.string() + ".tmp'; mv '" + pid_file.string() +
                                ".tmp' '" + pid_file.string() + "'\nsleep 2\n" +
                                gl::testing::kWritesOutputFile);
  gl::testing::PathPrepend path(exiftool.folder());
  const auto roll = home_.home() / "roll";
  gl::testing::write_file(roll / "f0.jpg", "the scan");
  const auto gldata = home_.home() / "roll.gldata";
  gl::testing::write_file(
      gldata,
      R"({"version":"1","exported":"x","source":"s","records":[)"
      R"({"camera":{"make":"Nikon","model":"FM2"},"lens":{"name":"Nikkor","focal_length":"50"},)"
      R"("film":{"manufacturer":"Kodak","type":"Portra","iso":"400"},)"
      R"("exif":{"date_time_original":"2024:05:01 10:00:00","exposure_time":"1/125",)"
      R"("f_number":"8","exposure_compensation":"0","flash":"No Flash"}}]})");
  const pid_t pid = start({"invoke", "import_gldata",
                           R"({"gldataPath":")" + gldata.string() + R"(","photoPaths":[")" +
                               (roll / "f0.jpg").string() + R"("]})"});
  ASSERT_GT(pid, 0);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!std::filesystem::exists(pid_file) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ASSERT_TRUE(std::filesystem::exists(pid_file)) << "ExifTool never ran";
  ::kill(pid, SIGKILL);
  finish(pid);
  EXPECT_EQ(cli({"invoke", "get_app_version"}).out, "\"0.1.0\"\n");

  const std::string exiftool_pid = lines_of(read_file(pid_file)).at(0);
  while (runs(exiftool_pid) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_FALSE(runs(exiftool_pid));
  // The new file the program made for ExifTool may still be beside the photo: it is
  // journalled, and the next start removes it.
  EXPECT_EQ(read_file(roll / "f0.jpg"), "the scan");
  // The entry lasts while anything ExifTool started may still write (this fake's sleep holds
  // it for its two seconds); a start after that removes it.
  const auto journal = home_.app_data() / "pending_writes";
  while (!std::filesystem::is_empty(journal) && std::chrono::steady_clock::now() < deadline) {
    cli({"invoke", "get_app_version"});
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_TRUE(std::filesystem::is_empty(journal));
  EXPECT_EQ(gl::testing::names_in(roll), std::vector<std::string>{"f0.jpg"});
}

}  // namespace
