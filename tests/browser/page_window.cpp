// The page built into the program, in the real window under Xvfb: it starts, runs its
// start-up through the window's bridge (the on-demand ExifTool module included), and is saved
// as a screenshot.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>

#include "support/temp_home.h"
#include "window/x_display.h"

namespace gl::testing {
namespace {

using namespace std::chrono_literals;

const std::filesystem::path kProgram = GL_PROGRAM_PATH;
const std::filesystem::path kCli = GL_CLI_PATH;

TEST(PageWindow, TheEmbeddedPageStartsUpInTheWindow) {
  XDisplay display;
  if (!display.available()) GTEST_SKIP() << "no X display could be started (Xvfb)";
  TempHome env;
  // Every service address points at a closed loopback port.
  ScopedEnv updates("GRAINLEDGER_UPDATE_CHECK_URL", "http://127.0.0.1:9/api/updates/check");
  ScopedEnv account("GRAINLEDGER_ACCOUNT_API_BASE", "http://127.0.0.1:9/api/account");
  ScopedEnv sync("GRAINLEDGER_SYNC_API_BASE", "http://127.0.0.1:9/api/account/sync");
  ScopedEnv release("GRAINLEDGER_EXIFTOOL_RELEASE_URL", "http://127.0.0.1:9/release");
  ScopedEnv font("GRAINLEDGER_WEB_FONT_ORIGIN", "http://127.0.0.1:9");
  ScopedEnv tz("TZ", "UTC");
  // Xvfb has no GPU: WebKit's composited layers would come out black in the screenshot.
  ScopedEnv compositing("WEBKIT_DISABLE_COMPOSITING_MODE", "1");

  Child enable(kCli, {"invoke", "enable_debug_logging"}, env.root() / "cli.txt",
               env.root() / "cli-err.txt");
  ASSERT_EQ(enable.wait_for(30s), 0) << read_text(env.root() / "cli-err.txt");

  const auto log = env.data() / "GrainLedger" / "logs" / "debug.log";
  Child program(kProgram, {}, env.root() / "out.txt", env.root() / "err.txt");
  ASSERT_TRUE(wait_for_text(log, "Application initialization completed successfully", 90s))
      << read_text(env.root() / "err.txt") << read_text(log);
  const std::string text = read_text(log);
  for (const char* line : {"[App] App: GrainLedger application starting up",
                           "[ExifTool] ExifTool: Checking ExifTool availability...",
                           "ExifTool: Status: {", "[PERF] ExifTool check took "}) {
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
  }
  // Give the first paint a moment after the start-up lines.
  std::this_thread::sleep_for(1s);
  EXPECT_TRUE(screenshot(output_dir() / "page_window.png"));
  EXPECT_TRUE(program.running());
}

}  // namespace
}  // namespace gl::testing
