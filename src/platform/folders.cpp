// The per-user folders from the XDG variables, their defaults and the user-dirs configuration.
#include "platform/folders.h"

#include <pwd.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "core/files/fs.h"
#include "core/text/text.h"

namespace gl::platform {
namespace {

constexpr const char* kUserDirsFile = "user-dirs.dirs";
constexpr const char* kNoDataDirText = "Failed to get local data directory";
constexpr std::string_view kDownloadKey = "XDG_DOWNLOAD_DIR";

std::optional<std::string> env(const char* name) {
  const char* value = std::getenv(name);
  if (!value || !*value) return std::nullopt;
  return std::string(value);
}

// An XDG variable counts only when it holds an absolute path; anything else is ignored.
std::optional<std::filesystem::path> xdg_or_home(const char* variable, const char* below_home) {
  if (auto value = env(variable); value && (*value)[0] == '/') return std::filesystem::path(*value);
  auto home = home_dir();
  if (!home) return std::nullopt;
  return *home / below_home;
}

// One value of user-dirs.dirs: a double-quoted text, "$HOME" or "$HOME/..." expanded, or an
// absolute path; backslash escapes as the shell reads them inside double quotes.
std::optional<std::filesystem::path> user_dir_value(std::string_view raw,
                                                    const std::filesystem::path& home) {
  if (raw.size() < 2 || raw.front() != '"') return std::nullopt;
  const size_t close = raw.rfind('"');
  if (close == 0) return std::nullopt;
  std::string value;
  for (size_t i = 1; i < close; ++i) {
    if (raw[i] == '\\' && i + 1 < close) ++i;
    value += raw[i];
  }
  // A NUL would end the path where the system reads it, naming another folder than written.
  if (value.find('\0') != std::string::npos) return std::nullopt;
  if (value == "$HOME") return home;
  if (value.rfind("$HOME/", 0) == 0) return home / value.substr(6);
  if (!value.empty() && value[0] == '/') return std::filesystem::path(value);
  return std::nullopt;
}

std::optional<std::filesystem::path> configured_download_dir(const std::filesystem::path& home) {
  auto config = config_dir();
  if (!config) return std::nullopt;
  // Read as a regular file only: a FIFO put there would hold the caller forever.
  auto bytes = fs::read_file(*config / kUserDirsFile);
  if (!bytes) return std::nullopt;
  std::istringstream file(*bytes);
  std::optional<std::filesystem::path> found;
  std::string line;
  while (std::getline(file, line)) {
    std::string_view text = text::trim_bytes_start(line, " \t");
    if (text.rfind(kDownloadKey, 0) != 0) continue;
    text.remove_prefix(kDownloadKey.size());
    if (text.empty() || text.front() != '=') continue;
    text.remove_prefix(1);
    text = text::trim_bytes_end(text, " \t\r");
    if (auto value = user_dir_value(text, home)) found = value;  // the last line wins
  }
  return found;
}

// No HOME: the account database's entry, as the C library's own lookups do.
std::optional<std::filesystem::path> account_database_home() {
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* result = nullptr;
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &result) == 0 && result &&
      result->pw_dir && *result->pw_dir) {
    return std::filesystem::path(result->pw_dir);
  }
  return std::nullopt;
}

std::atomic<AccountHomeLookup> account_home_lookup{&account_database_home};

}  // namespace

void set_account_home_lookup(AccountHomeLookup lookup) {
  account_home_lookup = lookup ? lookup : &account_database_home;
}

std::optional<std::filesystem::path> home_dir() {
  if (auto value = env("HOME")) return std::filesystem::path(*value);
  return account_home_lookup.load()();
}

std::optional<std::filesystem::path> data_dir() {
  return xdg_or_home("XDG_DATA_HOME", ".local/share");
}

std::optional<std::filesystem::path> cache_dir() { return xdg_or_home("XDG_CACHE_HOME", ".cache"); }

std::optional<std::filesystem::path> config_dir() {
  return xdg_or_home("XDG_CONFIG_HOME", ".config");
}

std::optional<std::filesystem::path> downloads_dir() {
  auto home = home_dir();
  if (!home) return std::nullopt;
  if (auto configured = configured_download_dir(*home)) return configured;
  return *home / "Downloads";
}

std::filesystem::path temp_dir() {
  if (auto value = env("TMPDIR")) return std::filesystem::path(*value);
  return "/tmp";
}

Result<std::filesystem::path> app_data_dir() {
  auto data = data_dir();
  if (!data) return fail(kNoDataDirText);
  return *data / kAppDataFolder;
}

}  // namespace gl::platform
