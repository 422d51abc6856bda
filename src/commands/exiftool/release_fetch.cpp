// The bootstrap's two downloads on the HTTP layer: allowed addresses only (redirect targets
// too), certificate checks on, a connect, an idle and a total time limit and a size cap each.
#include "commands/exiftool/release_fetch.h"

#include <chrono>
#include <optional>

#include "core/files/fs.h"
#include "core/settings/settings.h"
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

}  // namespace

Result<std::string> fetch_text(const std::string& url) {
  if (!settings::is_allowed_service_url(url)) return fail(kAddressRefused + url);
  auto response = http::send(get_request(url, kLookupTimeout));
  if (!response) return fail(request_failed_text(url, response.error()));
  if (response->status >= 400) return fail(status_text(response->status, url));
  return std::move(response->body);
}

Result<std::string> fetch_to_file(const std::string& url, fs::TemporaryFile& file) {
  if (!settings::is_allowed_service_url(url)) return fail(kAddressRefused + url);
  http::Request request = get_request(url, kArchiveTimeout);
  request.max_body_bytes = kMaxArchiveBytes;
  sha256::Digest digest;
  bool created = false;
  std::optional<std::string> stopped;  // why a handler ended the transfer
  auto head = http::send_streamed(
      request,
      [&](const http::Head& head) {
        if (head.status >= 400) {
          stopped = status_text(head.status, url);
          return false;
        }
        if (auto made = file.create(0644); !made) {
          stopped = made.error();
          return false;
        }
        created = true;
        return true;
      },
      [&](std::string_view chunk) {
        digest.update(chunk);
        if (auto written = fs::write_all(file.fd(), chunk); !written) {
          stopped = written.error();
          return false;
        }
        return true;
      });
  if (stopped) return fail(*stopped);
  if (!head) return fail(request_failed_text(url, head.error()));
  if (!created) {
    if (auto made = file.create(0644); !made) return made.failure();
  }
  return digest.finish_hex();
}

}  // namespace gl::exiftool
