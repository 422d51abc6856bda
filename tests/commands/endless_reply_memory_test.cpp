// Service replies without end, met by the real program: `grainledger-cli invoke` of a sync
// run, a sign-in and an update check against a fake that streams forever, each ending with
// "Reply too large" while the process's peak memory stays small.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "commands/account/session.h"
#include "support/expect.h"
#include "support/fake_service.h"
#include "support/temp_home.h"
#include "support/test_files.h"

// Starts the command-line program as a child for three commands, with its service addresses turned
// to a local fake whose replies never end. The test fills a temporary home and the environment
// first, because the child receives its settings through environ; invoke then runs one command and
// hands back its exit status, peak memory and output, which are held against the expected case.
extern char** environ;

namespace gl {
namespace {

using gl::testing::read_file;

const std::string kCli = std::string(GL_BINARY_DIR) + "/grainledger-cli";
// Linux gives ru_maxrss in KiB, so the bound is 262144 KiB, or 256 MiB.
constexpr long kMaxPeakKiB = 256 * 1024;

struct CliRun {
  int status = -1;
  long peak_kib = 0;  // the child's peak resident set
  std::string output;
};

// Runs the tool in the current environment; standard output and error land in one file.
CliRun invoke(const std::filesystem::path& folder, std::vector<std::string> args) {
  const auto out = folder / "cli-output";
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&files, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // The actions run in the order added: descriptor 1 is opened first and 2 becomes its copy, so
  // both share one file offset and neither overwrites the other.
  posix_spawn_file_actions_adddup2(&files, 1, 2);
  args.insert(args.begin(), {kCli, "invoke"});
  std::vector<char*> argv;
  // The pointers lead into the strings of args, so args must not change or go away before the
  // spawn.
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  CliRun run;
  pid_t pid = 0;
  const int started = posix_spawn(&pid, kCli.c_str(), &files, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&files);
  // A failed start leaves status -1 and peak 0, which no case accepts.
  if (started != 0) return run;
  int status = 0;
  // wait4 fills this for the one child it reaps, so an earlier case's peak cannot raise a later
  // one's.
  rusage usage{};
  ::wait4(pid, &status, 0, &usage);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.peak_kib = usage.ru_maxrss;
  run.output = read_file(out);
  return run;
}

TEST(EndlessReplyMemoryTest, EachServiceReplyStopsAtItsCapWithLittleMemory) {
  testing::TempHome home;
  testing::FakeService service;
  service.fallback([](const testing::RecordedRequest&) { return testing::Reply{.endless = true}; });
  home.set("GRAINLEDGER_SYNC_API_BASE", service.url("/api/account/sync"));
  home.set("GRAINLEDGER_ACCOUNT_API_BASE", service.url("/api/account"));
  home.set("GRAINLEDGER_UPDATE_CHECK_URL", service.url("/api/updates/check"));
  account::AccountSession session;
  session.token = "token";
  session.device_id = "d";
  session.device_name = "linux (x86_64)";
  session.product = "desktop";
  std::filesystem::create_directories(home.app_data());
  ASSERT_OK(account::save_session(home.app_data() / "account.json", session));

  struct Case {
    std::vector<std::string> args;
    int status;
    const char* output_part;
  };
  // The update check reports its failure inside a JSON answer and still exits 0; the other two
  // exit 1.
  const Case cases[] = {
      {{"sync_now"}, 1, "Network error: Reply too large"},
      {{"account_login", R"({"email":"a@b.c","password":"x"})"},
       1,
       "Network error: Reply too large"},
      {{"check_for_updates"}, 0, R"("error":"Bad response: Reply too large")"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.front());
    const CliRun run = invoke(home.root(), c.args);
    EXPECT_EQ(run.status, c.status) << run.output;
    EXPECT_NE(run.output.find(c.output_part), std::string::npos) << run.output;
    EXPECT_GT(run.peak_kib, 0);
    EXPECT_LT(run.peak_kib, kMaxPeakKiB);
    ::testing::Test::RecordProperty(c.args.front() + "_peak_kib", std::to_string(run.peak_kib));
  }
}

}  // namespace
}  // namespace gl
