// The update check: asks the update service for the latest release of the
// user's channel.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "commands/app.h"
#include "core/json/json_record.h"
#include "core/result.h"
#include "platform/http.h"

namespace gl::updates {

/// One release as the update service reports it.
struct ReleaseInfo {
  std::string version;
  std::optional<std::string> released_at;
  std::optional<std::string> notes;
  std::optional<std::string> notes_url;
  std::string download_url;
  std::optional<std::string> filename;
  std::optional<std::uint64_t> size;
  std::optional<std::string> sha256;
  std::optional<std::string> kind;
};

struct UpdateCheckResult {
  bool success = false;
  bool update_available = false;
  std::string current_version;
  std::string channel;
  std::optional<ReleaseInfo> latest;
  bool skipped = false;
  std::string checked_at;
  std::string downloads_url;
  std::optional<std::string> error;
};

/// The request of one check on `channel`: GET update_check_url with the query and the
/// "User-Agent", 8 seconds for the whole exchange and no shorter wait for a silent server.
http::Request check_request(const std::string& channel);

/// The check of check_for_updates. Every failure of the exchange is told inside
/// the answer; the only error is the poisoned store's text. Logs "[Updates] "
/// lines after releasing the store; writes last_checked and
/// last_available_version after a successful reply.
Result<UpdateCheckResult> check_for_updates(App& app);

/// `text` in Rust's debug form of an optional text: Some("…") with quotes,
/// backslashes and control characters escaped.
std::string quoted_debug(std::string_view text);

}  // namespace gl::updates

template <>
struct gl::json::Record<gl::updates::ReleaseInfo> {
  static constexpr std::string_view kName = "ReleaseInfo";
  static constexpr auto fields() {
    using R = updates::ReleaseInfo;
    return std::make_tuple(field("version", &R::version), field("released_at", &R::released_at),
                           field("notes", &R::notes), field("notes_url", &R::notes_url),
                           field("download_url", &R::download_url), field("filename", &R::filename),
                           field("size", &R::size), field("sha256", &R::sha256),
                           field("kind", &R::kind));
  }
};

template <>
struct gl::json::Record<gl::updates::UpdateCheckResult> {
  static constexpr std::string_view kName = "UpdateCheckResult";
  static constexpr auto fields() {
    using R = updates::UpdateCheckResult;
    return std::make_tuple(field("success", &R::success),
                           field("update_available", &R::update_available),
                           field("current_version", &R::current_version),
                           field("channel", &R::channel), field("latest", &R::latest),
                           field("skipped", &R::skipped), field("checked_at", &R::checked_at),
                           field("downloads_url", &R::downloads_url), field("error", &R::error));
  }
};
