// grainledger-cli end to end: invoke and batch over a temporary home.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/temp_home.h"

extern char** environ;

namespace {

const std::string kCli = std::string(GL_BINARY_DIR) + "/grainledger-cli";

struct CliRun {
  int status = -1;
  std::string out;
  std::string err;
};

std::string read(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

class CliTest : public ::testing::Test {
 protected:
  // Runs the tool with `args`, `input` on standard input, in this test's home.
  CliRun cli(std::vector<std::string> args, const std::string& input = "") {
    auto in = home_.home() / "stdin", out = home_.home() / "stdout", err = home_.home() / "stderr";
    std::ofstream(in, std::ios::binary) << input;
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 0, in.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&files, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&files, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    args.insert(args.begin(), kCli);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    CliRun run;
    pid_t pid;
    int started = posix_spawn(&pid, kCli.c_str(), &files, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&files);
    if (started != 0) return run;
    int status = 0;
    waitpid(pid, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = read(out);
    run.err = read(err);
    return run;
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
      {{"invoke", "get_debug_logs"}, 1, "No such file or directory (os error 2)\n"},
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
  std::string log = read(home_.app_data() / "logs" / "debug.log");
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

}  // namespace
