// The plug-in commands: install from a loopback fake, the swap that keeps the old plug-in on
// failure, the version line, HOME, and removal.
#include "commands/plugin_installer/plugin_installer.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "commands/plugin_installer/zip_fixture.h"
#include "support/dispatch_harness.h"
#include "support/fake_service.h"

namespace gl::plugin_installer {
namespace {

using testing::call;
using testing::FakeService;
using testing::ZipEntry;
using testing::ZipMethod;

constexpr const char* kZipPath = "/downloads/GrainLedger_LR_Plugin.zip";

std::string read(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

class PluginInstallerTest : public ::testing::Test {
 protected:
  PluginInstallerTest() {
    register_plugin_installer_commands(table_);
    backend_.home.set("GRAINLEDGER_PLUGIN_DOWNLOAD_URL", service_.url(kZipPath));
    backend_.home.set("TMPDIR", tmp());
    std::filesystem::create_directories(tmp());
  }
  std::string run(const std::string& name) { return call(table_, backend_.app, name); }
  std::filesystem::path tmp() const { return backend_.home.home() / "tmp"; }
  std::filesystem::path modules() const {
    return backend_.home.home() / "Library" / "Application Support" / "Adobe" / "Lightroom" /
           "Modules";
  }
  std::filesystem::path plugin() const { return modules() / "GrainLedger_LR_Plugin.lrdevplugin"; }
  void serve(const std::vector<ZipEntry>& entries) {
    service_.reply("GET", kZipPath,
                   {.body = testing::build_zip(entries), .content_type = "application/zip"});
  }
  void install_old_plugin() {
    std::filesystem::create_directories(plugin());
    std::ofstream(plugin() / "Info.lua") << "VERSION = \"1.5.0\"\n";
    std::ofstream(plugin() / "old.lua") << "old";
  }
  bool tmp_is_empty() const { return std::filesystem::is_empty(tmp()); }
  std::size_t modules_entries() const {
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(modules()),
                                                  std::filesystem::directory_iterator()));
  }

  FakeService service_;
  testing::Backend backend_;
  CommandTable table_;
};

TEST_F(PluginInstallerTest, InstallsReportsAndRemovesThePlugin) {
  EXPECT_EQ(run("is_lightroom_plugin_installed"), "ok false");
  EXPECT_TRUE(std::filesystem::is_directory(modules()));  // a status query creates it
  EXPECT_EQ(run("get_installed_plugin_version"), "error Plugin not installed");
  install_old_plugin();
  serve({{"GrainLedger_LR_Plugin.lrdevplugin/", ""},
         {"GrainLedger_LR_Plugin.lrdevplugin/Info.lua", "VERSION = \"2.4.0\"\r\n",
          ZipMethod::kDeflate},
         {"GrainLedger_LR_Plugin.lrdevplugin/lib/main.lua", "print(1)", ZipMethod::kZstd},
         {"GrainLedger_LR_Plugin.lrdevplugin/lib/util.lua", "print(2)", ZipMethod::kBzip2}});
  EXPECT_EQ(run("install_lightroom_plugin"),
            "ok \"Plugin installed successfully to: " + modules().string() + "\"");
  EXPECT_EQ(run("is_lightroom_plugin_installed"), "ok true");
  EXPECT_EQ(run("get_installed_plugin_version"), R"(ok "2.4.0")");
  EXPECT_EQ(read(plugin() / "lib" / "main.lua"), "print(1)");
  EXPECT_EQ(read(plugin() / "lib" / "util.lua"), "print(2)");
  EXPECT_FALSE(std::filesystem::exists(plugin() / "old.lua"));  // replaced, not merged
  EXPECT_EQ(modules_entries(), 1u);                             // no staging left behind
  EXPECT_TRUE(tmp_is_empty());
  auto request = service_.requests().at(0);
  EXPECT_EQ(request.method, "GET");

  EXPECT_EQ(run("uninstall_lightroom_plugin"), R"(ok "Plugin uninstalled successfully")");
  EXPECT_EQ(run("uninstall_lightroom_plugin"), "error Plugin is not installed");
  EXPECT_EQ(run("is_lightroom_plugin_installed"), "ok false");
}

struct FailureCase {
  const char* name;
  std::string body;
  int status;
  const char* expected_start;
};

TEST_F(PluginInstallerTest, AFailedInstallLeavesTheOldPluginIntact) {
  const FailureCase cases[] = {
      {"404", "missing", 404,
       "error Download failed with status: 404 Not Found. Please try again later."},
      {"empty archive", testing::build_zip({}), 200, "error Failed to read zip archive: "},
      {"only entries outside",
       testing::build_zip({{"../Info.lua", "x"},
                           {"GrainLedger_LR_Plugin.lrdevplugin/../x", "x"},
                           {"Other/Info.lua", "x"}}),
       200,
       "error Failed to read zip archive: the archive holds no "
       "GrainLedger_LR_Plugin.lrdevplugin/Info.lua"},
      {"not a zip", "<html>maintenance</html>", 200, "error Failed to read zip archive: "},
      {"too large", std::string((50u << 20) + 1, 'x'), 200,
       "error Failed to read download: the plug-in archive is larger than 50 MiB"},
  };
  install_old_plugin();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    service_.reply("GET", kZipPath, {.status = c.status, .body = c.body});
    std::string got = run("install_lightroom_plugin");
    EXPECT_EQ(got.rfind(c.expected_start, 0), 0u) << got;
    EXPECT_EQ(read(plugin() / "Info.lua"), "VERSION = \"1.5.0\"\n");
    EXPECT_EQ(read(plugin() / "old.lua"), "old");
    EXPECT_EQ(modules_entries(), 1u);
    EXPECT_TRUE(tmp_is_empty());
  }
}

TEST_F(PluginInstallerTest, AnUnreachableServiceIsADownloadFailure) {
  service_.stop();
  std::string got = run("install_lightroom_plugin");
  EXPECT_EQ(got.rfind("error Failed to download plugin: ", 0), 0u) << got;
}

TEST_F(PluginInstallerTest, WithoutHomeEveryCommandSaysSo) {
  backend_.home.set("HOME", std::nullopt);
  for (const char* name : {"uninstall_lightroom_plugin", "is_lightroom_plugin_installed",
                           "get_installed_plugin_version"})
    EXPECT_EQ(run(name), "error Failed to get HOME directory") << name;
  EXPECT_EQ(run("install_lightroom_plugin"),
            "error Failed to locate Lightroom Modules directory: Failed to get HOME directory. "
            "Please ensure Adobe Lightroom Classic is installed.");
  EXPECT_EQ(service_.request_count(), 0u);
}

TEST_F(PluginInstallerTest, AnUnreadableVersionFileIsTheSystemText) {
  std::filesystem::create_directories(plugin() / "Info.lua");
  EXPECT_EQ(run("get_installed_plugin_version"), "error Is a directory (os error 21)");
}

TEST(VersionFromInfoTest, TakesTheFirstQuotedVersionOfAVersionLine) {
  struct Case {
    const char* text;
    const char* version;
  };
  const Case cases[] = {
      {"VERSION = { major=2, minor=1 }\n", "1.0.0"},
      {"  Version = \"2.4.0\r\n", "2.4.0"},
      {"VERSION = \"\"\nVERSION = \"3.0\"\n", "3.0"},
      {"version = \"9.9\"\nVERSION = \"3.1\"", "3.1"},
      {"LrToolkitIdentifier = \"x\"\nVERSION = \"a b\" -- \"c\"\n", "a b"},
      {"VERSION = \"4.0\r", "4.0\r"},  // no line feed, so the carriage return stays
      {"", "1.0.0"},
      {"PluginVersion = \" 5 \"\n", " 5 "},
  };
  for (const auto& c : cases) EXPECT_EQ(version_from_info(c.text), c.version) << c.text;
}

}  // namespace
}  // namespace gl::plugin_installer
