// The session file: reading by the strict record rules, writing through a private temporary
// file, and the device description with its derived identifier.
#include "commands/account/session.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <cstdio>

#include "core/files/fs.h"
#include "core/sha256.h"
#include "core/text/text.h"
#include "platform/system_info.h"
#include "storage/storage.h"

namespace gl::account {
namespace {

// Loads and saves the session record as JSON and builds the description of this device. Nothing
// here locks session_file_mutex itself, so a caller that changes the file holds it around its own
// load and save. The device identifier is computed anew on each call and depends only on
// machine_key() and the application identifier.
constexpr const char* kTemporarySuffix = ".tmp";
constexpr const char* kMachineIdFiles[] = {"/etc/machine-id", "/var/lib/dbus/machine-id"};

// The id file's line end and trailing blanks; its start is taken as it is.
std::string trimmed_line(std::string_view text) {
  // Without the trim, a final line break would become part of the HMAC key and change the device
  // identifier.
  return std::string(text::trim_bytes_end(text, "\n\r "));
}

// The machine id, or, on a machine without one, its host name: stable across runs either way.
std::string machine_key() {
  // The first file with a non-empty id wins; one that is unreadable or blank passes the turn to
  // the next.
  for (const char* file : kMachineIdFiles) {
    auto text = fs::read_file(file);
    if (text) {
      std::string id = trimmed_line(std::move(text).value());
      if (!id.empty()) return id;
    }
  }
  return "host:" + platform::host_name();
}

}  // namespace

Result<std::filesystem::path> session_path(SharedStorage& storage) {
  // `store` keeps the lock until the return; the joined path is a new value that does not refer to
  // the storage.
  auto store = storage.lock();
  if (!store) return store.failure();
  return (*store.value()).app_data_dir() / kSessionFileName;
}

std::optional<AccountSession> load_local_session(const std::filesystem::path& directory) {
  auto text = text::read_text_file(directory / kSessionFileName);
  if (!text) return std::nullopt;
  auto session = json::from_text<AccountSession>(text.value());
  if (!session) return std::nullopt;
  return std::move(session).value();
}

std::string session_file_text(const AccountSession& session) {
  return json::write_pretty(json::to_json(session));
}

Result<void> save_session(const std::filesystem::path& path, const AccountSession& session) {
  if (path.has_parent_path()) {
    auto created = fs::create_dir_all(path.parent_path());
    if (!created) return created;
  }
  std::filesystem::path temporary = path;
  // Appends to the whole name, giving "account.json.tmp" in the same folder, because a rename
  // cannot cross file systems.
  temporary += kTemporarySuffix;
  return fs::write_atomic(path, temporary, session_file_text(session), 0600);
}

std::optional<std::string> session_token(const std::filesystem::path& directory) {
  auto session = load_local_session(directory);
  if (!session) return std::nullopt;
  return session->token;
}

PublicSession public_session(const AccountSession& session) {
  // Filled by position: device_id, device_name and product are all strings, so a swapped pair
  // would compile unnoticed.
  return PublicSession{session.user,    session.device_id,    session.device_name,
                       session.product, session.signed_in_at, session.last_verified};
}

std::string device_name() { return platform::os_name() + " (" + platform::arch_name() + ")"; }

std::string stable_device_id() {
  const std::string key = machine_key();
  const std::string message = kAppIdentifier;
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned length = 0;
  // HMAC sets `length` to 32 for SHA-256, so only that part of the larger buffer is encoded, as 64
  // digits.
  HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
       reinterpret_cast<const unsigned char*>(message.data()), message.size(), digest, &length);
  return sha256::hex(std::string_view(reinterpret_cast<const char*>(digest), length));
}

json::Value device_payload() {
  json::Value payload = json::Value::object();
  payload["app_version"] = kAppVersion;
  payload["device_id"] = stable_device_id();
  payload["device_name"] = device_name();
  payload["platform"] = platform::os_name();
  payload["product"] = kProduct;
  return payload;
}

std::mutex& session_file_mutex() {
  // One mutex for the whole process, created on first use. It is not recursive: a holder that
  // locks it again would hang.
  static std::mutex mutex;
  return mutex;
}

}  // namespace gl::account
