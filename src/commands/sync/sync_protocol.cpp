// Pull and push bodies and the reading of their replies.
#include "commands/sync/sync_protocol.h"

#include "commands/app.h"
#include "core/settings/settings.h"

namespace gl::sync {
namespace {

// Builds the JSON bodies of the sync pull and push requests and sorts the answers to them, without
// sending anything itself. The two readers take the result of a transfer: a failed transfer or an
// unreadable text comes back as an error, while a readable refusal is a normal outcome with a
// message for the user. An accepted reply is moved whole into the outcome. Nothing is remembered
// between calls.
constexpr auto kSyncTimeout = std::chrono::seconds(60);
// A pull carries every changed preset: room for tens of thousands of them.
constexpr std::uint64_t kSyncReplyLimit = 16ull * 1024 * 1024;
constexpr std::uint16_t kUnauthorized = 401;
constexpr const char* kSignedOutText = "Signed out on the server";
constexpr const char* kPullFailedText = "Sync pull failed";
constexpr const char* kPushFailedText = "Sync push failed";

std::string unexpected_reply_text(std::uint16_t status) {
  return "Unexpected reply from sync server (HTTP " + std::to_string(status) + ")";
}

}  // namespace

account::Service sync_service() {
  return account::Service{settings::sync_api_base(), kSyncUserAgent, true, kSyncTimeout,
                          kSyncReplyLimit};
}

json::Value pull_body(std::uint64_t since_version) {
  json::Value body = json::Value::object();
  body["since_version"] = since_version;
  return body;
}

json::Value push_body(const std::vector<PushEntry>& entries) {
  json::Value documents = json::Value::array();
  for (const auto& entry : entries) {
    json::Value item = json::Value::object();
    // Both optional members go into the item even when they are unset, as a default json::Value,
    // so each item has the same five keys.
    item["base_version"] = entry.base_version ? json::Value(*entry.base_version) : json::Value();
    item["collection"] = entry.collection;
    item["deleted"] = entry.deleted;
    item["doc_key"] = entry.doc_key;
    item["payload"] = entry.payload ? json::Value(*entry.payload) : json::Value();
    documents.push_back(std::move(item));
  }
  json::Value body = json::Value::object();
  body["documents"] = std::move(documents);
  return body;
}

Result<PullOutcome> read_pull(const Result<account::ServiceReply>& answer) {
  if (!answer) return answer.failure();
  PullOutcome outcome;
  // Tested before the text is parsed, so a 401 whose body is not JSON still ends as signed out and
  // not as an unexpected reply.
  if (answer->status == kUnauthorized) {
    outcome.kind = PullOutcome::Kind::kSignedOut;
    outcome.message = kSignedOutText;
    return outcome;
  }
  auto reply = json::from_text<PullReply>(answer->text);
  if (!reply) return fail(unexpected_reply_text(answer->status));
  // From here the status no longer counts: under HTTP 500, a readable reply with success false is
  // a refusal and one with success true is accepted.
  if (!reply->success) {
    outcome.kind = PullOutcome::Kind::kRefused;
    outcome.message = reply->message.value_or(kPullFailedText);
    return outcome;
  }
  // The kind needs no assignment, since a new PullOutcome starts as kAccepted.
  outcome.reply = std::move(reply).value();
  return outcome;
}

Result<PushOutcome> read_push(const Result<account::ServiceReply>& answer) {
  if (!answer) return answer.failure();
  auto reply = json::from_text<PushReply>(answer->text);
  // A 401 with an unreadable body ends here, as the error text with "HTTP 401" in it.
  if (!reply) return fail(unexpected_reply_text(answer->status));
  PushOutcome outcome;
  if (!reply->success) {
    outcome.message = reply->message.value_or(kPushFailedText);
    return outcome;
  }
  outcome.accepted = true;
  outcome.reply = std::move(reply).value();
  return outcome;
}

}  // namespace gl::sync
