// Reading the page's calls and writing the host's answers and events.
#include "platform/page_wire.h"

#include "core/text/fill.h"

namespace gl::wire {

namespace {

constexpr const char* kNeedsIdAndKindText = "A call needs a numeric \"id\" and a \"kind\"";
constexpr const char* kArgsNotObjectText = "\"args\" must be a JSON object";
constexpr const char* kUnknownCallText = "Unknown call";
constexpr const char* kNotAllowedText = "Shell operation {} is not allowed";

}  // namespace

// The integer test turns away ids such as 7.5 or the text "7", and the object test comes first
// because the key lookup needs an object.
std::optional<long long> call_id(const json::Value& message) {
  if (!message.is_object()) return std::nullopt;
  auto id = message.find("id");
  if (id == message.end() || !id->is_number_integer()) return std::nullopt;
  return id->get<long long>();
}

Result<Call> read_call(json::Value message) {
  auto id = call_id(message);
  // With no id the message may not be an object at all, so the lookup is skipped and the end
  // iterator stands in for the missing kind.
  auto kind = id ? message.find("kind") : message.end();
  if (!id || kind == message.end() || !kind->is_string()) return fail(kNeedsIdAndKindText);
  Call call;
  call.id = *id;
  // Both accepted kinds set this key and any other kind returns early, so it is never null at the
  // name lookup below.
  const char* name_key = nullptr;
  if (*kind == "invoke") {
    call.kind = CallKind::kInvoke;
    name_key = "cmd";
  } else if (*kind == "shell") {
    call.kind = CallKind::kShell;
    name_key = "op";
  } else {
    return fail(kUnknownCallText);
  }
  auto args = message.find("args");
  if (args != message.end()) {
    if (!args->is_object()) return fail(kArgsNotObjectText);
    // Only the value under "args" is moved out, so the name can still be read from the message
    // afterwards. Without "args" the call keeps its default empty object.
    call.args = std::move(*args);
  }
  auto name = message.find(name_key);
  if (name == message.end() || !name->is_string()) return fail(kUnknownCallText);
  call.name = name->get<std::string>();
  return call;
}

std::string shell_op_not_allowed_text(std::string_view op) { return fill(kNotAllowedText, op); }

// The reply carries either "ok" or "error", never both, and repeats the call's id so that the page
// can match it.
json::Ordered answer_message(long long id, const Answer& answer) {
  json::Ordered message = json::Ordered::object();
  message["type"] = "answer";
  message["id"] = id;
  if (answer) {
    message["ok"] = answer.value();
  } else {
    message["error"] = answer.error();
  }
  return message;
}

json::Ordered event_message(std::string_view name, const json::Ordered& payload) {
  json::Ordered message = json::Ordered::object();
  message["type"] = "event";
  message["name"] = std::string(name);
  message["payload"] = payload;
  return message;
}

}  // namespace gl::wire
