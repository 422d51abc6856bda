// The plug-in commands: install from a loopback fake (its host only, its published digest,
// within the size and time limits), the swap that keeps the old plug-in on failure, the
// version line, HOME, removal, and status queries that write nothing.
#include "commands/plugin_installer/plugin_installer.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <fstream>
#include <sstream>

#include "commands/plugin_installer/zip_fixture.h"
#include "support/dispatch_harness.h"
#include "support/fake_service.h"
#include "support/test_files.h"

namespace gl::plugin_installer {
namespace {

using gl::testing::read_file;

using testing::call;
using testing::FakeService;
using testing::Reply;
using testing::ZipEntry;
using testing::ZipMethod;

// Each command is run by name through a command table, against a loopback HTTP service and a
// temporary home folder. A test sets the service's reply, runs the command, then checks both the
// returned "ok" or "error" line and the folders it leaves. The old plug-in is version 1.5.0 and
// the archives that install carry 2.4.0, so the Info.lua on disk tells whether the swap took
// place. Modules and the temporary folder are also inspected for leftovers. The version parser is
// tested alone at the end, on plain strings.
constexpr const char* kZipPath = "/downloads/GrainLedger_LR_Plugin.zip";

// The RFC 9530 form of a SHA-256 digest: base64 of its 32 bytes.
std::string sha256_base64(const std::string& bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
  // 32 digest bytes become 44 base64 characters plus a closing NUL, which fits in 64.
  unsigned char text[64] = {};
  // The returned length leaves out the NUL, so the string holds exactly the 44 characters.
  const int size = EVP_EncodeBlock(text, digest, static_cast<int>(length));
  return std::string(reinterpret_cast<const char*>(text), static_cast<std::size_t>(size));
}

const std::vector<ZipEntry> kNewPlugin = {
    {"GrainLedger_LR_Plugin.lrdevplugin/Info.lua", "VERSION = \"2.4.0\"\n"}};

class PluginInstallerTest : public ::testing::Test {
 protected:
  // The download address and TMPDIR have to be set before a command runs. TMPDIR points inside the
  // temporary home so that a leftover download can be seen, and the folder is created here because
  // is_empty() throws on a missing path.
  PluginInstallerTest() {
    register_plugin_installer_commands(table_);
    backend_.home.set("GRAINLEDGER_PLUGIN_DOWNLOAD_URL", service_.url(kZipPath));
    backend_.home.set("TMPDIR", tmp());
    std::filesystem::create_directories(tmp());
  }
  std::string run(const std::string& name) { return call(table_, backend_.app, name); }
  std::filesystem::path tmp() const { return backend_.home.home() / "tmp"; }
  // Only computes the path. Nothing in the fixture's constructor creates this folder, so tests can
  // check whether a command did.
  std::filesystem::path modules() const {
    return backend_.home.home() / "Library" / "Application Support" / "Adobe" / "Lightroom" /
           "Modules";
  }
  std::filesystem::path plugin() const { return modules() / "GrainLedger_LR_Plugin.lrdevplugin"; }
  void serve(const std::vector<ZipEntry>& entries) {
    service_.reply("GET", kZipPath,
                   {.body = testing::build_zip(entries), .content_type = "application/zip"});
  }
  // Creates Modules as well. old.lua is in none of the served archives, so finding it after an
  // install would mean the new files were merged into the old folder.
  void install_old_plugin() {
    std::filesystem::create_directories(plugin());
    std::ofstream(plugin() / "Info.lua") << "VERSION = \"1.5.0\"\n";
    std::ofstream(plugin() / "old.lua") << "old";
  }
  bool tmp_is_empty() const { return std::filesystem::is_empty(tmp()); }
  // Throws if Modules does not exist, so call it only once an old or new plug-in has been put
  // there.
  std::size_t modules_entries() const {
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(modules()),
                                                  std::filesystem::directory_iterator()));
  }

  // Declared first and so destroyed last: the service outlives the backend and the table that use
  // it.
  FakeService service_;
  testing::Backend backend_;
  CommandTable table_;
};

TEST_F(PluginInstallerTest, InstallsReportsAndRemovesThePlugin) {
  EXPECT_EQ(run("is_lightroom_plugin_installed"), "ok false");
  EXPECT_EQ(run("get_installed_plugin_version"), "error Plugin not installed");
  install_old_plugin();
  // One entry per compression method used here, and a CR LF line end in Info.lua that must not
  // show up in the reported version.
  serve({{"GrainLedger_LR_Plugin.lrdevplugin/", ""},
         {"GrainLedger_LR_Plugin.lrdevplugin/Info.lua", "VERSION = \"2.4.0\"\r\n",
          ZipMethod::kDeflate},
         {"GrainLedger_LR_Plugin.lrdevplugin/lib/main.lua", "print(1)", ZipMethod::kZstd},
         {"GrainLedger_LR_Plugin.lrdevplugin/lib/util.lua", "print(2)", ZipMethod::kBzip2}});
  EXPECT_EQ(run("install_lightroom_plugin"),
            "ok \"Plugin installed successfully to: " + modules().string() + "\"");
  EXPECT_EQ(run("is_lightroom_plugin_installed"), "ok true");
  EXPECT_EQ(run("get_installed_plugin_version"), R"(ok "2.4.0")");
  EXPECT_EQ(read_file(plugin() / "lib" / "main.lua"), "print(1)");
  EXPECT_EQ(read_file(plugin() / "lib" / "util.lua"), "print(2)");
  EXPECT_FALSE(std::filesystem::exists(plugin() / "old.lua"));  // replaced, not merged
  EXPECT_EQ(modules_entries(), 1u);                             // no staging left behind
  EXPECT_TRUE(tmp_is_empty());
  // at() throws when no request came, which fails the test instead of reading past the end.
  auto request = service_.requests().at(0);
  EXPECT_EQ(request.method, "GET");

  EXPECT_EQ(run("uninstall_lightroom_plugin"), R"(ok "Plugin uninstalled successfully")");
  // The second removal finds nothing, which is reported as an error and not as a silent success.
  EXPECT_EQ(run("uninstall_lightroom_plugin"), "error Plugin is not installed");
  EXPECT_EQ(run("is_lightroom_plugin_installed"), "ok false");
}

struct FailureCase {
  const char* name;
  // A std::string because archives contain NUL bytes, which would cut a C string short.
  std::string body;
  int status;
  // Only the start is compared, as some messages go on with detail from the zip reader.
  const char* expected_start;
};

TEST_F(PluginInstallerTest, AFailedInstallLeavesTheOldPluginIntact) {
  // Failures from each stage: the HTTP status, the size cap, reading the archive, and its
  // contents. Status 599 has no standard phrase, so the number is followed directly by the full
  // stop. In "only entries outside" each entry is skipped, which leaves no Info.lua to install.
  // The large body is 50 * 1048576 + 1 = 52428801 bytes, one over the cap.
  const FailureCase cases[] = {
      {"404", "missing", 404,
       "error Download failed with status: 404 Not Found. Please try again later."},
      {"501", "", 501,
       "error Download failed with status: 501 Not Implemented. Please try again later."},
      {"a status without a phrase", "", 599,
       "error Download failed with status: 599. Please try again later."},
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
  // Installed once for all cases: every failure has to leave it whole for the next one.
  install_old_plugin();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    service_.reply("GET", kZipPath, {.status = c.status, .body = c.body});
    std::string got = run("install_lightroom_plugin");
    EXPECT_EQ(got.rfind(c.expected_start, 0), 0u) << got;
    EXPECT_EQ(read_file(plugin() / "Info.lua"), "VERSION = \"1.5.0\"\n");
    EXPECT_EQ(read_file(plugin() / "old.lua"), "old");
    // Still just the plug-in folder, so no staging or backup folder was left beside it.
    EXPECT_EQ(modules_entries(), 1u);
    EXPECT_TRUE(tmp_is_empty());
  }
}

TEST_F(PluginInstallerTest, AnUnreachableServiceIsADownloadFailure) {
  // The configured address stays the same, but nothing answers there any more. Only the message's
  // start is checked, since the rest depends on how the connection fails.
  service_.stop();
  std::string got = run("install_lightroom_plugin");
  EXPECT_EQ(got.rfind("error Failed to download plugin: ", 0), 0u) << got;
}

TEST_F(PluginInstallerTest, WithoutHomeEveryCommandSaysSo) {
  // nullopt removes the variable, which is different from setting it to an empty string.
  backend_.home.set("HOME", std::nullopt);
  for (const char* name : {"uninstall_lightroom_plugin", "is_lightroom_plugin_installed",
                           "get_installed_plugin_version"})
    EXPECT_EQ(run(name), "error Failed to get HOME directory") << name;
  // Install wraps the same cause in a longer message of its own, so it is checked apart from the
  // other three.
  EXPECT_EQ(run("install_lightroom_plugin"),
            "error Failed to locate Lightroom Modules directory: Failed to get HOME directory. "
            "Please ensure Adobe Lightroom Classic is installed.");
  // The target folder is worked out before the download, so a missing HOME costs no request.
  EXPECT_EQ(service_.request_count(), 0u);
}

TEST_F(PluginInstallerTest, AnUnreadableVersionFileIsTheSystemText) {
  // A folder in place of the file makes the read fail with EISDIR, which is 21. The command must
  // pass that on and not answer "Plugin not installed" or a default version.
  std::filesystem::create_directories(plugin() / "Info.lua");
  EXPECT_EQ(run("get_installed_plugin_version"), "error Is a directory (os error 21)");
}

TEST_F(PluginInstallerTest, LookingAtThePluginWritesNothing) {
  const auto library = backend_.home.home() / "Library";
  EXPECT_EQ(run("is_lightroom_plugin_installed"), "ok false");
  EXPECT_EQ(run("get_installed_plugin_version"), "error Plugin not installed");
  EXPECT_EQ(run("uninstall_lightroom_plugin"), "error Plugin is not installed");
  // Checks the topmost folder of the path, so creating any part of it would be noticed.
  EXPECT_FALSE(std::filesystem::exists(library));

  // Here install starts with no Modules folder at all, unlike the tests that put an old plug-in
  // there first.
  serve(kNewPlugin);
  EXPECT_EQ(run("install_lightroom_plugin"),
            "ok \"Plugin installed successfully to: " + modules().string() + "\"");
  EXPECT_TRUE(std::filesystem::is_directory(modules()));  // the install makes the folder
}

TEST_F(PluginInstallerTest, OnlyTheServicesOwnHostAndItsPublishedDigestAreTaken) {
  const std::string archive = testing::build_zip(kNewPlugin);
  const std::string digest = sha256_base64(archive);
  const std::string other_digest = sha256_base64("another archive");
  // Another loopback address counts as another host, though it is on the same machine.
  FakeService foreign({.host = "127.0.0.2"});
  // The foreign archive is a good one, so nothing but the host check can keep it from being
  // installed.
  foreign.reply("GET", "/evil.zip", {.body = archive, .content_type = "application/zip"});
  service_.reply("GET", "/mirror.zip", {.body = archive, .content_type = "application/zip"});
  struct Case {
    const char* name;
    Reply reply;
    std::string expected;  // "" : installed
  };
  const std::string kDownloadFailed = "error Failed to download plugin: ";
  // A redirect within the host is followed, one to another host is refused. The Repr-Digest case
  // puts a sha-512 value that cannot match ahead of the right sha-256 one, so the reader has to
  // pick by algorithm and not by position. A digest that differs and one that cannot be decoded
  // both stop the install, each with its own message; an unreadable digest is not treated as an
  // absent one.
  const Case cases[] = {
      {"redirect to another host",
       {.status = 302, .headers = {{"Location", foreign.url("/evil.zip")}}},
       kDownloadFailed + "Refusing the redirect to another host: " + foreign.url("/evil.zip")},
      {"redirect on its own host",
       {.status = 302, .headers = {{"Location", service_.url("/mirror.zip")}}},
       ""},
      {"Repr-Digest that matches",
       {.body = archive, .headers = {{"Repr-Digest", "sha-512=:AAAA:, sha-256=:" + digest + ":"}}},
       ""},
      {"Digest that matches", {.body = archive, .headers = {{"Digest", "SHA-256=" + digest}}}, ""},
      {"Content-Digest that differs",
       {.body = archive, .headers = {{"Content-Digest", "sha-256=:" + other_digest + ":"}}},
       kDownloadFailed + "the archive does not match the SHA-256 digest its server published"},
      {"a digest that cannot be read",
       {.body = archive, .headers = {{"Repr-Digest", "sha-256=:not base64:"}}},
       kDownloadFailed + "the SHA-256 digest its server published cannot be read"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Put back every round, because the end of the loop removes whatever plug-in is there.
    install_old_plugin();
    service_.reply("GET", kZipPath, c.reply);
    const std::string got = run("install_lightroom_plugin");
    if (c.expected.empty()) {
      EXPECT_EQ(got, "ok \"Plugin installed successfully to: " + modules().string() + "\"");
      EXPECT_EQ(read_file(plugin() / "Info.lua"), "VERSION = \"2.4.0\"\n");
    } else {
      // The whole text is compared here, including the refused address.
      EXPECT_EQ(got, c.expected);
      EXPECT_EQ(read_file(plugin() / "Info.lua"), "VERSION = \"1.5.0\"\n");
    }
    EXPECT_EQ(modules_entries(), 1u);
    EXPECT_TRUE(tmp_is_empty());
    // Without this a 2.4.0 folder from one case would carry over into the next.
    std::filesystem::remove_all(plugin());
  }
  // The redirect must be refused before the other host is contacted, not after its archive has
  // been fetched.
  EXPECT_EQ(foreign.request_count(), 0u);
}

TEST_F(PluginInstallerTest, EndlessTricklingAndSilentServersEndTheInstall) {
  struct Case {
    const char* name;
    Reply reply;
    // nullptr leaves the time limits at their defaults.
    const char* variable;
    const char* value;
    const char* expected_start;
  };
  // Each server is stopped by a different limit. The endless body runs into the size cap. One byte
  // a second would need 600 seconds for its 600 bytes, so the total limit of 1500 ms ends it while
  // the body is being read. The silent server sends no head, so the idle limit ends it earlier,
  // and the message says "download" where the other two say "read download".
  const Case cases[] = {
      {"endless",
       {.endless = true},
       nullptr,
       nullptr,
       "error Failed to read download: the plug-in archive is larger than 50 MiB"},
      {"a byte a second",
       {.body = std::string(600, 'x'), .chunk_size = 1, .chunk_delay = std::chrono::seconds(1)},
       "GRAINLEDGER_HTTP_TOTAL_TIMEOUT_MS",
       "1500",
       "error Failed to read download: Operation timed out"},  // the head had come
      {"never answers",
       {.stall = true},
       "GRAINLEDGER_HTTP_IDLE_TIMEOUT_MS",
       "1000",
       "error Failed to download plugin: Operation too slow"},
  };
  install_old_plugin();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Optional because not every case changes a limit. It lives for one round only, so a shortened
    // limit is not held into the next case.
    std::optional<testing::ScopedEnv> shorter;
    if (c.variable) shorter.emplace(c.variable, c.value);
    service_.reply("GET", kZipPath, c.reply);
    const std::string got = run("install_lightroom_plugin");
    EXPECT_EQ(got.rfind(c.expected_start, 0), 0u) << got;
    // A download cut off halfway must not have touched the installed plug-in.
    EXPECT_EQ(read_file(plugin() / "Info.lua"), "VERSION = \"1.5.0\"\n");
    EXPECT_TRUE(tmp_is_empty());
  }
}

TEST(VersionFromInfoTest, TakesTheFirstQuotedVersionOfAVersionLine) {
  struct Case {
    const char* text;
    const char* version;
  };
  // With no quoted value the answer is "1.0.0", as for the table form and the empty text. An empty
  // pair of quotes does not count either, so the search goes on to the next line and finds "3.0".
  // "Version" and "PluginVersion" match but all-lowercase "version" does not, which is why "9.9"
  // is passed over. A missing closing quote takes the rest of the line, less its CR LF. Spaces
  // inside the quotes are kept.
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
