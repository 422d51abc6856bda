// Every address the program talks to, with its default, each overridable from the environment
// so that tests can point the program at local fakes on 127.0.0.1.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace gl::settings {

/// Each returns the value of its environment variable when set, else the built-in default.
std::string account_api_base();      // GRAINLEDGER_ACCOUNT_API_BASE, path ends in "/api/account"
std::string sync_api_base();         // GRAINLEDGER_SYNC_API_BASE, path ends in "/api/account/sync"
std::string update_check_url();      // GRAINLEDGER_UPDATE_CHECK_URL, path "/api/updates/check"
std::string downloads_page_url();    // GRAINLEDGER_DOWNLOADS_PAGE_URL, path "/download"
std::string plugin_download_url();   // GRAINLEDGER_PLUGIN_DOWNLOAD_URL
std::string exiftool_release_url();  // GRAINLEDGER_EXIFTOOL_RELEASE_URL (the CPAN release lookup)
std::string website_url();           // GRAINLEDGER_WEBSITE_URL (the maker's web pages)
std::string web_font_origin();       // GRAINLEDGER_WEB_FONT_ORIGIN (the page's web-font host)

/// The three time limits of every HTTP exchange.
enum class TimeLimit {
  kConnect,  // GRAINLEDGER_HTTP_CONNECT_TIMEOUT_MS: reaching the server
  kIdle,     // GRAINLEDGER_HTTP_IDLE_TIMEOUT_MS: a wait with no byte arriving
  kTotal,    // GRAINLEDGER_HTTP_TOTAL_TIMEOUT_MS: the whole exchange, redirects included
};

/// `limit`, or the value of the kind's environment variable (whole milliseconds, above 0) when
/// that is shorter: tests shorten the program's limits this way. The variable never lengthens
/// a limit; a `limit` of 0 (none) takes its value. Unset, empty or unreadable: `limit`.
std::chrono::milliseconds time_limit(TimeLimit kind, std::chrono::milliseconds limit);

/// `limit` (bytes), or the value of GRAINLEDGER_HTTP_REPLY_LIMIT_BYTES when that is smaller:
/// tests shorten every reply and download cap this way; the variable never raises one.
std::uint64_t reply_limit(std::uint64_t limit);

/// True when `url` is https, or http to a loopback host (127.0.0.0/8, localhost, [::1]).
bool is_allowed_service_url(const std::string& url);

}  // namespace gl::settings
