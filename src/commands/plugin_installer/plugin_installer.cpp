// The plug-in commands. An install fetches the archive from the download
// service's own host (checked against the SHA-256 digest the reply publishes,
// when it does) into a private temporary folder, unpacks the plug-in folder
// into a staging folder beside the target and swaps it in only when it holds
// its "Info.lua", so a failed install leaves the old plug-in as it was. Only an
// install creates the Modules folder; the status commands write nothing.
#include "commands/plugin_installer/plugin_installer.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <system_error>

#include "commands/plugin_installer/plugin_archive.h"
#include "core/files/fs.h"
#include "core/os_error.h"
#include "core/runtime.h"
#include "core/safe_write/pending_journal.h"
#include "core/settings/settings.h"
#include "core/sha256.h"
#include "core/text/text.h"
#include "platform/folders.h"
#include "platform/http.h"
#include "platform/pending_journal_dir.h"

namespace gl::plugin_installer {

namespace {
constexpr const char* kNoHomeText = "Failed to get HOME directory";
constexpr const char* kModulesParts[] = {"Library", "Application Support", "Adobe", "Lightroom",
                                         "Modules"};
constexpr const char* kDefaultVersion = "1.0.0";
constexpr const char* kInstalledText = "Plugin installed successfully to: ";
constexpr const char* kUninstalledText = "Plugin uninstalled successfully";
constexpr const char* kNotInstalledText = "Plugin is not installed";
constexpr const char* kNoVersionFileText = "Plugin not installed";
constexpr const char* kLocateFailedText = "Failed to locate Lightroom Modules directory: ";
constexpr const char* kLocateFailedEnd = ". Please ensure Adobe Lightroom Classic is installed.";
constexpr const char* kDownloadFailedText = "Failed to download plugin: ";
constexpr const char* kStatusText = "Download failed with status: ";
constexpr const char* kStatusEnd = ". Please try again later.";
constexpr const char* kReadDownloadText = "Failed to read download: ";
constexpr const char* kTooLargeText = "the plug-in archive is larger than 50 MiB";
constexpr const char* kDigestMismatchText =
    "the archive does not match the SHA-256 digest its server published";
constexpr const char* kDigestUnreadableText =
    "the SHA-256 digest its server published cannot be read";
constexpr const char* kSaveDownloadText = "Failed to save download: ";
constexpr const char* kReadZipText = "Failed to read zip archive: ";
constexpr const char* kCreateDirText = "Failed to create directory: ";
constexpr const char* kNoPluginText =
    "the archive holds no GrainLedger_LR_Plugin.lrdevplugin/Info.lua";
constexpr const char* kRemoveOldText = "Failed to remove old plugin: ";
constexpr const char* kUninstallFailedText = "Failed to uninstall plugin: ";
constexpr const char* kCloseLightroomEnd = ". Please close Lightroom and try again.";
constexpr const char* kArchiveName = "grainledger_plugin.zip";
constexpr std::uint64_t kMaxArchiveBytes = 50ull * 1024 * 1024;
constexpr auto kDownloadTimeout = std::chrono::seconds(300);
// The headers in which a server may publish the archive's digest: RFC 9530's
// (sha-256=:base64:) and RFC 3230's older one (SHA-256=base64).
constexpr const char* kDigestHeaders[] = {"Repr-Digest", "Content-Digest", "Digest"};
constexpr std::size_t kSha256Bytes = 32;

bool exists_no_follow(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::symlink_status(path, error).type() !=
         std::filesystem::file_type::not_found;
}

// A folder only this user can reach, removed with everything in it when the
// install ends; journalled meanwhile, so that a start after a kill removes it
// (which it does only for the names fs::is_temporary_folder_name knows).
class PrivateFolder {
 public:
  static Result<PrivateFolder> create() {
    std::string pattern = (platform::temp_dir() / "grainledger-plugin-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) return fail(os_error_text(errno));
    return adopt(pattern);
  }
  PrivateFolder(PrivateFolder&& other) noexcept
      : path_(std::move(other.path_)), entry_(std::move(other.entry_)) {
    other.path_.clear();
  }
  ~PrivateFolder() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  /// Takes charge of an existing folder.
  static PrivateFolder adopt(std::filesystem::path path) {
    PrivateFolder folder(std::move(path));
    folder.entry_ = fs::PendingEntry(platform::pending_journal_dir(), folder.path_,
                                     fs::PendingEntry::Kind::kFolder);
    return folder;
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  explicit PrivateFolder(std::filesystem::path path) : path_(std::move(path)) {}
  std::filesystem::path path_;
  fs::PendingEntry entry_;
};

// A fresh hidden folder beside the plug-in folder, so the swap is a rename on
// one file system.
Result<std::filesystem::path> make_beside(const std::filesystem::path& modules,
                                          const char* purpose) {
  std::string pattern =
      (modules / ("." + std::string(kPluginFolder) + "." + purpose + "-XXXXXX")).string();
  if (!::mkdtemp(pattern.data())) return fail(os_error_text(errno));
  return std::filesystem::path(pattern);
}

// The 32 bytes of a base64 SHA-256 digest; none when the text is not one.
std::optional<std::string> decode_sha256(std::string_view base64) {
  if (base64.size() != 44) return std::nullopt;
  unsigned char decoded[33] = {};
  if (EVP_DecodeBlock(decoded, reinterpret_cast<const unsigned char*>(base64.data()), 44) != 33) {
    return std::nullopt;
  }
  if (base64[43] != '=' || base64[42] == '=') return std::nullopt;
  return std::string(reinterpret_cast<const char*>(decoded), kSha256Bytes);
}

// Every SHA-256 digest the reply's head publishes, decoded; an error when one
// is announced that cannot be read.
Result<std::vector<std::string>> published_digests(const http::Head& head) {
  std::vector<std::string> digests;
  for (const char* name : kDigestHeaders) {
    for (const auto& header : head.headers) {
      if (text::ascii_lower(header.name) != text::ascii_lower(name)) continue;
      std::string_view members = header.value;
      while (!members.empty()) {
        const std::size_t comma = members.find(',');
        std::string_view member = text::trim_bytes(members.substr(0, comma), " \t");
        members = comma == std::string_view::npos ? std::string_view() : members.substr(comma + 1);
        const std::size_t equals = member.find('=');
        if (equals == std::string_view::npos) continue;
        if (text::ascii_lower(text::trim_bytes(member.substr(0, equals), " \t")) != "sha-256")
          continue;
        std::string_view value = text::trim_bytes(member.substr(equals + 1), " \t");
        if (value.size() >= 2 && value.front() == ':' && value.back() == ':')
          value = value.substr(1, value.size() - 2);
        auto digest = decode_sha256(value);
        if (!digest) return fail(kDigestUnreadableText);
        digests.push_back(std::move(*digest));
      }
    }
  }
  return digests;
}

// Fetches the archive with a size cap and time limits, from the configured
// host only; the body is held in memory, checked against the digests its head
// publishes, then written privately.
Result<void> fetch_archive(Runtime& runtime, const std::filesystem::path& archive_path) {
  http::Request request;
  request.url = settings::plugin_download_url();
  request.timeout = kDownloadTimeout;
  request.max_body_bytes = kMaxArchiveBytes;
  // The archive is unpacked into Lightroom's folder: it comes from the
  // service's own host or not at all.
  request.same_host_redirects = true;
  std::string body;
  std::vector<std::string> digests;
  std::optional<std::string> digest_failure;
  std::optional<std::uint16_t> status;  // set once the reply's head is in
  auto head = runtime.block_in_place([&] {
    return http::send_streamed(
        request,
        [&](const http::Head& head) {
          status = head.status;
          if (head.status < 200 || head.status > 299) return false;  // its body is not needed
          auto published = published_digests(head);
          if (!published) {
            digest_failure = published.error();
            return false;
          }
          digests = std::move(published).value();
          return true;
        },
        [&](std::string_view chunk) {
          body.append(chunk);
          return true;
        });
  });
  if (digest_failure) return fail(kDownloadFailedText + *digest_failure);
  if (status && (*status < 200 || *status > 299))
    return fail(kStatusText + http::status_text(*status) + kStatusEnd);
  if (!head && head.error() == http::kReplyTooLargeText)
    return fail(kReadDownloadText + std::string(kTooLargeText));
  // Once the head is in, a body that breaks off or runs out of time is a failed read.
  if (!head && status) return fail(kReadDownloadText + head.error());
  if (!head) return fail(kDownloadFailedText + head.error());
  if (!digests.empty()) {
    const std::string got = sha256::of(body);
    for (const auto& digest : digests) {
      if (digest != got) return fail(kDownloadFailedText + std::string(kDigestMismatchText));
    }
  }
  const fs::UniqueFd created(
      ::open(archive_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!created) return fail(kSaveDownloadText + os_error_text(errno));
  if (auto written = fs::write_file(archive_path, body); !written)
    return fail(kSaveDownloadText + written.error());
  return ok();
}

// Puts `staging` in the place of `target`: the old folder is moved aside first
// and removed only once the new one is in place.
Result<void> swap_in(const std::filesystem::path& modules, const std::filesystem::path& staging,
                     const std::filesystem::path& target) {
  std::optional<std::filesystem::path> old;
  if (exists_no_follow(target)) {
    auto aside = make_beside(modules, "old");
    if (!aside) return fail(kRemoveOldText + aside.error() + kCloseLightroomEnd);
    if (::rename(target.c_str(), (*aside / kPluginFolder).c_str()) != 0) {
      auto text = os_error_text(errno);
      std::error_code ignored;
      std::filesystem::remove_all(*aside, ignored);
      return fail(kRemoveOldText + text + kCloseLightroomEnd);
    }
    old = *aside;
  }
  if (::rename(staging.c_str(), target.c_str()) != 0) {
    auto text = os_error_text(errno);
    if (old) (void)::rename((*old / kPluginFolder).c_str(),
                            target.c_str());  // put it back
    std::error_code ignored;
    if (old) std::filesystem::remove_all(*old, ignored);
    return fail(kRemoveOldText + text + kCloseLightroomEnd);
  }
  if (old) {
    std::error_code error;
    std::filesystem::remove_all(*old, error);
    if (error) return fail(kRemoveOldText + os_error_text(error.value()) + kCloseLightroomEnd);
  }
  return ok();
}

Result<std::string> install(App& app) {
  auto modules = get_lightroom_modules_path();
  if (!modules) return fail(kLocateFailedText + modules.error() + kLocateFailedEnd);
  if (auto made = fs::create_dir_all(*modules); !made)
    return fail(kLocateFailedText + made.error() + kLocateFailedEnd);
  auto download = PrivateFolder::create();
  if (!download) return fail(kSaveDownloadText + download.error());
  auto archive_path = download->path() / kArchiveName;
  if (auto fetched = fetch_archive(app.runtime(), archive_path); !fetched) return fetched.failure();

  auto staging_parent = make_beside(*modules, "new");
  if (!staging_parent) return fail(kCreateDirText + staging_parent.error());
  PrivateFolder staging_guard = PrivateFolder::adopt(*staging_parent);
  auto staging = *staging_parent / kPluginFolder;
  if (auto made = fs::create_dir_all(staging); !made) return fail(kCreateDirText + made.error());
  if (auto unpacked = unpack_plugin_archive(archive_path, staging); !unpacked)
    return unpacked.failure();
  if (!exists_no_follow(staging / kVersionFile))
    return fail(kReadZipText + std::string(kNoPluginText));
  auto target = *modules / kPluginFolder;
  if (auto swapped = swap_in(*modules, staging, target); !swapped) return swapped.failure();
  return kInstalledText + text::to_utf8_lossy(modules->native());
}

Result<std::filesystem::path> installed_folder() {
  auto modules = get_lightroom_modules_path();
  if (!modules) return modules.failure();
  return *modules / kPluginFolder;
}
}  // namespace

Result<std::filesystem::path> get_lightroom_modules_path() {
  const char* home = std::getenv("HOME");
  if (!home || !text::is_valid_utf8(home)) return fail(kNoHomeText);
  std::filesystem::path modules(home);
  for (const char* part : kModulesParts) modules /= part;
  return modules;
}

std::string version_from_info(std::string_view text) {
  while (!text.empty()) {
    auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (end != std::string_view::npos && !line.empty() && line.back() == '\r')
      line.remove_suffix(1);
    if (line.find("VERSION") == std::string_view::npos &&
        line.find("Version") == std::string_view::npos)
      continue;
    auto open = line.find('"');
    if (open == std::string_view::npos) continue;
    auto close = line.find('"', open + 1);
    std::string_view version = line.substr(
        open + 1, close == std::string_view::npos ? std::string_view::npos : close - open - 1);
    if (!version.empty()) return std::string(version);
  }
  return kDefaultVersion;
}

void register_plugin_installer_commands(CommandTable& table) {
  table.add("install_lightroom_plugin", Mode::kAsync, kNone, std::make_tuple(),
            [](App& app) -> Result<std::string> { return install(app); });
  table.add(
      "uninstall_lightroom_plugin", Mode::kSync, kNone, std::make_tuple(),
      [](App&) -> Result<std::string> {
        auto folder = installed_folder();
        if (!folder) return folder.failure();
        if (!exists_no_follow(*folder)) return fail(kNotInstalledText);
        std::error_code error;
        std::filesystem::remove_all(*folder, error);
        if (error)
          return fail(kUninstallFailedText + os_error_text(error.value()) + kCloseLightroomEnd);
        return std::string(kUninstalledText);
      });
  table.add("is_lightroom_plugin_installed", Mode::kSync, kNone, std::make_tuple(),
            [](App&) -> Result<bool> {
              auto folder = installed_folder();
              if (!folder) return folder.failure();
              return exists_no_follow(*folder);
            });
  table.add("get_installed_plugin_version", Mode::kSync, kNone, std::make_tuple(),
            [](App&) -> Result<std::string> {
              auto folder = installed_folder();
              if (!folder) return folder.failure();
              auto info = *folder / kVersionFile;
              if (!exists_no_follow(info)) return fail(kNoVersionFileText);
              auto text = text::read_text_file(info);
              if (!text) return text.failure();
              return version_from_info(*text);
            });
}

}  // namespace gl::plugin_installer
