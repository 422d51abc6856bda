// The messages between the page and its host, the same in the window and in the loopback
// server; the page's side is frontend/bridge/protocol.ts.
//
// Page -> host: { id, kind: "invoke", cmd, args } | { id, kind: "shell", op, args }, with `id`
// an integer the page chooses and `args` one JSON object ({} when left out).
// Host -> page, in the order the host produced them:
//   { type: "answer", id, ok: <answer> } | { type: "answer", id, error: <text> }
//   | { type: "event", name, payload }   (the event table, core/events.h, file drops included)
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/answer.h"
#include "core/json/json.h"
#include "core/result.h"

namespace gl::wire {

/// The shell's own operations the page may ask for besides commands. The page's list
/// (SHELL_OPS) is checked against kShellOps.
inline constexpr std::string_view kDialogOpen = "dialog_open";
inline constexpr std::string_view kDialogSave = "dialog_save";
inline constexpr std::string_view kDialogAsk = "dialog_ask";
inline constexpr std::string_view kDialogConfirm = "dialog_confirm";
inline constexpr std::string_view kDialogMessage = "dialog_message";
inline constexpr std::string_view kOpenUrl = "open_url";
inline constexpr std::string_view kRevealPath = "reveal_path";
inline constexpr std::string_view kSetTitle = "set_title";
inline constexpr std::string_view kShellOps[] = {
    kDialogOpen,    kDialogSave, kDialogAsk,  kDialogConfirm,
    kDialogMessage, kOpenUrl,    kRevealPath, kSetTitle,
};

enum class CallKind { kInvoke, kShell };

/// One call of the page.
struct Call {
  long long id = 0;
  CallKind kind = CallKind::kInvoke;
  std::string name;  // the command (`cmd`) or the shell operation (`op`)
  json::Value args = json::Value::object();
};

/// The call's id, when the message has an integer one (a message without cannot be answered).
std::optional<long long> call_id(const json::Value& message);

/// Reads a call, taking its arguments out of `message` (a large call is not held twice); the
/// error text says what is missing.
Result<Call> read_call(json::Value message);

/// "Shell operation {} is not allowed": the answer for an operation outside kShellOps.
std::string shell_op_not_allowed_text(std::string_view op);

json::Ordered answer_message(long long id, const Answer& answer);
json::Ordered event_message(std::string_view name, const json::Ordered& payload);

}  // namespace gl::wire
