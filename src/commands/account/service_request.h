// Requests to the maker's account and sync services: one HTTPS POST of one JSON object,
// answered with the status and the decoded reply text whatever the status is.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/json/json.h"
#include "core/result.h"
#include "core/runtime.h"
#include "platform/http.h"

namespace gl::account {

/// How one service is reached: its base address and what each request carries.
struct Service {
  std::string base;  // no trailing slash; the path follows after a "/"
  std::string user_agent;
  bool authorization_first = false;  // header order: Authorization before User-Agent
  std::chrono::milliseconds timeout{0};
  std::uint64_t reply_limit = http::kDefaultReplyLimit;  // a longer reply is a network error
};

/// The account service: `account_api_base`, `kUserAgent`, 15 seconds, replies up to 4 MiB.
Service account_service();

struct ServiceReply {
  std::uint16_t status = 0;
  std::string text;
};

/// The request post_json sends: POST base + "/" + path, the body written compactly with
/// "Content-Type: application/json", the service's "User-Agent" and, with a token,
/// "Authorization: Bearer …", in the service's order; the service's time-out for the whole
/// exchange and no shorter wait for a silent server. Redirects are never followed: every
/// request carries a password or a token.
http::Request build_request(const Service& service, std::string_view path, const json::Value& body,
                            const std::optional<std::string>& token);

/// Sends the request without holding a runtime worker while it waits. Every status is a
/// reply; its text is decoded by charset. Error: "Network error: {}" with the client's
/// description, "Reply too large" for a reply above the service's limit (reading stops
/// there); nothing retried.
Result<ServiceReply> post_json(Runtime& runtime, const Service& service, std::string_view path,
                               const json::Value& body, const std::optional<std::string>& token);

}  // namespace gl::account
