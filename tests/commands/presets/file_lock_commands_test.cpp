// The usage and configuration commands meeting a lock file another process holds: they wait a
// few seconds for it, never holding the store's mutex meanwhile, then fail naming the file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <future>

#include "store_commands_fixture.h"

namespace gl::presets {
namespace {

namespace stdfs = std::filesystem;
using namespace std::chrono_literals;

// The lock of `target` as another process holds it: its own open file of the lock file.
class ForeignLock {
 public:
  explicit ForeignLock(const stdfs::path& target) {
    stdfs::path path = target;
    path += ".lock";
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    EXPECT_GE(fd_, 0) << path;
    EXPECT_EQ(::flock(fd_, LOCK_EX | LOCK_NB), 0);
  }
  ~ForeignLock() { release(); }
  void release() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

class FileLockCommandsTest : public testing::StoreCommandsTest {
 protected:
  struct Case {
    const char* command;
    const char* args;
    const char* file;
    const char* failure_prefix;  // before the lock's text
  };
  static constexpr Case kCases[] = {
      {"set_preset_pinned", R"({"kind":"film","key":"k","pinned":true})", "usage.json", ""},
      {"record_preset_usage", R"({"record":{"film_key":"k"}})", "usage.json", ""},
      {"clear_preset_usage", "{}", "usage.json", ""},
      {"save_custom_config", R"({"config":"{\"films\":[]}"})", "custom_config.json",
       "Failed to write config file: "},
  };
};

TEST_F(FileLockCommandsTest, ALockHeldElsewhereEndsTheWaitWithATextNamingTheFile) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.command);
    const stdfs::path file = app_data_dir() / c.file;
    ForeignLock held(file);
    EXPECT_EQ(run(c.command, c.args), std::string("error ") + c.failure_prefix + file.string() +
                                          " is in use by another GrainLedger; try again");
    EXPECT_FALSE(stdfs::exists(file));
  }
}

TEST_F(FileLockCommandsTest, TheStoreStaysFreeWhileACommandWaitsForALockFile) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.command);
    const stdfs::path file = app_data_dir() / c.file;
    ForeignLock held(file);
    auto answer = std::async(std::launch::async, [&] { return run(c.command, c.args); });
    std::this_thread::sleep_for(300ms);  // the command is waiting for the lock file by now
    {
      // Had the command taken the store's mutex before the lock file, this would wait until
      // its wait had failed; the lock released meanwhile then lets it through.
      auto store = backend_.storage.lock();
      ASSERT_TRUE(store);
      held.release();
      std::this_thread::sleep_for(50ms);
    }
    const std::string got = answer.get();
    EXPECT_TRUE(got.starts_with("ok ")) << got;
    EXPECT_TRUE(stdfs::exists(file));
  }
}

}  // namespace
}  // namespace gl::presets
