// HTTP requests against the loopback fake service: statuses, bodies, time-outs, TLS checks,
// redirects, streaming and the charset decoding of reply texts.
#include "platform/http.h"

#include <gtest/gtest.h>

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

class HttpTest : public ::testing::Test {
 protected:
  gl::testing::TempHome env_;
  gl::testing::ScopedEnv no_ca_{kCaFileVariable, std::nullopt};
};

Request post(const std::string& url, std::string body = "{}") {
  Request request;
  request.method = "POST";
  request.url = url;
  request.headers = {{"Content-Type", "application/json"}, {"User-Agent", "Test/1"}};
  request.body = std::move(body);
  request.timeout = 5s;
  return request;
}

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
  auto request = post(service.url("/api/account/login"), R"({"a":"é"})");
  request.headers.push_back({"Authorization", "Bearer abc"});
  ASSERT_OK(send(request));
  const auto requests = service.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].path, "/api/account/login");
  EXPECT_EQ(requests[0].header("Content-Type"), "application/json");
  EXPECT_EQ(requests[0].header("User-Agent"), "Test/1");
  EXPECT_EQ(requests[0].header("Authorization"), "Bearer abc");
  EXPECT_FALSE(requests[0].has_header("Expect"));
  EXPECT_FALSE(requests[0].has_header("Cookie"));
  EXPECT_EQ(requests[0].body, R"({"a":"é"})");
}

TEST_F(HttpTest, AClosedPortIsATransferFailure) {
  int port;
  {
    FakeService service;  // takes a free port, then gives it back
    port = service.port();
  }
  auto response = send(post("http://127.0.0.1:" + std::to_string(port) + "/x"));
  ASSERT_FALSE(response.ok());
  EXPECT_NE(response.error().find("onnect"), std::string::npos) << response.error();
}

TEST_F(HttpTest, TheTimeOutCoversTheWaitForTheHeadAndForTheBody) {
  FakeService service;
  service.reply("POST", "/silent", {.stall = true});
  service.reply("POST", "/half", {.body = std::string(100, 'x'), .stall_after_bytes = 10});
  for (const char* path : {"/silent", "/half"}) {
    auto request = post(service.url(path));
    request.timeout = 300ms;
    const auto started = std::chrono::steady_clock::now();
    auto response = send(request);
    ASSERT_FALSE(response.ok()) << path;
    EXPECT_NE(response.error().find("timed out"), std::string::npos) << response.error();
    EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
  }
}

TEST_F(HttpTest, TlsNeedsATrustedCertificate) {
  FakeService service({.tls = true});
  service.reply("POST", "/x", {.status = 200, .body = "secure"});
  auto untrusted = send(post(service.url("/x")));
  ASSERT_FALSE(untrusted.ok());
  EXPECT_NE(untrusted.error().find("certificate"), std::string::npos) << untrusted.error();

  gl::testing::ScopedEnv trust(kCaFileVariable, service.ca_file().string());
  auto trusted = send(post(service.url("/x")));
  ASSERT_OK(trusted);
  EXPECT_EQ(trusted->body, "secure");
}

TEST_F(HttpTest, PlainHttpGoesOnlyToThisMachine) {
  EXPECT_ERROR_TEXT(send(post("http://grainledger.invalid/api")),
                    "Refusing the address http://grainledger.invalid/api: only https is "
                    "allowed (plain http only to this machine)");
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
  EXPECT_EQ(kept->header("location"), "/new");

  request.follow_redirects = true;
  request.url = service.url("/away");
  EXPECT_ERROR_TEXT(send(request),
                    "Refusing the address http://grainledger.invalid/x: only https is allowed "
                    "(plain http only to this machine)");
}

TEST_F(HttpTest, StreamingHandsTheHeadThenTheBodyInPieces) {
  FakeService service;
  const std::string body(20000, 'z');
  service.reply("GET", "/file", {.body = body, .content_type = "application/octet-stream"});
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
      EXPECT_EQ(length, body.size());
    } else {
      EXPECT_FALSE(length.has_value());
    }
  }
}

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

TEST(HttpCharset, ReadsTheCharsetParameter) {
  struct Case {
    std::string content_type;
    std::optional<std::string> charset;
  };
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
  EXPECT_EQ(decode_text(response->body, response->header("Content-Type")), "naïve");
}

}  // namespace
}  // namespace gl::http
