// The account commands: sign-in, registration, session check, sign-out and the stored
// session, with their answers.
#pragma once

#include <optional>
#include <string>

#include "commands/account/service_request.h"
#include "commands/account/session.h"
#include "commands/command_table.h"

namespace gl::account {

/// The answer of account_login and account_register.
struct SignInResult {
  std::string status;  // "ok" or "error"
  std::optional<std::string> message;
  std::optional<std::string> error_code;
  std::optional<PublicSession> session;
  bool registered = false;
};

/// The answer of account_session_check.
struct AccountStatus {
  bool signed_in = false;
  bool offline = false;
  std::optional<PublicSession> session;
  std::optional<std::string> signed_out_reason;
  std::optional<std::string> message;
};

/// Signs in (or, with names, creates the account and signs in) and stores the session.
/// `names` holds first and last name for registration. Errors: the store's poisoned-lock
/// text and "Network error: {}"; every reply of the service is an answer.
Result<SignInResult> sign_in(App& app, const Service& service, const std::string& email,
                             const std::string& password,
                             const std::optional<std::pair<std::string, std::string>>& names);

/// Has the stored session verified; refreshes it, or deletes it on 401. Error: the store's
/// poisoned-lock text only.
Result<AccountStatus> check_session(App& app, const Service& service);

/// Tells the service (when a session is stored) and deletes the session file. Error: the
/// store's poisoned-lock text only.
Result<void> sign_out(App& app, const Service& service);

/// Declares account_login, account_register, account_session_check, account_logout and
/// get_account_session.
void register_account_commands(CommandTable& table);

}  // namespace gl::account

template <>
struct gl::json::Record<gl::account::SignInResult> {
  static constexpr std::string_view kName = "SignInResult";
  static constexpr auto fields() {
    using T = gl::account::SignInResult;
    return std::make_tuple(field("status", &T::status), field("message", &T::message),
                           field("error_code", &T::error_code), field("session", &T::session),
                           field("registered", &T::registered));
  }
};

template <>
struct gl::json::Record<gl::account::AccountStatus> {
  static constexpr std::string_view kName = "AccountStatus";
  static constexpr auto fields() {
    using T = gl::account::AccountStatus;
    return std::make_tuple(field("signed_in", &T::signed_in), field("offline", &T::offline),
                           field("session", &T::session),
                           field("signed_out_reason", &T::signed_out_reason),
                           field("message", &T::message));
  }
};
