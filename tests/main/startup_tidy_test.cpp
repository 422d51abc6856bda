// The tidying every start runs before the first command, over what conversions of this
// program (this copy or another, in any PID namespace) still need.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "commands/dng/dng.h"
#include "commands/dng/synthetic_raw.h"
#include "core/files/temporary_names.h"
#include "main/startup_tasks.h"
#include "storage/storage.h"
#include "support/dispatch_harness.h"
#include "support/test_files.h"

namespace gl {
namespace {

namespace stdfs = std::filesystem;

// A conversion that keeps the file at its output hands out a staged DNG for a later write
// to make the tagged photo from. Its maker here is a process that has ended, but one it
// started (as a writer in another PID namespace would be: a pid that names no live process)
// holds its journal entry's lock: a start leaves the staged file, and takes it once the lock
// has gone.
TEST(StartupTidy, AStagedConversionStaysWhileALiveLockHoldsItWhateverItsPid) {
  testing::Backend backend;
  const stdfs::path roll = backend.home.home() / "Плёнка 5";
  const stdfs::path input = roll / "кадр 1.dng";
  const stdfs::path output = roll / "кадр 1 tagged.dng";
  stdfs::create_directories(roll);
  testing::SyntheticRaw{}.write(input);
  testing::write_file(output, "the user's earlier frame");

  int path_pipe[2], release_pipe[2], released_pipe[2];
  ASSERT_EQ(::pipe(path_pipe), 0);
  ASSERT_EQ(::pipe(release_pipe), 0);
  ASSERT_EQ(::pipe(released_pipe), 0);
  const pid_t maker = ::fork();
  if (maker == 0) {
    auto staged = dng::convert_to_dng_impl(input.string(), output.string(), backend.logger,
                                           dng::Existing::kKeep);
    if (!staged) ::_exit(1);
    if (::fork() == 0) {
      // Holds the entry's lock, inherited, until told; then lets go of everything it holds.
      ::close(release_pipe[1]);
      ::close(path_pipe[0]);
      ::close(released_pipe[0]);
      (void)!::write(path_pipe[1], staged->data(), staged->size());
      ::close(path_pipe[1]);
      char byte = 0;
      (void)!::read(release_pipe[0], &byte, 1);
      for (int fd = 3; fd < 1024; ++fd) {
        if (fd != released_pipe[1]) ::close(fd);
      }
      (void)!::write(released_pipe[1], "x", 1);
      ::_exit(0);
    }
    ::_exit(0);
  }
  ::close(path_pipe[1]);
  ::close(release_pipe[0]);
  ::close(released_pipe[1]);
  int status = 0;
  ASSERT_EQ(::waitpid(maker, &status, 0), maker);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  std::string staged;
  char buffer[4096];
  for (ssize_t got; (got = ::read(path_pipe[0], buffer, sizeof buffer)) > 0;) {
    staged.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(path_pipe[0]);
  ASSERT_FALSE(staged.empty());
  EXPECT_EQ(fs::temporary_owner(stdfs::path(staged).filename().string()), maker);
  const std::string converted = testing::read_file(staged);
  EXPECT_TRUE(converted.starts_with("II*"));

  const storage::Storage store(backend.home.app_data());
  std::ostringstream err;
  startup::tidy_at_start(store, err);
  EXPECT_EQ(testing::read_file(staged), converted) << "its lock is held";
  EXPECT_EQ(testing::read_file(output), "the user's earlier frame");

  ::close(release_pipe[1]);
  char byte = 0;
  ASSERT_EQ(::read(released_pipe[0], &byte, 1), 1);
  ::close(released_pipe[0]);
  startup::tidy_at_start(store, err);
  EXPECT_FALSE(stdfs::exists(staged)) << "its lock is gone";
  EXPECT_TRUE(stdfs::is_empty(backend.home.app_data() / "pending_writes"));
  EXPECT_EQ(testing::read_file(output), "the user's earlier frame");
  EXPECT_EQ(err.str(), "");
}

}  // namespace
}  // namespace gl
