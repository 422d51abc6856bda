// The shell through a probe build of the program (the program plus a few probe commands):
// event order around answers, every menu item's payload, the asset scheme, the URL opener,
// navigation away from the page, and Quit while a long asynchronous command runs.
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "support/temp_home.h"
#include "window/x_display.h"

namespace gl::testing {
namespace {

using namespace std::chrono_literals;

// Starts the probe build once and lets its page work through the whole scenario, with the log as
// the only channel back. The test prepares the fixtures and the environment, waits for the page's
// last line, "waiting", and then for the process to end. Only after that does it read the log and
// compare the logged results one by one. One long run thus covers many checks.
const std::filesystem::path kProbe = GL_PROBE_PATH;
const std::filesystem::path kShellPage = std::string(GL_WINDOW_TESTS_DIR) + "/pages/shell";

// An 8 x 6 JPEG, and the same bytes under a name the asset scheme must refuse.
void write_fixtures(const std::filesystem::path& dir) {
  std::filesystem::create_directories(dir / "Roll 1");
  GdkPixbuf* pixels = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 8, 6);
  gdk_pixbuf_fill(pixels, 0x884422ff);
  // The name has a space in its folder, a letter outside ASCII and an upper-case extension, so
  // path encoding and extension matching are tried together.
  const auto jpeg = dir / "Roll 1" / "frame é.JPG";
  // A fatal assertion returns only from this helper, not from the test that called it.
  ASSERT_TRUE(gdk_pixbuf_save(pixels, jpeg.c_str(), "jpeg", nullptr, nullptr));
  g_object_unref(pixels);
  std::filesystem::copy_file(jpeg, dir / "Roll 1" / "frame.txt");
}

// Returns the rest of the first line that has this key. The 3 counts the "] " before the key and
// the "=" after it: for "] jpeg=loaded 8x6" the value starts 4 + 3 = 7 characters on. A missing
// key gives a marker text, so the failed comparison names it.
std::string line_after(const std::string& log, const std::string& key) {
  const auto at = log.find("] " + key + "=");
  if (at == std::string::npos) return "<no " + key + " line>";
  const auto start = at + key.size() + 3;
  return log.substr(start, log.find('\n', start) - start);
}

TEST(ShellProbe, BridgeMenuAssetsOpenerAndQuit) {
  XDisplay display;
  if (!display.available()) GTEST_SKIP() << "no X display could be started (Xvfb)";
  TempHome env;
  const auto fixtures = env.root() / "fixtures";
  write_fixtures(fixtures);
  ScopedEnv page("GRAINLEDGER_PAGE_DIR", kShellPage.string());
  ScopedEnv fixture_dir("GRAINLEDGER_PROBE_FIXTURES", fixtures.string());
  const auto log_path = env.data() / "GrainLedger" / "logs" / "debug.log";

  Child probe(kProbe, {}, env.root() / "out.txt", env.root() / "err.txt");
  ASSERT_TRUE(wait_for_text(log_path, "] waiting\n", 90s))
      << read_text(env.root() / "err.txt") << read_text(log_path);
  const auto quit_asked = std::chrono::steady_clock::now();
  // The wait is longer than the 10 s allowed below, so a quit that takes 12 s is reported as slow,
  // while one that never comes leaves the status empty.
  const auto status = probe.wait_for(20s);
  const auto took = std::chrono::steady_clock::now() - quit_asked;
  // Read after the wait, so that lines written during the quit are included.
  const std::string log = read_text(log_path);

  EXPECT_EQ(line_after(log, "order"), "event sync, answer sync, event async, answer async");
  EXPECT_EQ(line_after(log, "menu"),
            "\"settings\" \"manage_account\" \"import_photos\" \"start_over\" "
            "{\"action\":\"tools\",\"tab\":\"cameras\"} {\"action\":\"tools\",\"tab\":\"films\"} "
            "{\"action\":\"tools\",\"tab\":\"lenses\"} \"film_types\" \"film_formats\" "
            "\"camera_sizes\" {\"action\":\"tools\",\"tab\":\"erase\"} "
            "{\"action\":\"tools\",\"tab\":\"rename\"} {\"action\":\"tools\",\"tab\":\"plugin\"} "
            "\"about\" \"documentation\" \"diagnostics\"");
  EXPECT_EQ(line_after(log, "jpeg"), "loaded 8x6");
  EXPECT_EQ(line_after(log, "text"), "refused");
  EXPECT_EQ(line_after(log, "asset url"), "asset://localhost/a%20b/%C3%A9.jpg");
  EXPECT_EQ(line_after(log, "opener"),
            "Refusing to open a link that is not http, https, mailto or tel");
  // The log has several "dialog=" lines and line_after would return only the first, so each dialog
  // is looked for by its full text.
  EXPECT_NE(log.find("] [INFO] dialog=dialog:dialog_open|Pick scans\n"), std::string::npos) << log;
  EXPECT_EQ(line_after(log, "open answer"),
            "[\"" + (fixtures / "Roll 1" / "frame é.JPG").string() + "\"]");
  EXPECT_NE(log.find("] [INFO] dialog=dialog:dialog_save|Create GrainLedger Backup\n"),
            std::string::npos);
  EXPECT_EQ(line_after(log, "save answer"), "null");
  EXPECT_NE(log.find("] [INFO] dialog=dialog:dialog_ask|Clear All Assignments\n"),
            std::string::npos);
  EXPECT_EQ(line_after(log, "ask answer"), "true");
  EXPECT_NE(log.find("] [INFO] dialog=dialog:script-confirm|"), std::string::npos);
  EXPECT_EQ(line_after(log, "confirm answer"), "true");
  EXPECT_EQ(line_after(log, "bad dialog"),
            "invalid args `title` for shell operation `dialog_open`: expected a string");
  EXPECT_EQ(line_after(log, "still on"), "grainledger://localhost/index.html");

  // Fatal, because the next check reads the value of the optional.
  ASSERT_TRUE(status) << "Quit did not end the program while a command was running";
  EXPECT_EQ(*status, 0);
  EXPECT_LT(took, 10s);
  // The long command must be cut off by the quit, not waited for.
  EXPECT_EQ(log.find("wait ended"), std::string::npos);
}

}  // namespace
}  // namespace gl::testing
