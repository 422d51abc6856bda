// The account session of this installation in "account.json" (mode 0600, written through a
// temporary file), its public form for the page and the device description.
#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

#include "commands/app.h"
#include "core/json/json.h"
#include "core/json/json_record.h"
#include "core/result.h"

namespace gl::account {

inline constexpr const char* kSessionFileName = "account.json";
inline constexpr const char* kProduct = "desktop";

struct AccountUser {
  std::uint64_t id = 0;
  std::string email;
  std::string first_name;
  std::string last_name;
};

struct AccountSession {
  std::string token;
  AccountUser user;
  std::string device_id;
  std::string device_name;
  std::string product;
  std::optional<std::string> signed_in_at;
  std::optional<std::string> last_verified;
  std::uint64_t sync_version = 0;
};

/// The session as the page sees it: never the token nor the sync version.
struct PublicSession {
  AccountUser user;
  std::string device_id;
  std::string device_name;
  std::string product;
  std::optional<std::string> signed_in_at;
  std::optional<std::string> last_verified;
};

/// The app data directory's "account.json", the store's mutex held only to read the
/// directory. Error: "poisoned lock: another task failed inside".
Result<std::filesystem::path> session_path(SharedStorage& storage);

/// The session stored in `directory`, or none when the file is missing, unreadable or breaks
/// any reading rule (never reported).
std::optional<AccountSession> load_local_session(const std::filesystem::path& directory);

/// Writes the session pretty-printed to "account.json.tmp" (a leftover removed first, created
/// exclusively with mode 0600, no link followed), then renames it over `path`. Creates the
/// parent folder. Error: the system's text; the previous file is then unchanged.
Result<void> save_session(const std::filesystem::path& path, const AccountSession& session);

/// The file's exact text for `session` (two-space indentation, no final line break).
std::string session_file_text(const AccountSession& session);

/// The stored token of `directory`, or none.
std::optional<std::string> session_token(const std::filesystem::path& directory);

PublicSession public_session(const AccountSession& session);

/// "{os} ({arch})", e.g. "linux (x86_64)".
std::string device_name();

/// This installation's stable identifier: HMAC-SHA-256 of the application identifier keyed
/// with the machine id, as 64 lower-case hexadecimal digits (never the raw machine id).
std::string stable_device_id();

/// {"app_version","device_id","device_name","platform","product"} for sign-in requests.
json::Value device_payload();

/// Held by the account commands around each read-modify-write of "account.json" (never
/// across a request), so that no two of them interleave.
std::mutex& session_file_mutex();

}  // namespace gl::account

template <>
struct gl::json::Record<gl::account::AccountUser> {
  static constexpr std::string_view kName = "AccountUser";
  static constexpr auto fields() {
    using T = gl::account::AccountUser;
    return std::make_tuple(
        field_or("id", &T::id, std::uint64_t{0}), field_or("email", &T::email, ""),
        field_or("first_name", &T::first_name, ""), field_or("last_name", &T::last_name, ""));
  }
};

template <>
struct gl::json::Record<gl::account::AccountSession> {
  static constexpr std::string_view kName = "AccountSession";
  static constexpr auto fields() {
    using T = gl::account::AccountSession;
    return std::make_tuple(field("token", &T::token), field("user", &T::user),
                           field("device_id", &T::device_id), field("device_name", &T::device_name),
                           field("product", &T::product), field("signed_in_at", &T::signed_in_at),
                           field("last_verified", &T::last_verified),
                           field_or("sync_version", &T::sync_version, std::uint64_t{0}));
  }
};

template <>
struct gl::json::Record<gl::account::PublicSession> {
  static constexpr std::string_view kName = "PublicSession";
  static constexpr auto fields() {
    using T = gl::account::PublicSession;
    return std::make_tuple(field("user", &T::user), field("device_id", &T::device_id),
                           field("device_name", &T::device_name), field("product", &T::product),
                           field("signed_in_at", &T::signed_in_at),
                           field("last_verified", &T::last_verified));
  }
};
