// The update check against a loopback fake: the request it sends, each branch of its answer
// with its log lines, what it stores, and a channel change made while it waits.
#include "commands/updates/update_check.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "commands/updates/update_prefs.h"
#include "commands/updates/updates.h"
#include "core/text/time.h"
#include "support/dispatch_harness.h"
#include "support/fake_service.h"
#include "support/test_files.h"

namespace gl::updates {
namespace {

using gl::testing::read_file;

using namespace std::chrono;
using namespace std::chrono_literals;
using testing::call;
using testing::FakeService;
using testing::Reply;

// Sends check_for_updates through the command table to a scripted loopback service, with the clock
// fixed so that whole answers can be compared as text. The fixture points the command at the
// service through the environment, and a test then reads the answer, the debug log and the stored
// prefs file. A failed request or unreadable reply still comes back as "ok" with success false and
// an error text inside; a wrong argument type or a poisoned store gives a command error instead.
// Prefs are written after an accepted reply, and the tests check that a failed check leaves them
// alone.
constexpr const char* kCheckPath = "/api/updates/check";
constexpr const char* kCheckedAt = "2026-03-01T09:04:05.120+00:00";
constexpr const char* kDefaultPage = "https://grainledger.app/download";

// This instant and kCheckedAt are the same moment in two forms: the date plus 9h, 4min, 5s and
// 120ms is written as 09:04:05.120. Change them together, or the comparisons of whole answers
// fail.
time::Timestamp fixed_time() {
  return time::Timestamp(sys_days(year(2026) / 3 / 1).time_since_epoch() + 9h + 4min + 5s + 120ms);
}

// The log's lines without their stamps.
std::vector<std::string> log_lines(const std::filesystem::path& path) {
  // A line is cut after its first "] ", which ends the stamp, so later brackets survive and a
  // result starts with the level, as in "[INFO] [Updates] ...".
  std::vector<std::string> lines;
  std::istringstream text(read_file(path));
  std::string line;
  while (std::getline(text, line)) lines.push_back(line.substr(line.find("] ") + 2));
  return lines;
}

class UpdateCheckTest : public ::testing::Test {
 protected:
  // Sets up what the tests take for granted: a fixed clock, the service's address in the
  // environment, and a log that is switched on and empty.
  UpdateCheckTest() {
    time::set_clock_for_testing(fixed_time);
    register_updates_commands(table_);
    backend_.home.set("GRAINLEDGER_UPDATE_CHECK_URL", service_.url(kCheckPath));
    // Unsets the variable, so a value from the surrounding environment cannot replace the default
    // page that most expected answers contain.
    backend_.home.set("GRAINLEDGER_DOWNLOADS_PAGE_URL", std::nullopt);
    // The lock is held until the constructor returns and is released before a test sends its first
    // command, which needs the logger itself.
    auto logger = backend_.logger.lock();
    (void)(*logger)->set_enabled(true);
    (void)(*logger)->clear_logs();
  }
  // The clock override is process-wide and would outlive the fixture, so an empty function is set
  // to take it away before other tests run.
  ~UpdateCheckTest() override { time::set_clock_for_testing({}); }

  std::string check(const std::string& args = "{}") {
    return call(table_, backend_.app, "check_for_updates", args);
  }
  std::filesystem::path prefs_file() const {
    return backend_.home.app_data() / "update_prefs.json";
  }
  std::vector<std::string> lines() const {
    return log_lines(backend_.home.app_data() / "logs" / "debug.log");
  }

  // Members are destroyed in reverse order, so the service outlives the backend and the command
  // table that send requests to it.
  FakeService service_;
  testing::Backend backend_;
  CommandTable table_;
};

// Builds the complete expected answer, including key order. `latest` and `error` are inserted as
// raw JSON, so callers pass "null" or text that already has its quotes and escapes; `channel` and
// `page` get their quotes here.
std::string answer(bool success, bool available, const std::string& channel,
                   const std::string& latest, bool skipped, const std::string& page,
                   const std::string& error) {
  return std::string("ok {\"success\":") + (success ? "true" : "false") +
         ",\"update_available\":" + (available ? "true" : "false") +
         ",\"current_version\":\"0.1.0\",\"channel\":\"" + channel + "\",\"latest\":" + latest +
         ",\"skipped\":" + (skipped ? "true" : "false") + ",\"checked_at\":\"" + kCheckedAt +
         "\",\"downloads_url\":\"" + page + "\",\"error\":" + error + "}";
}

// The release as the answer repeats it. The service sends just a version and a download address;
// the optional fields it left out come back as explicit nulls, in this order.
const std::string kRelease020 =
    R"({"version":"0.2.0","released_at":null,"notes":null,"notes_url":null,)"
    R"("download_url":"https://x/GrainLedger.dmg","filename":null,"size":null,"sha256":null,)"
    R"("kind":null})";

TEST_F(UpdateCheckTest, SendsTheMachineAndTheStoredChannel) {
  service_.reply("GET", kCheckPath, {.body = R"({"success":true})"});
  std::filesystem::create_directories(prefs_file().parent_path());
  // The channel is chosen to need encoding: the spaces become "+" and the "&" becomes "%26".
  // Unescaped, the "&" would end the channel value and start another query parameter.
  std::ofstream(prefs_file()) << R"({"channel":"BETA nightly&x"})";
  // A missing, null, true or false `force` is accepted, and the four calls lead to four identical
  // requests, so a repeated check is not answered from an earlier reply.
  for (const char* args : {"{}", R"({"force":null})", R"({"force":true})", R"({"force":false})"})
    EXPECT_EQ(check(args).rfind("ok {\"success\":true", 0), 0u) << args;
  auto requests = service_.requests();
  ASSERT_EQ(requests.size(), 4u);
  for (const auto& request : requests) {
    EXPECT_EQ(request.method, "GET");
    // The target is compared whole, so the order of the parameters counts, and the expected
    // platform and architecture tie this test to a 64-bit x86 Linux build.
    EXPECT_EQ(request.target, std::string(kCheckPath) +
                                  "?product=desktop&platform=linux&arch=x86_64&version=0.1.0"
                                  "&channel=BETA+nightly%26x");
    EXPECT_EQ(request.header("User-Agent"), "GrainLedger-Desktop/0.1.0");
    EXPECT_EQ(request.body, "");
  }
  // A value of the wrong type is turned down while the arguments are read, so it shows up as a
  // command error and not in the answer's `error` field.
  EXPECT_EQ(check(R"({"force":"yes"})"),
            "error invalid args `force` for command `check_for_updates`: invalid type: string "
            "\"yes\", expected a boolean");
}

// One scripted reply with its expected effects. Pointers are used where "absent" must differ from
// an empty text: a null `skipped_version` means that no skip is stored beforehand.
struct ReplyCase {
  const char* name;
  int status;
  const char* body;
  const char* skipped_version;  // stored before the check, or nullptr
  std::string expected;         // the answer
  std::string line;             // the last log line
  bool stores;                  // whether last_checked is written
  const char* stored_latest;    // last_available_version then (nullptr: null)
};

// An update counts as available when the service says so and the release is newer than the running
// 0.1.0: a "no" with 0.2.0, a "yes" with 0.1.0 and a "yes" without a release all give false. A
// skipped version sets `skipped` but leaves `update_available` true, and it is matched as exact
// text, so "v0.2.0" does not match "0.2.0".
TEST_F(UpdateCheckTest, EachReplyGivesItsAnswerLogLineAndStoredState) {
  const std::string release = R"({"version":"0.2.0","download_url":"https://x/GrainLedger.dmg"})";
  // The body decides, not the status: a 404 with a readable body is an accepted reply. Channel and
  // page are taken from the reply when it is accepted; a rejected one keeps the stored channel and
  // the default page. Error columns count from 1: in the reply without `success`, column 25 is the
  // closing brace, where the parser knows the key is missing, and column 39 is the last letter of
  // the null flag.
  const ReplyCase cases[] = {
      {"newer", 200,
       R"({"success":true,"update_available":true,"latest":{"version":"0.2.0","download_url":"https://x/GrainLedger.dmg"}})",
       nullptr, answer(true, true, "stable", kRelease020, false, kDefaultPage, "null"),
       "[Updates] Update check: current 0.1.0, channel stable, available true (latest 0.2.0)", true,
       "0.2.0"},
      {"service says no", 200,
       R"({"success":true,"update_available":false,"latest":{"version":"0.2.0","download_url":"https://x/GrainLedger.dmg"}})",
       nullptr, answer(true, false, "stable", kRelease020, false, kDefaultPage, "null"),
       "[Updates] Update check: current 0.1.0, channel stable, available false (latest 0.2.0)",
       true, "0.2.0"},
      {"same version", 200,
       R"({"success":true,"update_available":true,"latest":{"version":"0.1.0","download_url":"u"}})",
       nullptr,
       answer(
           true, false, "stable",
           R"({"version":"0.1.0","released_at":null,"notes":null,"notes_url":null,"download_url":"u","filename":null,"size":null,"sha256":null,"kind":null})",
           false, kDefaultPage, "null"),
       "[Updates] Update check: current 0.1.0, channel stable, available false (latest 0.1.0)",
       true, "0.1.0"},
      {"skipped exactly", 200,
       R"({"success":true,"update_available":true,"latest":{"version":"0.2.0","download_url":"https://x/GrainLedger.dmg"}})",
       "0.2.0", answer(true, true, "stable", kRelease020, true, kDefaultPage, "null"),
       "[Updates] Update check: current 0.1.0, channel stable, available true (latest 0.2.0)", true,
       "0.2.0"},
      {"skipped with a v", 200,
       R"({"success":true,"update_available":true,"latest":{"version":"0.2.0","download_url":"https://x/GrainLedger.dmg"}})",
       "v0.2.0", answer(true, true, "stable", kRelease020, false, kDefaultPage, "null"),
       "[Updates] Update check: current 0.1.0, channel stable, available true (latest 0.2.0)", true,
       "0.2.0"},
      {"no release, other channel and page", 200,
       R"({"success":true,"update_available":true,"channel":"beta","downloads_url":"https://d/"})",
       nullptr, answer(true, false, "beta", "null", false, "https://d/", "null"),
       "[Updates] Update check: current 0.1.0, channel beta, available false", true, nullptr},
      {"a readable 404", 404, R"({"success":true})", nullptr,
       answer(true, false, "stable", "null", false, kDefaultPage, "null"),
       "[Updates] Update check: current 0.1.0, channel stable, available false", true, nullptr},
      {"rejected", 200, R"({"success":false,"channel":"beta","downloads_url":"https://d/"})",
       nullptr,
       answer(false, false, "stable", "null", false, kDefaultPage,
              R"("Update check was rejected")"),
       R"([Updates] Update check rejected: Some("Update check was rejected"))", false, nullptr},
      {"rejected with a message", 200, R"({"success":false,"message":"Say \"no\"\nback\\slash"})",
       nullptr,
       answer(false, false, "stable", "null", false, kDefaultPage, R"("Say \"no\"\nback\\slash")"),
       R"([Updates] Update check rejected: Some("Say \"no\"\nback\\slash"))", false, nullptr},
      {"no success key", 200, R"({"update_available":true})", nullptr,
       answer(false, false, "stable", "null", false, kDefaultPage,
              R"("Bad response: missing field `success` at line 1 column 25")"),
       "[Updates] Update check returned an unreadable response: missing field `success` at "
       "line 1 column 25",
       false, nullptr},
      {"null flag", 200, R"({"success":true,"update_available":null})", nullptr,
       answer(false, false, "stable", "null", false, kDefaultPage,
              R"("Bad response: invalid type: null, expected a boolean at line 1 column 39")"),
       "[Updates] Update check returned an unreadable response: invalid type: null, expected a "
       "boolean at line 1 column 39",
       false, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts without stored state. Otherwise a version skipped in one case, or the
    // last_checked of an accepted reply, would carry over into the next.
    std::filesystem::remove(prefs_file());
    if (c.skipped_version) {
      // The skip is stored through its own command, so the case also covers the form in which that
      // command saves the version.
      json::Value args = {{"version", c.skipped_version}};
      ASSERT_EQ(call(table_, backend_.app, "skip_update_version", json::write_compact(args))
                    .rfind("ok", 0),
                0u);
    }
    service_.reply("GET", kCheckPath, {.status = c.status, .body = c.body});
    EXPECT_EQ(check(), c.expected);
    // Stops the test here if nothing was logged, because calling back() on an empty vector is
    // undefined.
    ASSERT_FALSE(lines().empty());
    EXPECT_EQ(lines().back(), "[INFO] " + c.line);
    UpdatePrefs prefs = read_prefs(prefs_file());
    if (c.stores) {
      EXPECT_EQ(prefs.last_checked, std::optional<std::string>(kCheckedAt));
      EXPECT_EQ(prefs.last_available_version,
                c.stored_latest ? std::optional<std::string>(c.stored_latest) : std::nullopt);
    } else {
      // The cases that store nothing may leave no prefs file at all; reading the prefs then still
      // works and gives no last_checked.
      EXPECT_FALSE(prefs.last_checked);
    }
  }
}

// The check fails because the body cannot be parsed, not because of the status 500. Just the start
// of the error is compared, as the rest is the parser's own wording.
TEST_F(UpdateCheckTest, AnHtmlErrorPageIsABadResponse) {
  service_.reply("GET", kCheckPath,
                 {.status = 500, .body = "<html>oops</html>", .content_type = "text/html"});
  std::string got = check();
  EXPECT_NE(got.find(R"("error":"Bad response: )"), std::string::npos) << got;
  EXPECT_NE(got.find(R"("success":false)"), std::string::npos) << got;
  EXPECT_FALSE(std::filesystem::exists(prefs_file()));
}

TEST_F(UpdateCheckTest, AnUnreachableServiceIsANetworkErrorInsideTheAnswer) {
  std::string url = service_.url(kCheckPath);
  // The environment still names the service's old address, so the check goes to a port where
  // nothing listens any more.
  service_.stop();
  std::string got = check();
  EXPECT_NE(got.find(R"("success":false)"), std::string::npos) << got;
  EXPECT_NE(got.find(R"("error":"Network error: )"), std::string::npos) << got;
  // Even a failed check is logged at INFO level. The text after the prefix comes from the
  // transport and is left open.
  EXPECT_EQ(lines().back().rfind("[INFO] [Updates] Update check failed: ", 0), 0u)
      << lines().back();
  EXPECT_FALSE(std::filesystem::exists(prefs_file()));
}

// No head: a network error; a head whose body never ends well: a bad response.
TEST_F(UpdateCheckTest, EndlessTricklingAndSilentServicesFailTheCheck) {
  struct Case {
    const char* name;
    Reply reply;
    const char* variable;  // the limit the case shortens
    const char* value;
    const char* error_start;
  };
  // The endless body runs into the built-in size limit, so it needs no variable. The slow one
  // would take 600 seconds for its 600 bytes and is stopped after 1.5 seconds, when the head has
  // long arrived, which makes it a bad response. The silent one is stopped after 1 second without
  // a head, which makes it a network error.
  const Case cases[] = {
      {"endless",
       {.endless = true},
       nullptr,
       nullptr,
       R"("error":"Bad response: Reply too large")"},
      {"a byte a second",
       {.body = std::string(600, ' '), .chunk_size = 1, .chunk_delay = 1s},
       "GRAINLEDGER_HTTP_TOTAL_TIMEOUT_MS",
       "1500",
       R"("error":"Bad response: Operation timed)"},
      {"never answers",
       {.stall = true},
       "GRAINLEDGER_HTTP_TOTAL_TIMEOUT_MS",
       "1000",
       R"("error":"Network error: Operation timed)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Declared inside the loop so that the shortened limit is dropped at the end of its case and
    // does not reach the next one.
    std::optional<testing::ScopedEnv> shorter;
    if (c.variable) shorter.emplace(c.variable, c.value);
    service_.reply("GET", kCheckPath, c.reply);
    std::string got = check();
    EXPECT_NE(got.find(R"("success":false)"), std::string::npos) << got;
    EXPECT_NE(got.find(c.error_start), std::string::npos) << got;
    EXPECT_FALSE(std::filesystem::exists(prefs_file()));
  }
}

TEST_F(UpdateCheckTest, AChannelChangeMadeWhileTheCheckWaitsSurvives) {
  // The delay holds the check open for 600 ms, the window in which the two commands below change
  // the stored prefs.
  service_.reply("GET", kCheckPath,
                 {.body = R"({"success":true,"latest":{"version":"0.3.0","download_url":"u"}})",
                  .delay = 600ms});
  // The callback captures this promise by reference and may run on another thread, so the promise
  // must stay alive until the answer is in.
  std::promise<std::string> answered;
  ASSERT_TRUE(table_.dispatch(backend_.app, "check_for_updates", json::Value::object(),
                              [&](Answer a) { answered.set_value(testing::outcome(a)); }));
  // Waits up to 2.5 seconds (500 times 5 ms) for the request to arrive. From then on the old
  // channel has been read and sent, so the change below falls in the middle of the check.
  for (int i = 0; i < 500 && service_.request_count() == 0; ++i) std::this_thread::sleep_for(5ms);
  ASSERT_EQ(service_.request_count(), 1u);
  EXPECT_EQ(
      call(table_, backend_.app, "set_update_channel", R"({"channel":"beta"})").rfind("ok", 0), 0u);
  EXPECT_EQ(
      call(table_, backend_.app, "skip_update_version", R"({"version":"0.3.0"})").rfind("ok", 0),
      0u);
  auto future = answered.get_future();
  // Waiting with a limit and asserting readiness keeps a lost answer from blocking get() for good.
  ASSERT_EQ(future.wait_for(10s), std::future_status::ready);
  EXPECT_NE(future.get().find(R"("channel":"stable")"), std::string::npos);  // the one sent
  // The check has to merge its two fields into the prefs as they are when the reply comes. Had it
  // written back the copy it read before sending, the channel would be "stable" again and the
  // skipped version lost.
  UpdatePrefs prefs = read_prefs(prefs_file());
  EXPECT_EQ(prefs.channel, "beta");
  EXPECT_EQ(prefs.skipped_version, std::optional<std::string>("0.3.0"));
  EXPECT_EQ(prefs.last_checked, std::optional<std::string>(kCheckedAt));
  EXPECT_EQ(prefs.last_available_version, std::optional<std::string>("0.3.0"));
}

TEST_F(UpdateCheckTest, PrefsThatCannotBeSavedAreLoggedAndTheAnswerStands) {
  std::filesystem::create_directories(prefs_file());  // a folder in the file's place
  service_.reply("GET", kCheckPath, {.body = R"({"success":true})"});
  EXPECT_EQ(check(), answer(true, false, "stable", "null", false, kDefaultPage, "null"));
  // The failed save is logged before the summary of the check, which is why it is the last line
  // but one.
  auto all = lines();
  ASSERT_GE(all.size(), 2u);
  EXPECT_EQ(all[all.size() - 2],
            "[INFO] [Updates] Could not save update prefs: Is a directory (os error 21)");
}

TEST_F(UpdateCheckTest, APoisonedStoreFailsTheCommand) {
  CommandTable faulty;
  // The command throws while it holds the storage lock. Unwinding releases the lock but leaves it
  // marked as poisoned, and that state is what the real check meets next.
  faulty.add("fault", Mode::kSync, kStorage, std::make_tuple(), [](App& app) -> Result<void> {
    auto store = app.storage().lock();
    throw std::runtime_error("fault");
  });
  (void)call(faulty, backend_.app, "fault");
  // The store is needed before the request goes out: the command ends with its own error, and the
  // service is not contacted.
  EXPECT_EQ(check(), "error poisoned lock: another task failed inside");
  EXPECT_EQ(service_.request_count(), 0u);
}

TEST(QuotedDebugTest, EscapesLikeTheDebugForm) {
  EXPECT_EQ(quoted_debug("plain"), R"(Some("plain"))");
  EXPECT_EQ(quoted_debug("a\"b\\c\nd\te\x01"), R"(Some("a\"b\\c\nd\te\u{1}"))");
  EXPECT_EQ(quoted_debug("Grüße"), "Some(\"Grüße\")");
}

}  // namespace
}  // namespace gl::updates
