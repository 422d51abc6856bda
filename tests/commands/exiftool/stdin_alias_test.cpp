// The name that leads ExifTool to its standard input for a camera raw: private, journalled
// while it lives, gone with its writer, and left by no kill once the next start has run.
#include "commands/exiftool/stdin_alias.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "support/expect.h"
#include "support/recording_fake.h"
#include "support/temp_home.h"
#include "support/test_files.h"

extern char** environ;

namespace gl::exiftool {
namespace {

namespace stdfs = std::filesystem;

const std::string kCli = std::string(GL_BINARY_DIR) + "/grainledger-cli";

// The names in `folder` that begin "grainledger-".
std::vector<std::string> ours_in(const stdfs::path& folder) {
  std::vector<std::string> out;
  for (const std::string& name : testing::names_in(folder)) {
    if (name.starts_with("grainledger-")) out.push_back(name);
  }
  return out;
}

// Starts the tool with `args` in the test's home, its output thrown away; -1 when it could not
// be started.
pid_t start_cli(std::vector<std::string> args) {
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
  args.insert(args.begin(), kCli);
  std::vector<char*> argv;
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int started = posix_spawn(&pid, argv[0], &files, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&files);
  return started == 0 ? pid : -1;
}

int wait_for(pid_t pid) {
  int status = 0;
  ::waitpid(pid, &status, 0);
  return status;
}

// Reads from the FIFO `fd` until it holds `count` bytes or every writer has closed it (up to a
// minute, far more than either takes): what was read.
std::string read_fifo(int fd, std::size_t count) {
  std::string got;
  while (got.size() < count) {
    pollfd ready{fd, POLLIN, 0};
    if (::poll(&ready, 1, 60'000) != 1) break;
    char buffer[64];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    got.append(buffer, static_cast<std::size_t>(n));
  }
  return got;
}

class StdinAliasTest : public ::testing::Test {
 protected:
  testing::TempHome home_;
  stdfs::path journal_ = home_.app_data() / "pending_writes";
};

TEST_F(StdinAliasTest, ThePrivateNameIsJournalledAndGoesWithItsWriter) {
  stdfs::path link;
  {
    StdinAlias alias(journal_);
    ASSERT_OK(alias.create(".NEF"));
    link = alias.path();
    EXPECT_EQ(link.filename(), "photo.NEF");
    EXPECT_EQ(link.parent_path().parent_path(), home_.app_data());
    EXPECT_EQ(stdfs::read_symlink(link), "/dev/stdin");
    struct stat info {};
    ASSERT_EQ(::lstat(link.parent_path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0700u);
    EXPECT_EQ(testing::names_in(journal_).size(), 1u);
  }
  EXPECT_FALSE(stdfs::exists(stdfs::symlink_status(link)));
  EXPECT_TRUE(ours_in(home_.app_data()).empty());
  EXPECT_TRUE(stdfs::is_empty(journal_));
}

// The tool killed (SIGKILL) while ExifTool reads a camera raw through the private name, then
// started again: nothing of that name is left, in the app's folders or in TMPDIR, and the
// photo is as it was.
TEST_F(StdinAliasTest, AKilledRawWriteLeavesNothingOnceTheNextStartHasRun) {
  const stdfs::path ran = home_.root() / "ran", held = home_.root() / "held";
  ASSERT_EQ(::mkfifo(ran.c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo(held.c_str(), 0600), 0);
  // ExifTool says it runs on `ran`, keeping it open for as long as it lives, and then waits on
  // `held`, which no one ever opens to write.
  testing::FakeExifTool exiftool(
      home_.home() / "bin",
      "exec 3>'" + ran.string() + "'\nprintf up >&3\nread x < '" + held.string() + "'\n");
  home_.set("PATH", stdfs::path(exiftool.folder().string() + ":/usr/bin:/bin"));
  const stdfs::path roll = home_.home() / "roll";
  testing::write_file(roll / "frame 1.NEF", "the scan");
  const int told = ::open(ran.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(told, 0);

  const pid_t writer = start_cli({"invoke", "write_metadata",
                                  R"({"photoPaths":[")" + (roll / "frame 1.NEF").string() +
                                      R"("],"metadata":{"camera_make":"Nikon"}})"});
  ASSERT_GT(writer, 0);
  ASSERT_EQ(read_fifo(told, 2), "up") << "ExifTool never ran";
  ::kill(writer, SIGKILL);
  wait_for(writer);
  // ExifTool ends with the tool: its end closes `ran`.
  EXPECT_EQ(read_fifo(told, 1), "");
  ::close(told);

  const pid_t next = start_cli({"invoke", "get_app_version"});
  ASSERT_GT(next, 0);
  const int status = wait_for(next);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(ours_in(home_.tmp()), std::vector<std::string>{});
  EXPECT_EQ(ours_in(home_.app_data()), std::vector<std::string>{});
  EXPECT_TRUE(stdfs::is_empty(journal_));
  EXPECT_EQ(testing::names_in(roll), std::vector<std::string>{"frame 1.NEF"});
  EXPECT_EQ(testing::read_file(roll / "frame 1.NEF"), "the scan");
}

}  // namespace
}  // namespace gl::exiftool
