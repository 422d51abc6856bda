// The sync requests' bodies and headers, and the reading of pull and push replies.
#include "commands/sync/sync_protocol.h"

#include <gtest/gtest.h>

#include "support/expect.h"
#include "support/temp_home.h"

namespace gl::sync {
namespace {

using account::ServiceReply;

// Wraps a reply that did arrive, so the Result is a success even for a 502 or an empty body, and
// judging the status is left to read_pull and read_push. A request that got no reply is built with
// fail(...) instead, as in the last pull case.
Result<ServiceReply> reply(std::uint16_t status, std::string text) {
  return ServiceReply{status, std::move(text)};
}

// "accepted N docs vV", "signed out: …", "refused: …" or "error: …".
std::string pull_outcome(const Result<ServiceReply>& answer) {
  auto outcome = read_pull(answer);
  // Two layers can fail: the Result, when no reply came or its body could not be read, and the
  // outcome inside it, when the service answered but did not accept. The prefixes keep the two
  // apart in the expected texts.
  if (!outcome) return "error: " + outcome.error();
  switch (outcome->kind) {
    case PullOutcome::Kind::kSignedOut:
      return "signed out: " + outcome->message;
    case PullOutcome::Kind::kRefused:
      return "refused: " + outcome->message;
    // Leaves the switch, so the reply's documents and version are read for an accepted pull alone.
    case PullOutcome::Kind::kAccepted:
      break;
  }
  // The document list is optional. A reply without one prints 0 docs, just as an empty list would,
  // so this text cannot tell the two apart.
  return "accepted " +
         std::to_string(outcome->reply.documents.value_or(std::vector<RemoteDoc>{}).size()) +
         " docs v" + std::to_string(outcome->reply.server_version);
}

std::string push_outcome(const Result<ServiceReply>& answer) {
  auto outcome = read_push(answer);
  if (!outcome) return "error: " + outcome.error();
  // A push has just accepted or not, with no signed-out kind, so a 401 has to show up as one of
  // the other three texts.
  if (!outcome->accepted) return "refused: " + outcome->message;
  return "accepted " +
         std::to_string(outcome->reply.results.value_or(std::vector<PushResult>{}).size()) +
         " results v" + std::to_string(outcome->reply.server_version);
}

TEST(SyncProtocol, ReadsPullReplies) {
  // Has no payload and no deleted member, and is spliced twice into one case below: both may be
  // left out, and two documents with the same key are counted as 2, not merged.
  const std::string doc = R"({"collection":"films","doc_key":"k","version":3})";
  struct Case {
    Result<ServiceReply> answer;
    std::string outcome;
  };
  // Apart from 401, which means signed out even when the body says success, the body decides and
  // not the status: a 500 with success true is accepted. Unknown members pass; a repeated member
  // or text after the object does not. Null is not the same as absent for documents,
  // server_version or deleted, but a null message falls back to the default while an empty one is
  // kept. Versions are unsigned 64-bit integers: 18446744073709551615 is read, one more is an
  // error, and so are 3.0 and 1e3, although whole.
  const Case cases[] = {
      {reply(200, R"({"success":true})"), "accepted 0 docs v0"},
      {reply(500,
             R"({"success":true,"documents":[)" + doc + "," + doc + R"(],"server_version":9})"),
       "accepted 2 docs v9"},
      {reply(200, R"({"success":true,"unknown":{"a":1}} )"), "accepted 0 docs v0"},
      {reply(200, R"({"documents":[]})"), "error: Unexpected reply from sync server (HTTP 200)"},
      {reply(200, R"({"success":null})"), "error: Unexpected reply from sync server (HTTP 200)"},
      {reply(200, R"({"success":true,"documents":null})"),
       "error: Unexpected reply from sync server (HTTP 200)"},
      {reply(200, R"({"success":true,"server_version":null})"),
       "error: Unexpected reply from sync server (HTTP 200)"},
      {reply(200, R"({"success":true,"server_version":3.0})"),
       "error: Unexpected reply from sync server (HTTP 200)"},
      {reply(200, R"({"success":true,"server_version":1e3})"),
       "error: Unexpected reply from sync server (HTTP 200)"},
      {reply(200, R"({"success":true,"server_version":18446744073709551616})"),
       "error: Unexpected reply from sync server (HTTP 200)"},
      {reply(200, R"({"success":true,"server_version":18446744073709551615})"),
       "accepted 0 docs v18446744073709551615"},
      {reply(
           200,
           R"({"success":true,"documents":[{"collection":"films","doc_key":"k","payload":{"a":1},"version":1}]})"),
       "error: Unexpected reply from sync server (HTTP 200)"},
      {reply(200, R"({"success":true,"documents":[{"collection":"films","doc_key":"k"}]})"),
       "error: Unexpected reply from sync server (HTTP 200)"},
      {reply(
           200,
           R"({"success":true,"documents":[{"collection":"films","doc_key":"k","version":1,"deleted":null}]})"),
       "error: Unexpected reply from sync server (HTTP 200)"},
      {reply(200, R"({"success":true,"success":true})"),
       "error: Unexpected reply from sync server (HTTP 200)"},
      {reply(200, R"({"success":true} x)"), "error: Unexpected reply from sync server (HTTP 200)"},
      {reply(502, ""), "error: Unexpected reply from sync server (HTTP 502)"},
      {reply(401, R"({"success":true})"), "signed out: Signed out on the server"},
      {reply(401, ""), "signed out: Signed out on the server"},
      {reply(200, R"({"success":false,"message":""})"), "refused: "},
      {reply(200, R"({"success":false,"message":null})"), "refused: Sync pull failed"},
      {reply(403, R"({"success":false,"message":"Quota"})"), "refused: Quota"},
      {Result<ServiceReply>(fail("Network error: timed out")), "error: Network error: timed out"},
  };
  for (const auto& c : cases) {
    // Case rows have no names, so a failure prints the reply's body, or the error where there was
    // no reply.
    EXPECT_EQ(pull_outcome(c.answer), c.outcome) << (c.answer ? c.answer->text : c.answer.error());
  }
}

TEST(SyncProtocol, ReadsDocumentsAndResults) {
  auto pulled = read_pull(reply(
      200,
      R"({"success":true,"documents":[{"collection":"films","doc_key":"k","payload":null,"version":4},)"
      R"({"collection":"lenses","doc_key":"a/b","payload":"{}","version":5,"deleted":true}]})"));
  ASSERT_OK(pulled);
  // A reference into pulled, which must outlive it. The dereference relies on the reply having
  // carried a documents member.
  const auto& docs = *pulled->reply.documents;
  ASSERT_EQ(docs.size(), 2u);
  // For payload, null is allowed and reads as no payload, unlike a null version or deleted.
  EXPECT_FALSE(docs[0].payload);
  EXPECT_FALSE(docs[0].deleted);
  // The payload arrives as a JSON string holding text, and is handed on as that text, not parsed
  // into an object.
  EXPECT_EQ(docs[1].payload, "{}");
  EXPECT_TRUE(docs[1].deleted);

  auto pushed = read_push(
      reply(200, R"({"success":true,"results":[{"collection":"films","doc_key":"k","status":"ok"},)"
                 R"({"collection":"films","doc_key":"j","status":"conflict","server_document":)"
                 R"({"collection":"films","doc_key":"j","payload":"{}","version":8}}]})"));
  ASSERT_OK(pushed);
  const auto& results = *pushed->reply.results;
  ASSERT_EQ(results.size(), 2u);
  // A result may leave its version out and then reads as 0, whereas a pulled document without a
  // version makes the whole reply unreadable.
  EXPECT_EQ(results[0].version, 0u);
  EXPECT_FALSE(results[0].server_document);
  EXPECT_EQ(results[1].server_document->version, 8u);
}

TEST(SyncProtocol, ReadsPushRepliesWithoutASignedOutCase) {
  struct Case {
    Result<ServiceReply> answer;
    std::string outcome;
  };
  // With 401 given no special meaning, the body alone decides: success true is accepted, success
  // false is refused with its message, and an empty body is an error naming the status. A null
  // server_document counts as absent, but a null version or results is an error.
  const Case cases[] = {
      {reply(200, R"({"success":true})"), "accepted 0 results v0"},
      {reply(401, R"({"success":false,"message":"Token expired"})"), "refused: Token expired"},
      {reply(401, R"({"success":true,"server_version":2})"), "accepted 0 results v2"},
      {reply(401, ""), "error: Unexpected reply from sync server (HTTP 401)"},
      {reply(200, R"({"success":false})"), "refused: Sync push failed"},
      {reply(200, R"({"success":true,"results":null})"),
       "error: Unexpected reply from sync server (HTTP 200)"},
      {reply(200, R"({"success":true,"results":[{"collection":"a","doc_key":"b"}]})"),
       "error: Unexpected reply from sync server (HTTP 200)"},
      {reply(
           200,
           R"({"success":true,"results":[{"collection":"a","doc_key":"b","status":"ok","version":null}]})"),
       "error: Unexpected reply from sync server (HTTP 200)"},
      {reply(
           200,
           R"({"success":true,"results":[{"collection":"a","doc_key":"b","status":"ok","server_document":null}]})"),
       "accepted 1 results v0"},
  };
  for (const auto& c : cases) EXPECT_EQ(push_outcome(c.answer), c.outcome);
}

TEST(SyncProtocol, BodiesAndHeaders) {
  EXPECT_EQ(json::write_compact(pull_body(17)), R"({"since_version":17})");
  // Each entry leaves something unset, the first its base_version and the second its payload, to
  // show that both are written as null rather than dropped.
  std::vector<PushEntry> entries(2);
  entries[0].collection = "films";
  entries[0].doc_key = "k";
  // Already JSON text with one escaped quote. Sent as a string inside the body it is escaped
  // again, so \" becomes \\\" below.
  entries[0].payload = R"({"name":"a\"b"})";
  entries[1].base_version = 4;
  entries[1].collection = "lenses";
  entries[1].deleted = true;
  entries[1].doc_key = "a/b";
  // Compared as exact text, so member order counts: members come out alphabetically, whatever
  // order the fields were set in, while the entries keep the order of the vector.
  EXPECT_EQ(
      json::write_compact(push_body(entries)),
      R"({"documents":[{"base_version":null,"collection":"films","deleted":false,"doc_key":"k","payload":"{\"name\":\"a\\\"b\"}"},)"
      R"({"base_version":4,"collection":"lenses","deleted":true,"doc_key":"a/b","payload":null}]})");

  // Set before sync_service() is called, so that the service built next carries this base; the
  // endpoint name is then joined to it with a slash.
  gl::testing::ScopedEnv base("GRAINLEDGER_SYNC_API_BASE", "https://sync.test/api/account/sync");
  const auto service = sync_service();
  EXPECT_EQ(service.timeout, std::chrono::seconds(60));
  const auto request = account::build_request(service, "pull", pull_body(0), "tok");
  EXPECT_EQ(request.url, "https://sync.test/api/account/sync/pull");
  // A redirect is not followed, so the bearer token is not carried on to another address.
  EXPECT_FALSE(request.follow_redirects);
  ASSERT_EQ(request.headers.size(), 3u);
  EXPECT_EQ(request.headers[0].name + ": " + request.headers[0].value,
            "Content-Type: application/json");
  EXPECT_EQ(request.headers[1].name + ": " + request.headers[1].value, "Authorization: Bearer tok");
  EXPECT_EQ(request.headers[2].name + ": " + request.headers[2].value,
            "User-Agent: GrainLedger-Sync/0.1.0");

  gl::testing::ScopedEnv account_base("GRAINLEDGER_ACCOUNT_API_BASE", "https://a.test/api/account");
  // Without a token there is no Authorization header at all, which leaves two headers instead of
  // three.
  const auto login = account::build_request(account::account_service(), "login",
                                            json::Value::object(), std::nullopt);
  EXPECT_EQ(login.url, "https://a.test/api/account/login");
  ASSERT_EQ(login.headers.size(), 2u);
  EXPECT_EQ(login.headers[1].value, "GrainLedger-Desktop/0.1.0");
  const auto session =
      account::build_request(account::account_service(), "session", json::Value::object(), "t");
  ASSERT_EQ(session.headers.size(), 3u);
  // Account requests put User-Agent before Authorization, the reverse of the sync request above,
  // so the indexes differ between the two services.
  EXPECT_EQ(session.headers[1].name, "User-Agent");
  EXPECT_EQ(session.headers[2].name + ": " + session.headers[2].value, "Authorization: Bearer t");
  // An empty object is still sent as a body of two characters, not as a request without one.
  EXPECT_EQ(*session.body, "{}");
}

}  // namespace
}  // namespace gl::sync
