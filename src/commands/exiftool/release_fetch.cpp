// The bootstrap's two downloads through libcurl: allowed addresses only, certificate checks on,
// a 30-second bound on the connection and on every wait for more of the body.
#include "commands/exiftool/release_fetch.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <mutex>

#include "core/os_error.h"
#include "core/settings.h"

namespace gl::exiftool {
namespace {

constexpr long kTimeoutSeconds = 30;
constexpr const char* kAddressRefused =
    "Refusing to download ExifTool from an address that is not https: ";

void global_init() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Sink {
  std::string* text = nullptr;  // collects the body, or
  int fd = -1;                  // writes it to this file
  EVP_MD_CTX* digest = nullptr;
  int write_error = 0;
};

size_t on_body(char* data, size_t size, size_t count, void* user) {
  auto* sink = static_cast<Sink*>(user);
  const size_t length = size * count;
  if (sink->text) {
    sink->text->append(data, length);
    return length;
  }
  if (sink->digest) EVP_DigestUpdate(sink->digest, data, length);
  size_t done = 0;
  while (done < length) {
    const ssize_t written = ::write(sink->fd, data + done, length - done);
    if (written < 0) {
      if (errno == EINTR) continue;
      sink->write_error = errno;
      return 0;  // makes curl stop with a write error
    }
    done += static_cast<size_t>(written);
  }
  return length;
}

Result<void> get(const std::string& url, Sink& sink) {
  if (!settings::is_allowed_service_url(url)) return fail(kAddressRefused + url);
  global_init();
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
  if (!curl) return fail("Failed to start an HTTP request");
  char error_buffer[CURL_ERROR_SIZE] = {};
  CURL* handle = curl.get();
  curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
  curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(handle, CURLOPT_MAXREDIRS, 10L);
  curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, kTimeoutSeconds);
  curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, kTimeoutSeconds);
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, error_buffer);
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, &sink);
  const CURLcode code = curl_easy_perform(handle);
  if (sink.write_error != 0) return fail(os_error_text(sink.write_error));
  if (code != CURLE_OK) {
    std::string text = error_buffer[0] ? error_buffer : curl_easy_strerror(code);
    return fail("error sending request for url (" + url + "): " + text);
  }
  long status = 0;
  curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
  if (status >= 400) {
    return fail("HTTP status " + std::to_string(status) + " for url (" + url + ")");
  }
  return ok();
}

}  // namespace

Result<std::string> fetch_text(const std::string& url) {
  std::string body;
  Sink sink;
  sink.text = &body;
  auto done = get(url, sink);
  if (!done) return done.failure();
  return body;
}

Result<std::string> fetch_to_file(const std::string& url, const std::filesystem::path& file) {
  if (!settings::is_allowed_service_url(url)) return fail(kAddressRefused + url);
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) return fail(last_os_error_text());
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> digest(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  EVP_DigestInit_ex(digest.get(), EVP_sha256(), nullptr);
  Sink sink;
  sink.fd = fd;
  sink.digest = digest.get();
  auto done = get(url, sink);
  const bool closed = ::close(fd) == 0;
  const int close_error = errno;
  if (!done) return done.failure();
  if (!closed) return fail(os_error_text(close_error));
  unsigned char bytes[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_DigestFinal_ex(digest.get(), bytes, &length);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  for (unsigned int i = 0; i < length; ++i) {
    hex += kHex[bytes[i] >> 4];
    hex += kHex[bytes[i] & 0xF];
  }
  return hex;
}

}  // namespace gl::exiftool
