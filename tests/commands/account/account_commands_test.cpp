// The account commands against a loopback fake account service: the requests they send,
// every branch of their answers, the session file they leave, and a check racing a sign-out.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <future>
#include <thread>

#include "commands/account/account.h"
#include "core/files/fs.h"
#include "core/text/time.h"
#include "support/dispatch_harness.h"
#include "support/expect.h"
#include "support/fake_service.h"
#include "support/temp_home.h"

namespace gl::account {
namespace {

namespace stdfs = std::filesystem;
using gl::testing::FakeService;
using gl::testing::RecordedRequest;
using gl::testing::Reply;
using namespace std::chrono_literals;

// Added to the fake's own address by url(), so a command's "/login" arrives as
// "/api/account/login", the full path under which replies are registered.
constexpr const char* kBase = "/api/account";
// The time every test runs at. It is a month after the times in a stored session, so a refreshed
// timestamp can be told from a kept one.
constexpr const char* kNow = "2024-05-01T10:00:00+00:00";
// Written compactly and in the key order of the answers, because answers are compared as text and
// not as parsed JSON.
constexpr const char* kUser =
    R"({"id":7,"email":"ana@example.com","first_name":"Ana","last_name":"Nowak"})";

class AccountCommandsTest : public ::testing::Test {
 protected:
  // With the clock pinned, the timestamps a command writes can be compared exactly.
  void SetUp() override {
    register_account_commands(table_);
    time::set_clock_for_testing([] { return time::parse_rfc3339(kNow).value(); });
  }
  // The clock is set through a free function and not owned by the fixture, so it has to be cleared
  // here or the pinned time would outlast the test.
  void TearDown() override { time::set_clock_for_testing({}); }

  // Gives the outcome as one string: "ok " followed by the JSON result, or "error " followed by
  // the message. Tests match it whole or by its start.
  std::string call(const std::string& name, const std::string& args = "{}") {
    return gl::testing::call(table_, backend_.app, name, args);
  }
  stdfs::path file() const { return backend_.home.app_data() / "account.json"; }
  std::string file_text() const {
    auto text = fs::read_file(file());
    return text ? text.value() : "<none>";
  }
  // Puts a signed-in session on disk without any request. The sync version 3 is unlike the
  // versions in the replies (12, 30, 99), so a test can see whether a reply changed it.
  void store_session(const std::string& token = "stored-token") {
    AccountSession session;
    session.token = token;
    session.user = {7, "ana@example.com", "Ana", "Nowak"};
    session.device_id = stable_device_id();
    session.device_name = device_name();
    session.product = "desktop";
    session.signed_in_at = "2024-04-01T08:00:00+00:00";
    session.last_verified = "2024-04-01T08:00:00+00:00";
    session.sync_version = 3;
    ASSERT_OK(save_session(file(), session));
  }
  // Builds the session as the answers show it, without token and sync version. All three arguments
  // are pasted in as raw JSON, so timestamps must bring their own quotes.
  std::string public_json(const std::string& user, const std::string& signed_in,
                          const std::string& verified) const {
    // The device name ends in a parenthesis followed by a quote, which would close a plain raw
    // string early; hence the ~ delimiter on that piece.
    return R"({"user":)" + user + R"(,"device_id":")" + stable_device_id() +
           R"~(","device_name":"linux (x86_64)","product":"desktop","signed_in_at":)~" + signed_in +
           R"(,"last_verified":)" + verified + "}";
  }
  // Both times are those of store_session(), so a match also proves that the check did not move
  // last_verified.
  std::string stored_public() const {
    return public_json(kUser, R"("2024-04-01T08:00:00+00:00")", R"("2024-04-01T08:00:00+00:00")");
  }

  gl::testing::Backend backend_;
  CommandTable table_;
  FakeService service_;
  // Must stay below service_: members are built in order, and this initializer needs the running
  // fake's address. In reverse order, the variable is restored before the fake goes away.
  gl::testing::ScopedEnv base_{"GRAINLEDGER_ACCOUNT_API_BASE", service_.url(kBase)};
};

TEST_F(AccountCommandsTest, SignInSendsTheTrimmedAddressTheTypedPasswordAndTheDevice) {
  // The token and the sync version in this reply belong in the session file only; the expected
  // answer below has neither.
  service_.reply("POST", "/api/account/login",
                 {.body = R"({"success":true,"token":"T0K","user":)" + std::string(kUser) +
                          R"(,"registered":false,"sync_version":12})"});
  const std::string answer =
      call("account_login", R"({"email":"  ana@example.com\t","password":" p\u00e4ss "})");
  EXPECT_EQ(answer, R"(ok {"status":"ok","message":null,"error_code":null,"session":)" +
                        public_json(kUser, R"("2024-05-01T10:00:00+00:00")",
                                    R"("2024-05-01T10:00:00+00:00")") +
                        R"(,"registered":false})");
  // The comparison above already implies this, but it keeps guarding the token if the expected
  // answer is ever edited.
  EXPECT_EQ(answer.find("T0K"), std::string::npos);

  const auto requests = service_.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].path, "/api/account/login");
  EXPECT_EQ(requests[0].header("Content-Type"), "application/json");
  EXPECT_EQ(requests[0].header("User-Agent"), "GrainLedger-Desktop/0.1.0");
  EXPECT_FALSE(requests[0].has_header("Authorization"));
  // The body's keys are in alphabetical order, so the whole text can be compared and an extra
  // field would fail the test.
  EXPECT_EQ(requests[0].body, R"({"app_version":"0.1.0","device_id":")" + stable_device_id() +
                                  R"~(","device_name":"linux (x86_64)","email":"ana@example.com",)~"
                                  R"("password":" päss ","platform":"linux","product":"desktop"})");

  // Unlike the answer, the file is indented, holds the token and the sync version, and ends
  // without a newline.
  EXPECT_EQ(file_text(), std::string(R"({
  "token": "T0K",
  "user": {
    "id": 7,
    "email": "ana@example.com",
    "first_name": "Ana",
    "last_name": "Nowak"
  },
  "device_id": ")") + stable_device_id() +
                             R"~(",
  "device_name": "linux (x86_64)",
  "product": "desktop",
  "signed_in_at": "2024-05-01T10:00:00+00:00",
  "last_verified": "2024-05-01T10:00:00+00:00",
  "sync_version": 12
})~");
  struct stat info {};
  ASSERT_EQ(::stat(file().c_str(), &info), 0);
  // The file holds the token in readable form, so only its owner may read or write it. The mask
  // 07777 also covers the set-id and sticky bits, which must be clear.
  EXPECT_EQ(info.st_mode & 07777, 0600u);
  // No temporary file may stay behind next to the session, as it would hold the token too.
  EXPECT_FALSE(stdfs::exists(file().string() + ".tmp"));
}

TEST_F(AccountCommandsTest, RegistrationSendsTheNamesToRegister) {
  // Status 201 is accepted like 200. The reply has no user and no sync version, which must give a
  // user with id 0 and empty names and a version of 0, not an error.
  service_.reply("POST", "/api/account/register",
                 {.status = 201, .body = R"({"success":true,"token":"T","registered":true})"});
  const std::string answer =
      call("account_register",
           R"({"email":"b@c.d","password":"pw","firstName":" Zoë ","lastName":"\u3000Kim\u00a0"})");
  EXPECT_EQ(answer,
            R"(ok {"status":"ok","message":null,"error_code":null,"session":)" +
                public_json(R"({"id":0,"email":"","first_name":"","last_name":""})",
                            R"("2024-05-01T10:00:00+00:00")", R"("2024-05-01T10:00:00+00:00")") +
                R"(,"registered":true})");
  const auto requests = service_.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].path, "/api/account/register");
  const auto body = json::parse(requests[0].body).value();
  EXPECT_EQ(body["first_name"], "Zoë");
  EXPECT_EQ(body["last_name"], "Kim");
  // The seven fields of a sign-in plus the two names.
  EXPECT_EQ(body.size(), 9u);
  EXPECT_EQ(load_local_session(backend_.home.app_data())->sync_version, 0u);
}

TEST_F(AccountCommandsTest, SignInRepliesThatStoreNothing) {
  struct Case {
    int status;
    std::string body;
    std::string answer;
  };
  // A readable refusal hands on its message, code and registered flag, whatever the status. A
  // success without a token, or with a null one, is an error with registered false. Broken JSON, a
  // repeated key, trailing text, a negative version or a null success or registered makes the
  // whole reply unreadable, and only the status is reported.
  const Case cases[] = {
      {200, R"({"success":true})",
       R"({"status":"error","message":"Server did not return a session","error_code":null,"session":null,"registered":false})"},
      {200, R"({"success":true,"token":null,"registered":true})",
       R"({"status":"error","message":"Server did not return a session","error_code":null,"session":null,"registered":false})"},
      {502, "<html><body>Bad gateway</body></html>",
       R"~({"status":"error","message":"Unexpected reply from the server (HTTP 502)","error_code":null,"session":null,"registered":false})~"},
      {401, R"({"success":false,"message":"Wrong password","error_code":"BAD_CREDENTIALS"})",
       R"({"status":"error","message":"Wrong password","error_code":"BAD_CREDENTIALS","session":null,"registered":false})"},
      {409, R"({"success":false,"registered":true,"message":null})",
       R"({"status":"error","message":null,"error_code":null,"session":null,"registered":true})"},
      {200, R"({"success":null,"token":"t"})",
       R"~({"status":"error","message":"Unexpected reply from the server (HTTP 200)","error_code":null,"session":null,"registered":false})~"},
      {200, R"({"success":true,"token":"t","registered":null})",
       R"~({"status":"error","message":"Unexpected reply from the server (HTTP 200)","error_code":null,"session":null,"registered":false})~"},
      {200, R"({"success":true,"token":"t","success":true})",
       R"~({"status":"error","message":"Unexpected reply from the server (HTTP 200)","error_code":null,"session":null,"registered":false})~"},
      {200, R"({"success":true,"token":"t"} trailing)",
       R"~({"status":"error","message":"Unexpected reply from the server (HTTP 200)","error_code":null,"session":null,"registered":false})~"},
      {200, R"({"success":true,"token":"t","sync_version":-4})",
       R"~({"status":"error","message":"Unexpected reply from the server (HTTP 200)","error_code":null,"session":null,"registered":false})~"},
      {200, "",
       R"~({"status":"error","message":"Unexpected reply from the server (HTTP 200)","error_code":null,"session":null,"registered":false})~"},
  };
  // An earlier session is in place, so the loop shows that a failed sign-in leaves it as it was,
  // byte for byte.
  store_session();
  const std::string before = file_text();
  for (const auto& c : cases) {
    service_.reply("POST", "/api/account/login", {.status = c.status, .body = c.body});
    EXPECT_EQ(call("account_login", R"({"email":"a@b.c","password":"x"})"), "ok " + c.answer)
        << c.body;
    EXPECT_EQ(file_text(), before) << c.body;
  }
}

TEST_F(AccountCommandsTest, TransferFailuresFailTheSignIn) {
  store_session();
  const std::string before = file_text();
  service_.stop();
  const std::string answer = call("account_login", R"({"email":"a@b.c","password":"x"})");
  // A result of 0 from rfind(text, 0) means the answer starts with that text. A failed transfer is
  // a command error, whereas a bad reply is an "ok" answer with an error status. The wording after
  // the prefix is left open.
  EXPECT_EQ(answer.rfind("error Network error: ", 0), 0u) << answer;
  EXPECT_EQ(file_text(), before);
}

TEST_F(AccountCommandsTest, AnUntrustedCertificateIsANetworkError) {
  FakeService tls({.tls = true});
  // The reply would sign the user in, so only the certificate can be what stops it.
  tls.reply("POST", "/api/account/login", {.body = R"({"success":true,"token":"t"})"});
  // Hides the fixture's address until the end of this test.
  gl::testing::ScopedEnv base("GRAINLEDGER_ACCOUNT_API_BASE", tls.url(kBase));
  const std::string answer = call("account_login", R"({"email":"a@b.c","password":"x"})");
  EXPECT_EQ(answer.rfind("error Network error: ", 0), 0u) << answer;
  EXPECT_NE(answer.find("certificate"), std::string::npos) << answer;
  EXPECT_FALSE(stdfs::exists(file()));

  // Nothing but this variable changes before the second call, which shows that it is read anew for
  // each request and not once at the start.
  gl::testing::ScopedEnv trust(http::kCaFileVariable, tls.ca_file().string());
  // The expected start, ok {"status":"ok", is 18 characters long.
  EXPECT_EQ(call("account_login", R"({"email":"a@b.c","password":"x"})").substr(0, 18),
            R"(ok {"status":"ok",)");
}

TEST_F(AccountCommandsTest, AStalledReplyEndsAtTheTimeOut) {
  // One path never answers and the other stops after three bytes, so the time-out must cover both
  // waiting for a reply and reading it.
  service_.reply("POST", "/api/account/login", {.stall = true});
  service_.reply("POST", "/api/account/session", {.body = "{\"succ", .stall_after_bytes = 3});
  Service quick = account_service();
  // The default is checked before it is shortened, since the rest of the test runs with 300 ms.
  EXPECT_EQ(quick.timeout, 15s);
  quick.timeout = 300ms;
  auto signed_in = sign_in(backend_.app, quick, "a@b.c", "x", std::nullopt);
  ASSERT_FALSE(signed_in.ok());
  EXPECT_EQ(signed_in.error().rfind("Network error: ", 0), 0u) << signed_in.error();

  store_session();
  // The same kind of failure that fails a sign-in is no error here: the check reports offline and
  // hands over the reason as its message.
  auto checked = check_session(backend_.app, quick);
  ASSERT_OK(checked);
  EXPECT_TRUE(checked->offline);
  EXPECT_EQ(checked->message.value_or("").rfind("Network error: ", 0), 0u);
}

TEST_F(AccountCommandsTest, EndlessAndTricklingRepliesEndAsNetworkErrors) {
  struct Case {
    const char* name;
    Reply reply;
    std::chrono::milliseconds timeout;
    const char* error_start;
  };
  // The endless reply keeps the normal time-out, so the size limit has to end it. The trickling
  // one would take 600 seconds, yet its gaps of 1 s are shorter than the 1.5 s allowed; only a
  // limit on the whole transfer stops it, not one on idle time.
  const Case cases[] = {
      {"endless", {.endless = true}, account_service().timeout, "Network error: Reply too large"},
      {"a byte a second",
       {.body = std::string(600, ' '), .chunk_size = 1, .chunk_delay = 1s},
       1500ms,
       "Network error: Operation timed out"},
  };
  // 4 MiB, or 4,194,304 bytes.
  EXPECT_EQ(account_service().reply_limit, 4u << 20);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Service quick = account_service();
    quick.timeout = c.timeout;
    service_.reply("POST", "/api/account/login", c.reply);
    service_.reply("POST", "/api/account/session", c.reply);
    auto signed_in = sign_in(backend_.app, quick, "a@b.c", "x", std::nullopt);
    ASSERT_FALSE(signed_in.ok());
    EXPECT_EQ(signed_in.error().rfind(c.error_start, 0), 0u) << signed_in.error();
    EXPECT_FALSE(stdfs::exists(file()));

    store_session();
    auto checked = check_session(backend_.app, quick);
    ASSERT_OK(checked);
    EXPECT_TRUE(checked->offline);
    EXPECT_EQ(checked->message.value_or("").rfind(c.error_start, 0), 0u);
    // The next pass expects no file after its failed sign-in, so the session stored for the check
    // has to go.
    stdfs::remove(file());
  }
}

TEST_F(AccountCommandsTest, ASessionCheckWithoutSessionAsksNobody) {
  EXPECT_EQ(
      call("account_session_check"),
      R"(ok {"signed_in":false,"offline":false,"session":null,"signed_out_reason":null,"message":null})");
  EXPECT_EQ(service_.request_count(), 0u);
}

TEST_F(AccountCommandsTest, ASessionCheckSendsTheTokenAndTheProduct) {
  store_session();
  // Only the request matters here, so the answer of the call is ignored.
  service_.reply("POST", "/api/account/session", {.body = R"({"success":true})"});
  call("account_session_check");
  const auto requests = service_.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].path, "/api/account/session");
  EXPECT_EQ(requests[0].header("Authorization"), "Bearer stored-token");
  EXPECT_EQ(requests[0].header("User-Agent"), "GrainLedger-Desktop/0.1.0");
  // The device fields of the sign-in are absent, and the token travels only in the header.
  EXPECT_EQ(requests[0].body, R"({"app_version":"0.1.0","platform":"linux","product":"desktop"})");
}

TEST_F(AccountCommandsTest, SessionCheckAnswers) {
  const std::string refreshed_user =
      R"({"id":7,"email":"new@example.com","first_name":"Ana","last_name":"N"})";
  // A confirmation moves last_verified to the pinned time and keeps signed_in_at.
  const std::string verified_now =
      public_json(kUser, R"("2024-04-01T08:00:00+00:00")", R"("2024-05-01T10:00:00+00:00")");
  struct Case {
    const char* name;
    int status;
    std::string body;
    std::string answer;
    bool file_kept;
    std::uint64_t sync_version;  // of the file afterwards, when kept
  };
  // Whether the body is readable comes first: if not, the session stays and counts as offline,
  // even on a 401. A readable 401 signs out and deletes the file. The readable 500 confirms the
  // session despite its success of false. Codes are matched exactly, so "token_revoked" is handed
  // on as the reason but gets the general message, and a missing code becomes INVALID_TOKEN.
  const Case cases[] = {
      {"confirmed with a new user and version", 200,
       R"({"success":true,"user":)" + refreshed_user + R"(,"sync_version":30})",
       R"({"signed_in":true,"offline":false,"session":)" +
           public_json(refreshed_user, R"("2024-04-01T08:00:00+00:00")",
                       R"("2024-05-01T10:00:00+00:00")") +
           R"(,"signed_out_reason":null,"message":null})",
       true, 30},
      {"500 with a readable reply counts as confirmed", 500, R"({"success":false})",
       R"({"signed_in":true,"offline":false,"session":)" + verified_now +
           R"(,"signed_out_reason":null,"message":null})",
       true, 3},
      {"revoked", 401, R"({"success":false,"error_code":"TOKEN_REVOKED"})",
       R"({"signed_in":false,"offline":false,"session":null,"signed_out_reason":"TOKEN_REVOKED","message":"This device was signed out."})",
       false, 0},
      {"suspended", 401, R"({"success":false,"error_code":"ACCOUNT_SUSPENDED"})",
       R"({"signed_in":false,"offline":false,"session":null,"signed_out_reason":"ACCOUNT_SUSPENDED","message":"This account is not active."})",
       false, 0},
      {"other letter case", 401, R"({"success":false,"error_code":"token_revoked"})",
       R"({"signed_in":false,"offline":false,"session":null,"signed_out_reason":"token_revoked","message":"Your session has expired. Please sign in again."})",
       false, 0},
      {"no code", 401, R"({"success":false})",
       R"({"signed_in":false,"offline":false,"session":null,"signed_out_reason":"INVALID_TOKEN","message":"Your session has expired. Please sign in again."})",
       false, 0},
      {"401 with an empty body", 401, "",
       R"({"signed_in":true,"offline":true,"session":)" + stored_public() +
           R"~(,"signed_out_reason":null,"message":"Unexpected reply from the server (HTTP 401)"})~",
       true, 3},
      {"200 without success", 200, R"({"user":null})",
       R"({"signed_in":true,"offline":true,"session":)" + stored_public() +
           R"~(,"signed_out_reason":null,"message":"Unexpected reply from the server (HTTP 200)"})~",
       true, 3},
  };
  for (const auto& c : cases) {
    // Stored anew for each case, because the one before may have deleted or refreshed the file.
    store_session();
    const std::string before = file_text();
    service_.reply("POST", "/api/account/session", {.status = c.status, .body = c.body});
    EXPECT_EQ(call("account_session_check"), "ok " + c.answer) << c.name;
    auto after = load_local_session(backend_.home.app_data());
    EXPECT_EQ(after.has_value(), c.file_kept) << c.name;
    // Guards the access to an absent session; a mismatch with file_kept has already been reported
    // above.
    if (after && c.file_kept) {
      EXPECT_EQ(after->sync_version, c.sync_version) << c.name;
    }
    // Selects the case by a word in its name, so the unchanged-file check runs for "401 with an
    // empty body" alone and would stop running if that case were renamed.
    if (std::string(c.name).find("empty") != std::string::npos) {
      EXPECT_EQ(file_text(), before);
    }
  }
}

TEST_F(AccountCommandsTest, ASessionCheckOfflineKeepsTheSession) {
  store_session();
  const std::string before = file_text();
  service_.stop();
  const std::string answer = call("account_session_check");
  // Compared up to the start of the network message, which includes the complete stored session
  // with its old last_verified.
  EXPECT_EQ(answer.rfind(R"(ok {"signed_in":true,"offline":true,"session":)" + stored_public() +
                             R"(,"signed_out_reason":null,"message":"Network error: )",
                         0),
            0u)
      << answer;
  EXPECT_EQ(file_text(), before);
}

TEST_F(AccountCommandsTest, SignOutTellsTheServiceAndDeletesTheSession) {
  store_session();
  // A server error with an unreadable body must not keep the user signed in: the local session
  // goes whatever the service says.
  service_.reply("POST", "/api/account/logout", {.status = 500, .body = "oops"});
  EXPECT_EQ(call("account_logout"), "ok null");
  EXPECT_FALSE(stdfs::exists(file()));
  const auto requests = service_.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].path, "/api/account/logout");
  EXPECT_EQ(requests[0].header("Authorization"), "Bearer stored-token");
  EXPECT_EQ(requests[0].body, R"({"product":"desktop"})");
}

TEST_F(AccountCommandsTest, SignOutWorksOfflineAndWithoutSession) {
  EXPECT_EQ(call("account_logout"), "ok null");
  // Without a session there is no token to revoke, so nothing is sent.
  EXPECT_EQ(service_.request_count(), 0u);
  store_session();
  service_.stop();
  EXPECT_EQ(call("account_logout"), "ok null");
  EXPECT_FALSE(stdfs::exists(file()));
}

TEST_F(AccountCommandsTest, GetAccountSessionNeverShowsTheToken) {
  EXPECT_EQ(call("get_account_session"), "ok null");
  store_session();
  const std::string answer = call("get_account_session");
  EXPECT_EQ(answer, "ok " + stored_public());
  EXPECT_EQ(answer.find("stored-token"), std::string::npos);
  EXPECT_EQ(answer.find("sync_version"), std::string::npos);
}

TEST_F(AccountCommandsTest, APoisonedStoreFailsEveryCommand) {
  try {
    // The exception leaves the block while the guard is held, and unwinding through it marks the
    // lock as poisoned for every later user.
    auto guard = backend_.storage.lock();
    throw std::runtime_error("boom");
  } catch (const std::runtime_error&) {
  }
  for (const char* name : {"account_session_check", "account_logout", "get_account_session"}) {
    EXPECT_EQ(call(name), "error poisoned lock: another task failed inside") << name;
  }
  EXPECT_EQ(call("account_login", R"({"email":"a","password":"b"})"),
            "error poisoned lock: another task failed inside");
  // Even the sign-in, which needs no stored token, runs into the lock before it sends anything, so
  // no token is issued that could not be saved.
  EXPECT_EQ(service_.request_count(), 0u);
}

// Starts a session check whose reply waits until `release` is set, and returns its answer.
std::future<std::string> start_check(const CommandTable& table, App& app) {
  // The async policy forces a new thread; the default could put the call off until get(), and no
  // request would be in flight. Table and app are captured by reference, so they must outlive the
  // future, as the fixture's members do.
  return std::async(std::launch::async, [&table, &app] {
    return gl::testing::call(table, app, "account_session_check");
  });
}

// Polls for about one second at most (500 times 2 ms) and then returns without failing, so a
// missing request shows up in the caller's own checks.
void wait_for_requests(const FakeService& service, std::size_t count) {
  for (int i = 0; i < 500 && service.request_count() < count; ++i) {
    std::this_thread::sleep_for(2ms);
  }
}

TEST_F(AccountCommandsTest, ACheckInFlightNeverRestoresASignedOutSession) {
  store_session();
  // The delay holds the reply back while the sign-out runs. The check must not keep the storage
  // locked meanwhile, or the sign-out would have to wait for it and the check would report a
  // signed-in session.
  service_.reply("POST", "/api/account/session",
                 {.body = R"({"success":true,"sync_version":99})", .delay = 400ms});
  service_.reply("POST", "/api/account/logout", {.body = R"({"success":true})"});
  auto check = start_check(table_, backend_.app);
  wait_for_requests(service_, 1);
  EXPECT_EQ(call("account_logout"), "ok null");
  // The service confirmed the token, but the session was gone when the reply came, so the check
  // reports signed out. There is no reason or message, since the service did not end the session.
  EXPECT_EQ(
      check.get(),
      R"(ok {"signed_in":false,"offline":false,"session":null,"signed_out_reason":null,"message":null})");
  EXPECT_FALSE(stdfs::exists(file()));
}

TEST_F(AccountCommandsTest, ACheckInFlightNeverOverwritesANewerSignIn) {
  store_session("old-token");
  // This refusal is about the old token. Applied without comparing tokens, it would delete the
  // session that the sign-in has stored in the meantime.
  service_.reply(
      "POST", "/api/account/session",
      {.status = 401, .body = R"({"success":false,"error_code":"TOKEN_REVOKED"})", .delay = 400ms});
  service_.reply("POST", "/api/account/login", {.body = R"({"success":true,"token":"new-token"})"});
  auto check = start_check(table_, backend_.app);
  // The sign-in may start only once the check has sent the old token; otherwise the check could
  // pick up the new one and nothing would race.
  wait_for_requests(service_, 1);
  EXPECT_EQ(call("account_login", R"({"email":"a@b.c","password":"x"})").substr(0, 18),
            R"(ok {"status":"ok",)");
  const std::string answer = check.get();
  // The outdated refusal is dropped and the answer describes the newer session, not as offline,
  // because a reply did arrive.
  EXPECT_EQ(answer.rfind(R"(ok {"signed_in":true,"offline":false,"session":)", 0), 0u) << answer;
  EXPECT_EQ(session_token(backend_.home.app_data()), "new-token");
}

}  // namespace
}  // namespace gl::account
