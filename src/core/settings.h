// Every address the program talks to, with its default, each overridable from the environment
// so that tests can point the program at local fakes on 127.0.0.1.
#pragma once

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

/// True when `url` is https, or http to a loopback host (127.0.0.0/8, localhost, [::1]).
bool is_allowed_service_url(const std::string& url);

}  // namespace gl::settings
