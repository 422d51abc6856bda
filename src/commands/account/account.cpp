// The account commands over post_json and the session file.
#include "commands/account/account.h"

#include <unistd.h>

#include <utility>

#include "core/text/text.h"
#include "core/text/time.h"
#include "platform/system_info.h"
#include "storage/storage.h"

namespace gl::account {
namespace {

// Drives sign-in, the session check and sign-out by posting to the account service and keeping the
// outcome in the session file. Each command resolves the file path first, so a store failure ends
// it before anything is sent. session_file_mutex is held around file access but not during a
// request, which is why check_session reads the file again after its reply and compares tokens
// before changing anything. Replies are parsed through the Record specialisations, and the answers
// carry public_session, so the token stays out of them.
constexpr const char* kStatusOk = "ok";
constexpr const char* kStatusError = "error";
constexpr const char* kLoginPath = "login";
constexpr const char* kRegisterPath = "register";
constexpr const char* kSessionPath = "session";
constexpr const char* kLogoutPath = "logout";
constexpr const char* kNoSessionText = "Server did not return a session";
constexpr const char* kCouldNotSaveText = "Could not save session: ";
// Stands in when a 401 names no error_code; reason_text has no case for it, so the user reads
// kExpiredText.
constexpr const char* kInvalidToken = "INVALID_TOKEN";
constexpr const char* kTokenRevoked = "TOKEN_REVOKED";
constexpr const char* kAccountSuspended = "ACCOUNT_SUSPENDED";
constexpr const char* kRevokedText = "This device was signed out.";
constexpr const char* kSuspendedText = "This account is not active.";
constexpr const char* kExpiredText = "Your session has expired. Please sign in again.";
constexpr std::uint16_t kUnauthorized = 401;

std::string unexpected_reply_text(std::uint16_t status) {
  return "Unexpected reply from the server (HTTP " + std::to_string(status) + ")";
}

std::string now_text() { return time::format_rfc3339(time::now(), time::Zone::kOffset); }

// The service's reply to "login" and "register".
struct ServerSignIn {
  bool success = false;
  std::optional<std::string> token;
  std::optional<AccountUser> user;
  std::optional<std::string> error_code;
  std::optional<std::string> message;
  // Filled through field_or, so a reply that leaves it out counts as false.
  bool registered = false;
  std::optional<std::uint64_t> sync_version;
};

// The service's reply to "session"; `success` is required but not consulted.
struct SessionReply {
  bool success = false;
  std::optional<AccountUser> user;
  std::optional<std::string> error_code;
  std::optional<std::uint64_t> sync_version;
};

SignInResult sign_in_error(std::string message) {
  SignInResult result;
  result.status = kStatusError;
  result.message = std::move(message);
  return result;
}

// Both callers hold session_file_mutex, so the unlink cannot fall between another command's load
// and save. A file that is already gone makes unlink fail without effect.
void remove_session_file(const std::filesystem::path& path) {
  ::unlink(path.c_str());  // a file that cannot be removed stays; the answer is the same
}

// What a check reports when the file no longer holds the session it started from: the state
// as it now is, so that a check never brings back or overwrites another session.
AccountStatus current_state(const std::optional<AccountSession>& current) {
  AccountStatus status;
  if (current) {
    status.signed_in = true;
    status.session = public_session(*current);
  }
  return status;
}

// Codes other than the two named here, INVALID_TOKEN and unknown ones included, get the expired
// text.
std::string reason_text(const std::string& reason) {
  if (reason == kTokenRevoked) return kRevokedText;
  if (reason == kAccountSuspended) return kSuspendedText;
  return kExpiredText;
}

}  // namespace
}  // namespace gl::account

template <>
struct gl::json::Record<gl::account::ServerSignIn> {
  static constexpr std::string_view kName = "ServerSignIn";
  static constexpr auto fields() {
    using T = gl::account::ServerSignIn;
    return std::make_tuple(
        field("success", &T::success), field("token", &T::token), field("user", &T::user),
        field("error_code", &T::error_code), field("message", &T::message),
        field_or("registered", &T::registered, false), field("sync_version", &T::sync_version));
  }
};

template <>
struct gl::json::Record<gl::account::SessionReply> {
  static constexpr std::string_view kName = "Reply";
  static constexpr auto fields() {
    using T = gl::account::SessionReply;
    return std::make_tuple(field("success", &T::success), field("user", &T::user),
                           field("error_code", &T::error_code),
                           field("sync_version", &T::sync_version));
  }
};

namespace gl::account {

Result<SignInResult> sign_in(App& app, const Service& service, const std::string& email,
                             const std::string& password,
                             const std::optional<std::pair<std::string, std::string>>& names) {
  auto path = session_path(app.storage());
  if (!path) return path.failure();

  // The device_id sent here comes from the same stable_device_id() that is stored with the session
  // below, so service and file agree on the device.
  json::Value body = device_payload();
  body["email"] = text::trim_white_space(email);
  // The password goes out exactly as entered, since blanks may belong to it; email and names are
  // trimmed.
  body["password"] = password;
  if (names) {
    body["first_name"] = text::trim_white_space(names->first);
    body["last_name"] = text::trim_white_space(names->second);
  }
  // The presence of `names` alone chooses between registration and login. There is no session yet,
  // so no token is passed and build_request adds no Authorization header.
  auto reply =
      post_json(app.runtime(), service, names ? kRegisterPath : kLoginPath, body, std::nullopt);
  if (!reply) return reply.failure();

  // The HTTP status does not decide the outcome, the body does: a 400 with a readable record goes
  // on to the `success` test, while a 502 with an HTML page answers "Unexpected reply from the
  // server (HTTP 502)".
  auto server = json::from_text<ServerSignIn>(reply->text);
  if (!server) return sign_in_error(unexpected_reply_text(reply->status));
  if (!server->success) {
    SignInResult result;
    result.status = kStatusError;
    result.message = server->message;
    result.error_code = server->error_code;
    result.registered = server->registered;
    return result;
  }
  if (!server->token) return sign_in_error(kNoSessionText);

  AccountSession session;
  session.token = *server->token;
  // A reply without a user still signs in, with id 0 and empty names.
  session.user = server->user.value_or(AccountUser{});
  session.device_id = stable_device_id();
  session.device_name = device_name();
  session.product = kProduct;
  session.signed_in_at = now_text();
  // Copied rather than read from the clock again, so both times are equal at sign-in; later checks
  // move only last_verified.
  session.last_verified = session.signed_in_at;
  session.sync_version = server->sync_version.value_or(0);
  {
    std::lock_guard lock(session_file_mutex());
    auto saved = save_session(*path, session);
    // A session counts only once it is on disk: a failed save is answered as an error and carries
    // no session.
    if (!saved) return sign_in_error(kCouldNotSaveText + saved.error());
  }
  SignInResult result;
  result.status = kStatusOk;
  result.session = public_session(session);
  result.registered = server->registered;
  return result;
}

Result<AccountStatus> check_session(App& app, const Service& service) {
  auto path = session_path(app.storage());
  if (!path) return path.failure();
  // load_local_session adds the file name itself and so needs the directory; saving and removing
  // take the full path.
  const std::filesystem::path directory = path->parent_path();

  std::optional<AccountSession> stored;
  {
    // Released before the request, which may last 15 seconds; holding it would block sign_out and
    // other commands for that long.
    std::lock_guard lock(session_file_mutex());
    stored = load_local_session(directory);
  }
  if (!stored) return AccountStatus{};

  json::Value body = json::Value::object();
  body["app_version"] = kAppVersion;
  body["platform"] = platform::os_name();
  body["product"] = kProduct;
  auto reply = post_json(app.runtime(), service, kSessionPath, body, stored->token);

  // Prepared from the stored session for both cases below in which the service gave no usable
  // answer. The user stays signed in and the file is left as it is.
  AccountStatus offline;
  offline.signed_in = true;
  offline.offline = true;
  offline.session = public_session(*stored);
  if (!reply) {
    offline.message = reply.error();
    return offline;
  }
  // Parsed before the status is looked at, so a 401 whose body is not the expected record, such as
  // a proxy's HTML page, is reported as offline and does not delete the session.
  auto answer = json::from_text<SessionReply>(reply->text);
  if (!answer) {
    offline.message = unexpected_reply_text(reply->status);
    return offline;
  }

  // Held until the function returns, so the comparison and the removal or save that follows act on
  // the same file content.
  std::lock_guard lock(session_file_mutex());
  auto current = load_local_session(directory);
  // The reply concerns the token that was sent. If a sign-in replaced it during the request, a 401
  // for the old token must not delete the new session; if a sign-out removed the file, saving
  // would bring it back.
  if (!current || current->token != stored->token) return current_state(current);

  if (reply->status == kUnauthorized) {
    const std::string reason = answer->error_code.value_or(kInvalidToken);
    remove_session_file(*path);
    AccountStatus status;
    status.signed_out_reason = reason;
    status.message = reason_text(reason);
    return status;
  }

  // Built from the file as just read, not from `stored`, so values saved during the request under
  // the same token are kept.
  AccountSession refreshed = std::move(*current);
  if (answer->user) refreshed.user = *answer->user;
  refreshed.last_verified = now_text();
  // An absent value keeps the stored one: with 7 in the file, a reply without sync_version leaves
  // 7, and one with 9 makes it 9.
  if (answer->sync_version) refreshed.sync_version = *answer->sync_version;
  (void)save_session(*path, refreshed);  // the answer shows the refreshed values either way
  AccountStatus status;
  status.signed_in = true;
  status.session = public_session(refreshed);
  return status;
}

Result<void> sign_out(App& app, const Service& service) {
  auto path = session_path(app.storage());
  if (!path) return path.failure();
  std::optional<AccountSession> stored;
  {
    std::lock_guard lock(session_file_mutex());
    stored = load_local_session(path->parent_path());
  }
  // Without a stored session there is no token to revoke, so the request is skipped.
  if (stored) {
    json::Value body = json::Value::object();
    body["product"] = kProduct;
    // Whatever comes back (a failure, an error status, an unreadable reply) ends the session.
    (void)post_json(app.runtime(), service, kLogoutPath, body, stored->token);
  }
  std::lock_guard lock(session_file_mutex());
  // Runs even if nothing could be loaded, so a damaged session file is removed as well.
  remove_session_file(*path);
  return ok();
}

void register_account_commands(CommandTable& table) {
  table.add("account_login", Mode::kAsync, kStorage,
            std::make_tuple(arg<std::string>("email"), arg<std::string>("password")),
            [](App& app, std::string email, std::string password) {
              return sign_in(app, account_service(), email, password, std::nullopt);
            });
  // The arguments reach the lambda by position. All four are strings, so a changed order in the
  // tuple or the parameters would still compile and mix up the values.
  table.add("account_register", Mode::kAsync, kStorage,
            std::make_tuple(arg<std::string>("email"), arg<std::string>("password"),
                            arg<std::string>("firstName"), arg<std::string>("lastName")),
            [](App& app, std::string email, std::string password, std::string first_name,
               std::string last_name) {
              return sign_in(app, account_service(), email, password,
                             std::make_pair(std::move(first_name), std::move(last_name)));
            });
  table.add("account_session_check", Mode::kAsync, kStorage, std::make_tuple(),
            [](App& app) { return check_session(app, account_service()); });
  table.add("account_logout", Mode::kAsync, kStorage, std::make_tuple(),
            [](App& app) { return sign_out(app, account_service()); });
  table.add("get_account_session", Mode::kSync, kStorage, std::make_tuple(),
            [](App& app) -> Result<std::optional<PublicSession>> {
              auto path = session_path(app.storage());
              if (!path) return path.failure();
              // Read without session_file_mutex: save_session replaces the file by a rename, so a
              // reader finds either the old session or the new one, not a half-written text.
              auto session = load_local_session(path->parent_path());
              // Having no session is a success with an empty value, distinct from the failure
              // returned when the store cannot be locked.
              if (!session) return std::optional<PublicSession>();
              return std::optional<PublicSession>(public_session(*session));
            });
}

}  // namespace gl::account
