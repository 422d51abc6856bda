// post_json on the HTTP layer.
#include "commands/account/service_request.h"

#include <algorithm>
#include <utility>

#include "commands/app.h"
#include "core/settings/settings.h"

namespace gl::account {
namespace {

// Turns a JSON body into one POST and returns whatever reply arrives. account_service() describes
// the target, build_request() derives the complete request from it without sending, and
// post_json() sends it and decodes the text. Only a failed exchange is an error here; judging the
// status is left to the caller.
constexpr const char* kNetworkErrorPrefix = "Network error: ";
constexpr auto kAccountTimeout = std::chrono::seconds(15);

}  // namespace

Service account_service() {
  // Filled by position; reply_limit is left out and keeps its default.
  return Service{settings::account_api_base(), kUserAgent, false, kAccountTimeout};
}

http::Request build_request(const Service& service, std::string_view path, const json::Value& body,
                            const std::optional<std::string>& token) {
  http::Request request;
  request.method = "POST";
  // The slash is added here, so "login" becomes base + "/login" and paths are passed without a
  // leading one.
  request.url = service.base + "/" + std::string(path);
  request.body = json::write_compact(body);
  request.timeout = service.timeout;
  // A pause within the exchange may last as long as the exchange itself (the sync service's
  // 60 seconds are longer than the usual wait for a silent server).
  request.idle_timeout = std::max(request.idle_timeout, service.timeout);
  request.max_body_bytes = service.reply_limit;
  request.follow_redirects = false;
  request.headers.push_back({"Content-Type", "application/json"});
  const http::Header agent{"User-Agent", service.user_agent};
  // Both branches send the same headers and differ only in their order; without a token,
  // authorization_first has no effect.
  if (token) {
    const http::Header authorization{"Authorization", "Bearer " + *token};
    if (service.authorization_first) {
      request.headers.push_back(authorization);
      request.headers.push_back(agent);
    } else {
      request.headers.push_back(agent);
      request.headers.push_back(authorization);
    }
  } else {
    request.headers.push_back(agent);
  }
  return request;
}

Result<ServiceReply> post_json(Runtime& runtime, const Service& service, std::string_view path,
                               const json::Value& body, const std::optional<std::string>& token) {
  const http::Request request = build_request(service, path, body, token);
  // `request` is captured by reference, so it must outlive the call; it does, because
  // block_in_place hands back the response.
  auto response = runtime.block_in_place([&] { return http::send(request); });
  if (!response) return fail(kNetworkErrorPrefix + response.error());
  return ServiceReply{response->status,
                      http::decode_text(response->body, response->header("Content-Type"))};
}

}  // namespace gl::account
