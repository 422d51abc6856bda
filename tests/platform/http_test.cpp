// HTTP requests against the loopback fake service: statuses, bodies, time limits, reply caps,
// TLS checks, redirects, streaming and the charset decoding of reply texts.
#include "platform/http.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/expect.h"
#include "support/fake_service.h"
#include "support/temp_home.h"

namespace gl::http {
namespace {

using gl::testing::FakeService;
using gl::testing::Reply;
using namespace std::chrono_literals;

// Scripts a FakeService in most tests, sends requests to it through send or send_streamed, and
// checks either the reply or the exact error. A test registers answers with reply(), takes its
// address from url(), and reads back what arrived with requests(). The fixture holds the
// environment that the sends depend on, so a test changes it only through scoped helpers. The
// tests outside the fixture call status_text, charset_of and decode_text directly, and the last
// test joins both halves by decoding a reply with its own Content-Type.
class HttpTest : public ::testing::Test {
 protected:
  gl::testing::TempHome env_;
  // A CA file configured on the test machine must not reach send, or the first half of
  // TlsNeedsATrustedCertificate would depend on where it runs.
  gl::testing::ScopedEnv no_ca_{kCaFileVariable, std::nullopt};
};

// Builds a request that differs between tests only in address and body. The five second limit
// makes a test fail rather than hang when no answer comes. SendsMethodPathHeadersAndBodyAsGiven
// reads both headers back, so changing them here means changing them there.
Request post(const std::string& url, std::string body = "{}") {
  Request request;
  request.method = "POST";
  request.url = url;
  request.headers = {{"Content-Type", "application/json"}, {"User-Agent", "Test/1"}};
  request.body = std::move(body);
  request.timeout = 5s;
  return request;
}

// A result that is ok() means the exchange was completed, not that the server agreed. Callers
// therefore get a 401 or 502 as a normal response and must look at the status themselves.
TEST_F(HttpTest, EveryStatusIsAReplyWithItsBody) {
  struct Case {
    int status;
    std::string body;
  };
  const Case cases[] = {
      {200, R"({"success":true})"},      {401, R"({"success":false,"error_code":"INVALID_TOKEN"})"},
      {500, R"({"message":"down"})"},    {204, ""},
      {502, "<html>Bad gateway</html>"},
  };
  FakeService service;
  for (const auto& c : cases) {
    // Registers the same method and path anew in each round, and the newest reply has to win: the
    // empty 204 follows a 500 that had a body.
    service.reply("POST", "/echo", {.status = c.status, .body = c.body});
    auto response = send(post(service.url("/echo")));
    ASSERT_OK(response);
    EXPECT_EQ(response->status, c.status);
    EXPECT_EQ(response->body, c.body);
  }
}

TEST_F(HttpTest, SendsMethodPathHeadersAndBodyAsGiven) {
  FakeService service;
  service.reply("POST", "/api/account/login", {.status = 200, .body = "{}"});
  // The body is nine characters but ten bytes in UTF-8, so a length counted in characters would
  // lose the closing brace.
  auto request = post(service.url("/api/account/login"), R"({"a":"é"})");
  request.headers.push_back({"Authorization", "Bearer abc"});
  ASSERT_OK(send(request));
  const auto requests = service.requests();
  // Has to hold before requests[0] is read, and also shows that one send makes exactly one
  // request.
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].path, "/api/account/login");
  EXPECT_EQ(requests[0].header("Content-Type"), "application/json");
  EXPECT_EQ(requests[0].header("User-Agent"), "Test/1");
  EXPECT_EQ(requests[0].header("Authorization"), "Bearer abc");
  // Some HTTP clients add Expect: 100-continue to a POST by themselves and wait for an interim
  // answer before sending the body.
  EXPECT_FALSE(requests[0].has_header("Expect"));
  EXPECT_FALSE(requests[0].has_header("Cookie"));
  EXPECT_EQ(requests[0].body, R"({"a":"é"})");
}

TEST_F(HttpTest, AClosedPortIsATransferFailure) {
  int port;
  {
    FakeService service;  // takes a free port, then gives it back
    // Read while the service is alive; the port outlives the block only as a number, and the send
    // below needs it with nobody listening.
    port = service.port();
  }
  auto response = send(post("http://127.0.0.1:" + std::to_string(port) + "/x"));
  ASSERT_FALSE(response.ok());
  // The first letter is left out so that the match holds for both "Connect" and "connect".
  EXPECT_NE(response.error().find("onnect"), std::string::npos) << response.error();
}

TEST_F(HttpTest, TheTimeOutCoversTheWaitForTheHeadAndForTheBody) {
  FakeService service;
  service.reply("POST", "/silent", {.stall = true});
  // The head and 10 of the 100 bytes arrive before the silence, so the limit must still be running
  // after the head is complete.
  service.reply("POST", "/half", {.body = std::string(100, 'x'), .stall_after_bytes = 10});
  for (const char* path : {"/silent", "/half"}) {
    auto request = post(service.url(path));
    request.timeout = 300ms;
    const auto started = std::chrono::steady_clock::now();
    auto response = send(request);
    ASSERT_FALSE(response.ok()) << path;
    EXPECT_NE(response.error().find("timed out"), std::string::npos) << response.error();
    // Five seconds is also the limit that post() sets, so a send that ignored the 300 ms would
    // fail here, while a slow machine still has plenty of room.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
  }
}

TEST_F(HttpTest, TlsNeedsATrustedCertificate) {
  FakeService service({.tls = true});
  service.reply("POST", "/x", {.status = 200, .body = "secure"});
  auto untrusted = send(post(service.url("/x")));
  ASSERT_FALSE(untrusted.ok());
  EXPECT_NE(untrusted.error().find("certificate"), std::string::npos) << untrusted.error();

  // Set after a send has already run in this process, so the second send succeeds only if the CA
  // file is looked up again rather than kept from first use.
  gl::testing::ScopedEnv trust(kCaFileVariable, service.ca_file().string());
  auto trusted = send(post(service.url("/x")));
  ASSERT_OK(trusted);
  EXPECT_EQ(trusted->body, "secure");
}

TEST_F(HttpTest, PlainHttpGoesOnlyToThisMachine) {
  // Names under .invalid never resolve. Comparing the whole text shows that the address itself was
  // refused, not that a lookup failed.
  EXPECT_ERROR_TEXT(send(post("http://grainledger.invalid/api")),
                    "Refusing the address http://grainledger.invalid/api: only https is "
                    "allowed (plain http only to this machine)");
  // The host is this machine, yet the scheme is still refused: the loopback exception covers http
  // and nothing else.
  EXPECT_ERROR_TEXT(send(post("ftp://127.0.0.1/x")),
                    "Refusing the address ftp://127.0.0.1/x: only https is allowed (plain "
                    "http only to this machine)");
}

TEST_F(HttpTest, RedirectsAreFollowedOnlyWhenAskedAndOnlyToAllowedAddresses) {
  FakeService service;
  service.reply("GET", "/old", {.status = 302, .headers = {{"Location", "/new"}}});
  service.reply("GET", "/new", {.status = 200, .body = "moved here"});
  service.reply("GET", "/away",
                {.status = 301, .headers = {{"Location", "http://grainledger.invalid/x"}}});
  Request request;
  // The method is left at its default, which has to be GET for the replies above to match.
  request.url = service.url("/old");
  request.timeout = 5s;
  auto followed = send(request);
  ASSERT_OK(followed);
  EXPECT_EQ(followed->status, 200);
  EXPECT_EQ(followed->body, "moved here");

  request.follow_redirects = false;
  auto kept = send(request);
  ASSERT_OK(kept);
  EXPECT_EQ(kept->status, 302);
  // Asked for in lower case although the service sent "Location": header names are looked up
  // without regard to case.
  EXPECT_EQ(kept->header("location"), "/new");

  request.follow_redirects = true;
  request.url = service.url("/away");
  // The first address is allowed and only the target is not. The refusal names the target, so the
  // address check runs again for a redirect and not just for the URL the caller gave.
  EXPECT_ERROR_TEXT(send(request),
                    "Refusing the address http://grainledger.invalid/x: only https is allowed "
                    "(plain http only to this machine)");
}

TEST_F(HttpTest, StreamingHandsTheHeadThenTheBodyInPieces) {
  FakeService service;
  const std::string body(20000, 'z');
  service.reply("GET", "/file", {.body = body, .content_type = "application/octet-stream"});
  // Sent in pieces of 4096 bytes, four full ones and a last one of 3616, with no total announced.
  // That is why content_length() is empty for this path and 20000 for the other.
  service.reply("GET", "/chunked", {.body = body, .chunk_size = 4096, .chunk_delay = 1ms});
  for (const char* path : {"/file", "/chunked"}) {
    Request request;
    request.url = service.url(path);
    request.timeout = 5s;
    std::optional<std::uint64_t> length;
    int heads = 0;
    std::string received;
    auto head = send_streamed(
        request,
        [&](const Head& h) {
          ++heads;
          length = h.content_length();
          // True only while no body byte has arrived, so a piece delivered ahead of the head would
          // make this handler answer false.
          return received.empty();
        },
        [&](std::string_view chunk) {
          received.append(chunk);
          return true;
        });
    ASSERT_OK(head);
    EXPECT_EQ(heads, 1);
    EXPECT_EQ(received, body) << path;
    if (std::string(path) == "/file") {
      // An empty optional compares unequal to a number, so a missing length fails here without a
      // separate check.
      EXPECT_EQ(length, body.size());
    } else {
      EXPECT_FALSE(length.has_value());
    }
  }
}

// Refusing a piece turns the whole call into an error. A caller can thus not mistake a transfer it
// stopped for a complete, shorter reply.
TEST_F(HttpTest, AHandlerCanStopTheTransfer) {
  FakeService service;
  service.reply("GET", "/file", {.body = std::string(100000, 'z')});
  Request request;
  request.url = service.url("/file");
  request.timeout = 5s;
  auto head = send_streamed(
      request, [](const Head&) { return true; }, [](std::string_view) { return false; });
  EXPECT_FALSE(head.ok());
}

TEST_F(HttpTest, ARepliesBodyAndHeadAreCappedWhereverTheyComeFrom) {
  FakeService service;
  // Has no end and no announced length to judge by, so only counting the bytes as they arrive can
  // stop it.
  service.reply("GET", "/endless", {.endless = true});
  // Announces 5 MiB and sends none of it: refused on the announcement alone.
  service.reply("GET", "/announced", {.body = std::string(5 << 20, 'x'), .stall_after_bytes = 0});
  // The oversized body belongs to the redirect, while its target would fit easily. The cap must
  // therefore also hold for replies that are only passed through on the way.
  service.reply("GET", "/redirect",
                {.status = 302, .headers = {{"Location", "/small"}}, .endless = true});
  service.reply("GET", "/small", {.body = "fits"});
  std::vector<std::pair<std::string, std::string>> many_headers;
  // Together with the next line this makes 300 headers with values of 1000 bytes, roughly 300 KB
  // of head in front of an empty body. Only the size of the head can cause the refusal.
  for (int i = 0; i < 300; ++i) many_headers.emplace_back("X-Fill-" + std::to_string(i), "y");
  for (auto& header : many_headers) header.second.assign(1000, 'y');
  service.reply("GET", "/headers", {.body = "", .headers = many_headers});
  // Tests the edge from both sides: 1000 bytes against a cap of 999 are refused in the table, and
  // against a cap of 1000 they are accepted at the end of the test.
  service.reply("GET", "/exact", {.body = std::string(1000, 'z'), .chunk_size = 100});
  struct Case {
    const char* path;
    std::uint64_t cap;
  };
  const Case refused[] = {{"/endless", kDefaultReplyLimit},
                          {"/announced", kDefaultReplyLimit},
                          {"/redirect", kDefaultReplyLimit},
                          {"/headers", kDefaultReplyLimit},
                          {"/exact", 999}};
  for (const auto& c : refused) {
    Request request;
    request.url = service.url(c.path);
    // Only a backstop. Running into it would give a different error text, so the comparison below
    // would fail instead of passing by accident.
    request.timeout = 20s;
    request.max_body_bytes = c.cap;
    EXPECT_ERROR_TEXT(send(request), kReplyTooLargeText) << c.path;
    std::uint64_t handed = 0;
    // The head handler may be null when a caller only wants the body.
    EXPECT_ERROR_TEXT(send_streamed(request, nullptr,
                                    [&](std::string_view chunk) {
                                      handed += chunk.size();
                                      return true;
                                    }),
                      kReplyTooLargeText)
        << c.path;
    // The handler accepts whatever it is given, so the cap has to be applied before a piece is
    // handed over. For "/exact" it may see at most 999 of the 1000 bytes.
    EXPECT_LE(handed, c.cap) << c.path;
  }
  Request exact;
  exact.url = service.url("/exact");
  exact.max_body_bytes = 1000;
  auto whole = send(exact);
  ASSERT_OK(whole);
  EXPECT_EQ(whole->body.size(), 1000u);
}

TEST_F(HttpTest, SilentTricklingAndNeverAcceptingServersMeetTheirLimits) {
  FakeService service;
  service.reply("GET", "/silent", {.stall = true});
  // At one byte a second the body would take ten minutes. The pauses stay far below the 30 s idle
  // limit of its row, so only the total limit can end it.
  service.reply("GET", "/trickle",
                {.body = std::string(600, 'x'), .chunk_size = 1, .chunk_delay = 1s});
  // Each hop is quick enough alone; together they pass the one limit of the exchange.
  service.reply("GET", "/hop1",
                {.status = 302, .headers = {{"Location", "/hop2"}}, .delay = 700ms});
  // 700 ms and 700 ms make 1400 ms, past the 1000 ms total of its row, although neither hop
  // exceeds that total alone.
  service.reply("GET", "/hop2", {.body = "late", .delay = 700ms});

  // A listener whose queue is full: further handshakes go unanswered.
  const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), size), 0);
  // Linux still completes a connection or so with a backlog of zero, which is why several clients
  // are queued below before the measured one tries.
  ASSERT_EQ(::listen(listener, 0), 0);
  // The port was left at zero for the kernel to choose, so it is known only after bind. The
  // connects below and the URL both use the address written back here.
  ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size), 0);
  std::vector<int> queued;
  for (int i = 0; i < 3; ++i) {
    // Non-blocking, because a connect to a full queue would otherwise wait. Its result is ignored
    // as "in progress" is expected, and the sockets stay open until the cases are done so that the
    // queue stays full.
    queued.push_back(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    (void)::connect(queued.back(), reinterpret_cast<sockaddr*>(&address), size);
  }
  const std::string unaccepted = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port));

  struct Case {
    const char* name;
    std::string url;
    // A total of 0 ms means no total limit: the "/silent" row carries it and must still end
    // through its idle limit of one second.
    std::chrono::milliseconds connect, idle, total;
    const char* error_part;
  };
  const Case cases[] = {
      {"never answers: idle limit", service.url("/silent"), 15s, 1s, 0ms, "too slow"},
      {"a byte a second: total limit", service.url("/trickle"), 15s, 30s, 2500ms, "timed out"},
      {"redirects share the total", service.url("/hop1"), 15s, 30s, 1000ms, "timed out"},
      {"never accepts: connect limit", unaccepted + "/x", 500ms, 30s, 0ms, "onnect"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Request request;
    request.url = c.url;
    request.connect_timeout = c.connect;
    request.idle_timeout = c.idle;
    request.timeout = c.total;
    const auto started = std::chrono::steady_clock::now();
    auto response = send(request);
    ASSERT_FALSE(response.ok());
    EXPECT_NE(response.error().find(c.error_part), std::string::npos) << response.error();
    // Ten seconds is below the 15 s connect and 30 s idle limits in the table, so a row ended by
    // one of those longer limits fails here.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
  }
  for (int fd : queued) ::close(fd);
  ::close(listener);
}

TEST_F(HttpTest, TheEnvironmentShortensEveryLimit) {
  FakeService service;
  service.reply("GET", "/trickle",
                {.body = std::string(600, 'x'), .chunk_size = 1, .chunk_delay = 1s});
  service.reply("GET", "/silent", {.stall = true});
  service.reply("GET", "/big", {.body = std::string(2000, 'x')});
  Request request;
  // Far longer than the environment's 1500 ms, so the request can time out early only if the
  // smaller of the two values is used.
  request.timeout = 60s;
  env_.set("GRAINLEDGER_HTTP_TOTAL_TIMEOUT_MS", "1500");
  request.url = service.url("/trickle");
  auto trickled = send(request);
  ASSERT_FALSE(trickled.ok());
  EXPECT_NE(trickled.error().find("timed out"), std::string::npos) << trickled.error();
  // Removed so that the next failure can come only from the idle limit. The variables change
  // between sends of one process, so they must be read for each send.
  env_.set("GRAINLEDGER_HTTP_TOTAL_TIMEOUT_MS", std::nullopt);

  env_.set("GRAINLEDGER_HTTP_IDLE_TIMEOUT_MS", "1000");
  request.url = service.url("/silent");
  auto silent = send(request);
  ASSERT_FALSE(silent.ok());
  EXPECT_NE(silent.error().find("too slow"), std::string::npos) << silent.error();

  // One byte less than the 2000-byte body, the smallest shortfall that must be refused.
  env_.set("GRAINLEDGER_HTTP_REPLY_LIMIT_BYTES", "1999");
  request.url = service.url("/big");
  EXPECT_ERROR_TEXT(send(request), kReplyTooLargeText);
}

TEST_F(HttpTest, ARedirectToAnotherHostIsRefusedWhenAsked) {
  FakeService other({.host = "127.0.0.2"});
  other.reply("GET", "/foreign.zip", {.body = "foreign"});
  FakeService service;
  service.reply("GET", "/away",
                {.status = 302, .headers = {{"Location", other.url("/foreign.zip")}}});
  service.reply("GET", "/near", {.status = 302, .headers = {{"Location", "/here"}}});
  service.reply("GET", "/here", {.body = "home"});
  Request request;
  request.timeout = 5s;
  request.url = service.url("/away");
  auto followed = send(request);
  ASSERT_OK(followed);
  EXPECT_EQ(followed->body, "foreign");

  // Forgets the redirect followed above, so that the count of zero below speaks for the refused
  // one alone.
  other.clear_requests();
  request.same_host_redirects = true;
  bool head_seen = false;
  EXPECT_ERROR_TEXT(send_streamed(
                        request,
                        [&](const Head&) {
                          head_seen = true;
                          return true;
                        },
                        nullptr),
                    "Refusing the redirect to another host: " + other.url("/foreign.zip"));
  // The caller must not learn of the reply that carries the refused redirect, or it might start a
  // download that never comes.
  EXPECT_FALSE(head_seen);
  EXPECT_EQ(other.request_count(), 0u);
  // A relative Location stays on the same host, so it is followed even with same_host_redirects
  // set.
  request.url = service.url("/near");
  auto near = send(request);
  ASSERT_OK(near);
  EXPECT_EQ(near->body, "home");
}

// A code without a registered phrase reads as the bare number, with no trailing space: 299 gives
// "299".
TEST(HttpStatusText, EveryStatusReadsWithItsReasonPhrase) {
  const std::pair<unsigned, const char*> cases[] = {
      {200, "200 OK"},
      {308, "308 Permanent Redirect"},
      {404, "404 Not Found"},
      {413, "413 Payload Too Large"},
      {418, "418 I'm a teapot"},
      {451, "451 Unavailable For Legal Reasons"},
      {501, "501 Not Implemented"},
      {511, "511 Network Authentication Required"},
      {299, "299"},
      {599, "599"},
  };
  for (const auto& [status, text] : cases) EXPECT_EQ(status_text(status), text);
}

TEST(HttpCharset, ReadsTheCharsetParameter) {
  struct Case {
    std::string content_type;
    std::optional<std::string> charset;
  };
  // The parameter name matches in any case, quotes and blanks around the value are dropped, and an
  // empty value counts as no charset. The value keeps its own case.
  const Case cases[] = {
      {"application/json", std::nullopt},
      {"application/json; charset=utf-8", "utf-8"},
      {"text/plain;Charset=\"windows-1252\"", "windows-1252"},
      {"text/plain; format=flowed; charset=ISO-8859-1 ", "ISO-8859-1"},
      {"text/plain; charset=", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(charset_of(c.content_type), c.charset) << c.content_type;
}

TEST(HttpCharset, DecodesBodiesByBomThenCharsetElseUtf8) {
  struct Case {
    std::string bytes;
    std::optional<std::string> content_type;
    std::string text;
  };
  // A byte order mark beats the declared charset and is not part of the text: EF BB BF wins over
  // windows-1252. Unknown charsets fall back to UTF-8, and a byte that is invalid there becomes
  // U+FFFD, written as EF BF BD. Rows with zero bytes pass their length, since a plain literal
  // would end at the first one. The literal "a\xFF" is split from "b" because b would be read as
  // another hex digit.
  const Case cases[] = {
      {"caf\xC3\xA9", std::nullopt, "café"},
      {"caf\xE9", "text/plain; charset=windows-1252", "café"},
      {"\x80 5", "text/plain; charset=latin1", "€ 5"},  // the web's Latin-1 is windows-1252
      {"caf\xE9", "application/json", "caf\xEF\xBF\xBD"},
      {"caf\xC3\xA9", "text/plain; charset=no-such-encoding", "café"},
      {"\xEF\xBB\xBF{\"a\":1}", "text/plain; charset=windows-1252", "{\"a\":1}"},
      {std::string("\xFF\xFE{\0}\0", 6), std::nullopt, "{}"},
      {std::string("\xFE\xFF\0{\0}", 6), "text/plain; charset=utf-8", "{}"},
      {std::string("\0{\0}", 4), "text/plain; charset=utf-16be", "{}"},
      {"a\xFF"
       "b",
       std::nullopt,
       "a\xEF\xBF\xBD"
       "b"},
      {"", "text/plain; charset=utf-16le", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(decode_text(c.bytes, c.content_type), c.text) << c.content_type.value_or("none");
  }
}

TEST_F(HttpTest, RepliesKeepTheirContentTypeForDecoding) {
  FakeService service;
  service.reply("POST", "/legacy",
                {.body = "na\xEFve", .content_type = "text/plain; charset=windows-1252"});
  auto response = send(post(service.url("/legacy")));
  ASSERT_OK(response);
  // EF is "ï" in windows-1252 but an incomplete sequence in UTF-8, so the right text proves that
  // the header reached the decoder.
  EXPECT_EQ(decode_text(response->body, response->header("Content-Type")), "naïve");
}

}  // namespace
}  // namespace gl::http
