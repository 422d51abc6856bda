// The addresses of the maker's services and the public services, each overridable from the
// environment, and the rule for which addresses the program may talk to.
#include "core/settings/settings.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "core/text/text.h"

namespace gl::settings {
namespace {

// Looks each setting up in the environment at every call and keeps nothing between calls, so a
// changed variable counts from the next call on. The address getters return the text they find
// without judging it; is_allowed_service_url is a separate check that none of them runs. The two
// limit functions share positive_from_env and leave the caller's limit as it is when the variable
// cannot be read as a number.
constexpr const char* kAccountApiBase = "https://api.grainledger.app/api/account";
constexpr const char* kSyncApiBase = "https://api.grainledger.app/api/account/sync";
constexpr const char* kUpdateCheckUrl = "https://api.grainledger.app/api/updates/check";
constexpr const char* kDownloadsPageUrl = "https://grainledger.app/download";
constexpr const char* kPluginDownloadUrl =
    "https://grainledger.app/downloads/GrainLedger_LR_Plugin.zip";
constexpr const char* kExiftoolReleaseUrl =
    "https://fastapi.metacpan.org/v1/release/Image-ExifTool";
constexpr const char* kWebsiteUrl = "https://grainledger.app";
constexpr const char* kWebFontOrigin = "https://fonts.googleapis.com";

// An empty variable counts as unset, so a blank export cannot leave a service without address.
std::string from_env(const char* name, const char* fallback) {
  const char* value = std::getenv(name);
  return value && *value ? value : fallback;
}

bool is_decimal_octet(std::string_view part) {
  if (part.empty() || part.size() > 3) return false;
  if (!std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return false;
  }
  // At most three digits get here, so stoi cannot throw: "255" passes, "256" does not, and "007"
  // is read as 7.
  return std::stoi(std::string(part)) <= 255;
}

// 127.x.y.z written as four decimal parts.
bool is_loopback_ipv4(std::string_view host) {
  int parts = 0;
  bool first_is_127 = false;
  size_t start = 0;
  for (;;) {
    const size_t dot = host.find('.', start);
    const std::string_view part =
        host.substr(start, dot == std::string_view::npos ? dot : dot - start);
    if (!is_decimal_octet(part)) return false;
    if (parts == 0) first_is_127 = part == "127";
    ++parts;
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return parts == 4 && first_is_127;
}

}  // namespace

namespace {
// A whole number above 0 from the environment; none when unset, empty or anything else.
std::optional<std::uint64_t> positive_from_env(const char* name) {
  const char* value = std::getenv(name);
  const std::string_view text = value ? value : "";
  // Fifteen digits fit in 64 bits, signed or not, so stoull below cannot overflow.
  if (text.empty() || text.size() > 15) return std::nullopt;
  // stoull alone would take a leading space or sign and stop at the first letter; " 5", "-5" and
  // "10s" are refused here instead.
  if (!std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  const std::uint64_t number = std::stoull(std::string(text));
  if (number == 0) return std::nullopt;
  return number;
}
}  // namespace

std::chrono::milliseconds time_limit(TimeLimit kind, std::chrono::milliseconds limit) {
  const char* name = kind == TimeLimit::kConnect ? "GRAINLEDGER_HTTP_CONNECT_TIMEOUT_MS"
                     : kind == TimeLimit::kIdle  ? "GRAINLEDGER_HTTP_IDLE_TIMEOUT_MS"
                                                 : "GRAINLEDGER_HTTP_TOTAL_TIMEOUT_MS";
  const auto shorter = positive_from_env(name);
  if (!shorter) return limit;
  const std::chrono::milliseconds value(static_cast<std::chrono::milliseconds::rep>(*shorter));
  // min would keep a limit of 0, which means none, so that case takes the variable's value
  // outright. With the variable at 500, limits of 2000, 200 and 0 give 500, 200 and 500.
  return limit.count() == 0 ? value : std::min(limit, value);
}

std::uint64_t reply_limit(std::uint64_t limit) {
  const auto smaller = positive_from_env("GRAINLEDGER_HTTP_REPLY_LIMIT_BYTES");
  return smaller ? std::min(limit, *smaller) : limit;
}

std::string account_api_base() { return from_env("GRAINLEDGER_ACCOUNT_API_BASE", kAccountApiBase); }
std::string sync_api_base() { return from_env("GRAINLEDGER_SYNC_API_BASE", kSyncApiBase); }
std::string update_check_url() { return from_env("GRAINLEDGER_UPDATE_CHECK_URL", kUpdateCheckUrl); }
std::string downloads_page_url() {
  return from_env("GRAINLEDGER_DOWNLOADS_PAGE_URL", kDownloadsPageUrl);
}
std::string plugin_download_url() {
  return from_env("GRAINLEDGER_PLUGIN_DOWNLOAD_URL", kPluginDownloadUrl);
}
std::string exiftool_release_url() {
  return from_env("GRAINLEDGER_EXIFTOOL_RELEASE_URL", kExiftoolReleaseUrl);
}
std::string website_url() { return from_env("GRAINLEDGER_WEBSITE_URL", kWebsiteUrl); }
std::string web_font_origin() { return from_env("GRAINLEDGER_WEB_FONT_ORIGIN", kWebFontOrigin); }

bool is_allowed_service_url(const std::string& url) {
  const size_t scheme_end = url.find("://");
  if (scheme_end == std::string::npos) return false;
  const std::string scheme = text::ascii_lower(std::string_view(url).substr(0, scheme_end));
  if (scheme != "https" && scheme != "http") return false;

  std::string_view authority = std::string_view(url).substr(scheme_end + 3);
  // Cut before looking for '@' and ':', so that one in the path, query or fragment is not taken
  // for user information or a port.
  authority = authority.substr(0, authority.find_first_of("/?#"));
  // The last '@' counts: "localhost@other" has the host "other", so plain http to it is refused.
  if (const size_t at = authority.rfind('@'); at != std::string_view::npos) {
    authority.remove_prefix(at + 1);  // user information is not the host
  }
  std::string_view host = authority;
  std::string_view port;
  // An IPv6 host has colons of its own, so it is taken up to its bracket before any port:
  // "[::1]:8080" splits into "[::1]" and ":8080".
  if (!host.empty() && host[0] == '[') {
    const size_t close = host.find(']');
    if (close == std::string_view::npos) return false;
    port = host.substr(close + 1);
    host = host.substr(0, close + 1);
    if (!port.empty() && port[0] != ':') return false;
  } else if (const size_t colon = host.find(':'); colon != std::string_view::npos) {
    port = host.substr(colon);
    host = host.substr(0, colon);
  }
  if (!port.empty()) {
    port.remove_prefix(1);
    if (!std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      return false;
    }
  }
  // Comes before the https answer, so https without a host is refused too. A bare "::1" also ends
  // here, since the cut at its first colon leaves no host.
  if (host.empty()) return false;
  if (scheme == "https") return true;
  const std::string name = text::ascii_lower(host);
  return name == "localhost" || name == "[::1]" || is_loopback_ipv4(name);
}

}  // namespace gl::settings
