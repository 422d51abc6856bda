// The bootstrap's two downloads on the HTTP layer: allowed addresses only (redirect targets
// too), certificate checks on, a connect, an idle and a total time limit and a size cap each.
#include "commands/exiftool/release_fetch.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <memory>
#include <optional>

#include "core/os_error.h"
#include "core/settings.h"
#include "core/sha256.h"
#include "platform/http.h"

namespace gl::exiftool {
namespace {

// The lookup's answer is a small JSON object; the archive is about 7 MB.
constexpr auto kLookupTimeout = std::chrono::seconds(30);
constexpr auto kArchiveTimeout = std::chrono::minutes(10);
constexpr std::uint64_t kMaxArchiveBytes = 64ull * 1024 * 1024;
constexpr const char* kAddressRefused =
    "Refusing to download ExifTool from an address that is not https: ";

std::string request_failed_text(const std::string& url, const std::string& reason) {
  return "error sending request for url (" + url + "): " + reason;
}

std::string status_text(std::uint16_t status, const std::string& url) {
  return "HTTP status " + std::to_string(status) + " for url (" + url + ")";
}

http::Request get_request(const std::string& url, std::chrono::milliseconds timeout) {
  http::Request request;
  request.url = url;
  request.timeout = timeout;
  return request;
}

// The download file from its first byte on: removed again unless the download completes.
class DownloadFile {
 public:
  explicit DownloadFile(const std::filesystem::path& path) : path_(path) {}
  ~DownloadFile() {
    if (fd_ >= 0) ::close(fd_);
    if (created_ && !kept_) ::unlink(path_.c_str());
  }
  DownloadFile(const DownloadFile&) = delete;
  DownloadFile& operator=(const DownloadFile&) = delete;

  /// Creates (or truncates) the file; the OS error number on failure.
  int create() {
    fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd_ < 0) return errno;
    created_ = true;
    return 0;
  }
  /// Appends `bytes`; the OS error number on failure.
  int write(std::string_view bytes) {
    for (size_t done = 0; done < bytes.size();) {
      const ssize_t written = ::write(fd_, bytes.data() + done, bytes.size() - done);
      if (written < 0) {
        if (errno == EINTR) continue;
        return errno;
      }
      done += static_cast<size_t>(written);
    }
    return 0;
  }
  /// Closes the file and keeps it; the OS error number on failure (the file then goes).
  int keep() {
    if (!created_) {
      if (const int error = create(); error != 0) return error;
    }
    const int fd = std::exchange(fd_, -1);
    if (::close(fd) != 0) return errno;
    kept_ = true;
    return 0;
  }

 private:
  std::filesystem::path path_;
  int fd_ = -1;
  bool created_ = false;
  bool kept_ = false;
};

}  // namespace

Result<std::string> fetch_text(const std::string& url) {
  if (!settings::is_allowed_service_url(url)) return fail(kAddressRefused + url);
  auto response = http::send(get_request(url, kLookupTimeout));
  if (!response) return fail(request_failed_text(url, response.error()));
  if (response->status >= 400) return fail(status_text(response->status, url));
  return std::move(response->body);
}

Result<std::string> fetch_to_file(const std::string& url, const std::filesystem::path& file) {
  if (!settings::is_allowed_service_url(url)) return fail(kAddressRefused + url);
  http::Request request = get_request(url, kArchiveTimeout);
  request.max_body_bytes = kMaxArchiveBytes;
  sha256::Digest digest;
  DownloadFile download(file);
  std::optional<std::string> stopped;  // why a handler ended the transfer
  auto head = http::send_streamed(
      request,
      [&](const http::Head& head) {
        if (head.status >= 400) {
          stopped = status_text(head.status, url);
          return false;
        }
        if (const int error = download.create(); error != 0) {
          stopped = os_error_text(error);
          return false;
        }
        return true;
      },
      [&](std::string_view chunk) {
        digest.update(chunk);
        if (const int error = download.write(chunk); error != 0) {
          stopped = os_error_text(error);
          return false;
        }
        return true;
      });
  if (stopped) return fail(*stopped);
  if (!head) return fail(request_failed_text(url, head.error()));
  if (const int error = download.keep(); error != 0) return fail(os_error_text(error));
  return digest.finish_hex();
}

}  // namespace gl::exiftool
