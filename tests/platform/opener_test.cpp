// The desktop opener and the file manager's "show item", through recording fakes on PATH
// (holding, in some tests, nothing but the fakes' own folder).
#include "platform/opener.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "support/expect.h"
#include "support/recording_fake.h"
#include "support/temp_home.h"

namespace gl::platform {
namespace {

namespace stdfs = std::filesystem;

// Puts fake programs into a folder at the front of PATH, calls open_path, open_url or reveal_path,
// and compares the arguments the fakes recorded. The opened programs run detached, so a test waits
// for a record instead of reading it at once. Where a missing program matters, the test narrows
// PATH to the fakes' folder, so that the machine's own tools cannot answer. The fixture's fields
// build on each other in order: the temporary home, the folder in it, then PATH.
class OpenerTest : public ::testing::Test {
 protected:
  void SetUp() override { stdfs::create_directories(bin_); }

  // A recording fake that exits with `status`; its earlier runs are kept.
  void fake(const char* name, int status = 0) {
    // Replaces an earlier fake of the same name, which is how a test changes the exit status.
    fakes_.insert_or_assign(name,
                            testing::RecordingFake(bin_, name, "exit " + std::to_string(status)));
  }

  // The arguments of a fake's last run, waiting for the detached child to record them.
  std::vector<std::string> args_of(const char* name) {
    const auto runs = fakes_.at(name).wait_for_runs(1);
    return runs.empty() ? std::vector<std::string>{} : runs.back().args;
  }
  bool ran(const char* name) const { return !fakes_.at(name).runs().empty(); }

  void forget(const char* name) {
    // Uses find rather than at because a test may call this before the fake exists, as the first
    // round of RevealFallsBackToTheFolder does.
    if (auto it = fakes_.find(name); it != fakes_.end()) it->second.clear();
  }

  testing::TempHome env_;
  stdfs::path bin_ = env_.root() / "bin";
  testing::PathPrepend path_{bin_};
  std::map<std::string, testing::RecordingFake> fakes_;
};

TEST_F(OpenerTest, OpensPathsMadeAbsolute) {
  fake("xdg-open");
  const auto old_cwd = stdfs::current_path();
  stdfs::current_path(env_.home());
  // The name starts with a dash and would look like options to xdg-open; as an absolute path it
  // starts with a slash. The working directory belongs to the whole process, so it is put back
  // right after.
  ASSERT_TRUE(open_path("-rf photo ✓.jpg").ok());
  stdfs::current_path(old_cwd);
  EXPECT_EQ(args_of("xdg-open"),
            std::vector<std::string>{(env_.home() / "-rf photo ✓.jpg").string()});
}

TEST_F(OpenerTest, OpensOnlyWebMailAndPhoneLinks) {
  struct Case {
    const char* url;
    bool opened;
  };
  const Case cases[] = {
      {"https://grainledger.app/download", true},
      {"HTTP://example.com/", true},
      {"mailto:support@grainledger.app", true},
      {"tel:+491234567", true},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"-https://example.com", false},
      {"/home/user/photo.jpg", false},
      {"https://", false},  // a scheme with nothing to open
      {"", false},
  };
  for (const auto& c : cases) {
    fake("xdg-open");
    // Without this, args_of would be satisfied by an earlier round's run and not wait for the
    // current one.
    forget("xdg-open");
    auto opened = open_url(c.url);
    if (c.opened) {
      ASSERT_TRUE(opened.ok()) << c.url;
      EXPECT_EQ(args_of("xdg-open"), std::vector<std::string>{c.url});
    } else {
      EXPECT_ERROR_TEXT(opened, "Refusing to open a link that is not http, https, mailto or tel");
    }
  }
  EXPECT_FALSE(ran("xdg-open"));
}

TEST_F(OpenerTest, MissingOpenerIsAStartFailure) {
  testing::ScopedEnv only_fakes("PATH", bin_.string());
  EXPECT_ERROR_TEXT(open_path("/tmp"), "No such file or directory (os error 2)");
  EXPECT_ERROR_TEXT(open_url("https://grainledger.app"), "No such file or directory (os error 2)");
  EXPECT_ERROR_TEXT(reveal_path("/tmp/x"), "No such file or directory (os error 2)");
}

TEST_F(OpenerTest, RevealAsksTheFileManagerWithAnEscapedUri) {
  fake("gdbus");
  fake("xdg-open");
  const auto photo = env_.home() / "it's a photo #1 ✓.jpg";
  ASSERT_TRUE(reveal_path(photo).ok());
  const std::string escaped_home = env_.home().string();  // mkdtemp names need no escaping
  // The URI stands inside a single-quoted string in the gdbus argument, so the apostrophe in the
  // name must become %27 or it would end that string early. The "#" becomes %23, as it would
  // otherwise start a fragment.
  EXPECT_EQ(
      args_of("gdbus"),
      (std::vector<std::string>{
          "call", "--session", "--dest", "org.freedesktop.FileManager1", "--object-path",
          "/org/freedesktop/FileManager1", "--method", "org.freedesktop.FileManager1.ShowItems",
          "['file://" + escaped_home + "/it%27s%20a%20photo%20%231%20%E2%9C%93.jpg']", ""}));
  // A fallback would run detached and could show up late, so it gets a moment before its absence
  // is checked.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(ran("xdg-open"));
}

TEST_F(OpenerTest, RevealFallsBackToTheFolder) {
  struct Case {
    const char* name;
    bool has_bus;
    int bus_status;
  };
  const Case cases[] = {
      {"no file manager answers", true, 1},
      {"no gdbus at all", false, 0},
  };
  for (const auto& c : cases) {
    // Clears out the gdbus fake of the first round, so that the second really has none to start.
    stdfs::remove_all(bin_);
    stdfs::create_directories(bin_);
    forget("xdg-open");
    if (c.has_bus) fake("gdbus", c.bus_status);
    fake("xdg-open");
    testing::ScopedEnv only_fakes("PATH", bin_.string());
    ASSERT_TRUE(reveal_path(env_.home() / "photo.jpg").ok()) << c.name;
    // The fallback opens the folder that holds the photo, not the photo itself, which here does
    // not even exist.
    EXPECT_EQ(args_of("xdg-open"), std::vector<std::string>{env_.home().string()}) << c.name;
  }
}

}  // namespace
}  // namespace gl::platform
