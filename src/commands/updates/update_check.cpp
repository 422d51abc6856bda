// One update check: read the channel, ask the service, record what it found.
#include "commands/updates/update_check.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "commands/updates/update_prefs.h"
#include "commands/updates/version_order.h"
#include "core/runtime.h"
#include "core/settings/settings.h"
#include "core/text/text.h"
#include "core/text/time.h"
#include "core/version.h"
#include "platform/http.h"
#include "platform/system_info.h"
#include "storage/storage.h"

namespace gl::updates {

namespace {
// Runs one update check: it reads the channel and the skipped version from the stored preferences,
// sends a streamed request, judges the reply and writes back what was found. The store is locked
// twice, briefly, before and after the exchange, and never while the network is waited on.
// Failures of the exchange are put into the answer's error and end the check early, before the
// preferences are touched. A failure to save them is only logged and leaves the answer successful.
constexpr const char* kProduct = "desktop";
constexpr auto kCheckTimeout = std::chrono::seconds(8);
constexpr const char* kNetworkErrorText = "Network error: ";
constexpr const char* kBadResponseText = "Bad response: ";
constexpr const char* kRejectedText = "Update check was rejected";
constexpr const char* kFailedLine = "Update check failed: ";
constexpr const char* kUnreadableLine = "Update check returned an unreadable response: ";
constexpr const char* kRejectedLine = "Update check rejected: ";
constexpr const char* kSaveFailedLine = "Could not save update prefs: ";

// The reply as parsed, before it is merged into the UpdateCheckResult. Its optional members
// replace the local defaults only when the service sent them.
struct ServerResponse {
  bool success = false;
  bool update_available = false;
  std::optional<ReleaseInfo> latest;
  std::optional<std::string> channel;
  std::optional<std::string> downloads_url;
  std::optional<std::string> message;
};
}  // namespace
}  // namespace gl::updates

// This specialization cannot stand inside gl::updates, so that namespace is closed before it and
// opened again after it. It has to come before the json::from_text call that uses it.
template <>
struct gl::json::Record<gl::updates::ServerResponse> {
  static constexpr std::string_view kName = "ServerResponse";
  static constexpr auto fields() {
    using R = updates::ServerResponse;
    return std::make_tuple(
        field("success", &R::success), field_or("update_available", &R::update_available, false),
        field("latest", &R::latest), field("channel", &R::channel),
        field("downloads_url", &R::downloads_url), field("message", &R::message));
  }
};

namespace gl::updates {

namespace {
// application/x-www-form-urlencoded: letters, digits and "*-._" stay, a space
// is "+".
std::string form_encode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  // Taken as unsigned so that bytes from 0x80 up give an index of 0 to 15 after the shift. As a
  // negative char they would index before the start of kHex.
  for (unsigned char c : text) {
    bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                 c == '*' || c == '-' || c == '.' || c == '_';
    if (plain) {
      out += static_cast<char>(c);
    } else if (c == ' ') {
      out += '+';
    } else {
      out += '%';
      // High half first, then low: "+" is 0x2B and becomes "%2B", and the two bytes of "é" become
      // "%C3%A9".
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

std::string check_url(const std::string& channel) {
  std::string url = settings::update_check_url();
  // A configured address that already has a query is extended: one ending in "?a=1" goes on with
  // "&product=desktop", one without "?" gets "?product=desktop".
  url += url.find('?') == std::string::npos ? '?' : '&';
  url += "product=" + form_encode(kProduct);
  url += "&platform=" + form_encode(platform::os_name());
  url += "&arch=" + form_encode(platform::arch_name());
  url += "&version=" + form_encode(kAppVersion);
  url += "&channel=" + form_encode(channel);
  return url;
}
}  // namespace

// The idle limit is only ever raised here: a default above 8 seconds stays as it is.
http::Request check_request(const std::string& channel) {
  http::Request request;
  request.url = check_url(channel);
  request.headers.push_back({"User-Agent", kUserAgent});
  request.timeout = kCheckTimeout;
  // A pause within the exchange may last as long as the exchange itself.
  request.idle_timeout = std::max(request.idle_timeout, request.timeout);
  return request;
}

std::string quoted_debug(std::string_view text) {
  return "Some(" + text::quoted(text, text::Escapes::kControlBytes) + ")";
}

Result<UpdateCheckResult> check_for_updates(App& app) {
  std::filesystem::path path;
  std::optional<std::string> skipped_version;
  UpdateCheckResult answer;
  {
    // The block ends the hold on the store before the request starts, so a slow server cannot keep
    // other users of the store waiting. What is needed later is copied out first.
    auto store = app.storage().lock();
    if (!store) return store.failure();
    path = prefs_path((*store)->app_data_dir());
    UpdatePrefs prefs = read_prefs(path);
    answer.channel = prefs.channel;
    skipped_version = prefs.skipped_version;
  }
  answer.current_version = kAppVersion;
  // Taken before the exchange, so the time shown and saved is that of the start of the check, and
  // failed checks carry it too.
  answer.checked_at = time::format_rfc3339(time::now(), time::Zone::kOffset);
  answer.downloads_url = settings::downloads_page_url();

  const http::Request request = check_request(answer.channel);
  // Tells a failure before any response from one in the middle of the body, as both come back as
  // the same kind of failed reply. The callbacks run inside block_in_place, so capturing these
  // locals by reference is sound.
  bool head_arrived = false;
  std::string body;
  auto reply = app.runtime().block_in_place([&] {
    return http::send_streamed(
        request,
        [&](const http::Head&) {
          head_arrived = true;
          return true;
        },
        [&](std::string_view chunk) {
          body.append(chunk);
          return true;
        });
  });
  // Once the head is in, a body that breaks off or runs out of time is a bad response.
  if (!reply && head_arrived) {
    answer.error = kBadResponseText + reply.error();
    log(app, kUnreadableLine + reply.error());
    return answer;
  }
  if (!reply) {
    answer.error = kNetworkErrorText + reply.error();
    log(app, kFailedLine + reply.error());
    return answer;
  }
  // The status is not looked at: a readable reply counts whatever it is.
  auto response = json::from_text<ServerResponse>(body);
  if (!response) {
    answer.error = kBadResponseText + response.error();
    log(app, kUnreadableLine + response.error());
    return answer;
  }
  if (!response->success) {
    // The log line below relies on error being set here, with the fixed text standing in for a
    // missing message.
    answer.error = response->message ? *response->message : std::string(kRejectedText);
    log(app, kRejectedLine + quoted_debug(*answer.error));
    return answer;
  }
  answer.success = true;
  // The service may answer for another channel than the one asked for. That changes the answer and
  // the summary line, but not the stored preference.
  if (response->channel) answer.channel = *response->channel;
  if (response->downloads_url) answer.downloads_url = *response->downloads_url;
  std::optional<std::string> last_available;
  if (response->latest) {
    const ReleaseInfo& latest = *response->latest;
    // Both must agree: a newer version that the service does not offer gives false, and so does an
    // offer of a version that is not newer than the running one.
    answer.update_available =
        compare_versions(latest.version, kAppVersion) > 0 && response->update_available;
    // Independent of update_available. With no skipped version stored, this is false.
    answer.skipped = skipped_version && *skipped_version == latest.version;
    last_available = latest.version;
    answer.latest = latest;
  }

  // Read afresh: a channel change, skip or clear made meanwhile survives.
  std::optional<std::string> save_error;
  {
    // The lock is held over both the read and the write, so no change made under the same lock can
    // fall between them and be lost.
    auto store = app.storage().lock();
    if (!store) {
      save_error = store.error();
    } else {
      UpdatePrefs prefs = read_prefs(path);
      prefs.last_checked = answer.checked_at;
      // Set even when the release is not newer than the running version. A reply without a release
      // clears the value an earlier check left.
      prefs.last_available_version = last_available;
      if (auto written = write_prefs(path, prefs); !written) save_error = written.error();
    }
  }
  // Logged out here because the store has been released by now.
  if (save_error) log(app, kSaveFailedLine + *save_error);
  std::string summary = "Update check: current " + std::string(kAppVersion) + ", channel " +
                        answer.channel + ", available " +
                        (answer.update_available ? "true" : "false");
  if (answer.latest) summary += " (latest " + answer.latest->version + ")";
  log(app, summary);
  return answer;
}

}  // namespace gl::updates
