// The sync service's two requests, pull and push: their bodies, the reply records with their
// reading rules, and how a status or an unreadable reply becomes an outcome.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "commands/account/account.h"
#include "core/json/json.h"
#include "core/json/json_record.h"
#include "core/result.h"

namespace gl::sync {

/// The sync service: `sync_api_base`, `kSyncUserAgent`, Authorization first, 60 s, replies
/// up to 16 MiB.
account::Service sync_service();

struct RemoteDoc {
  std::string collection;
  std::string doc_key;
  std::optional<std::string> payload;
  std::uint64_t version = 0;
  bool deleted = false;
};

struct PullReply {
  bool success = false;
  std::optional<std::vector<RemoteDoc>> documents;  // absent: none
  std::optional<std::string> message;
  std::uint64_t server_version = 0;
};

struct PushResult {
  std::string collection;
  std::string doc_key;
  std::string status;
  std::uint64_t version = 0;
  std::optional<RemoteDoc> server_document;
};

struct PushReply {
  bool success = false;
  std::optional<std::vector<PushResult>> results;  // absent: none
  std::optional<std::string> message;
  std::uint64_t server_version = 0;
};

/// One pushed entry: a change (payload set, base version when one is recorded) or a deletion.
struct PushEntry {
  std::optional<std::uint64_t> base_version;
  std::string collection;
  bool deleted = false;
  std::string doc_key;
  std::optional<std::string> payload;
};

json::Value pull_body(std::uint64_t since_version);
json::Value push_body(const std::vector<PushEntry>& entries);

/// What a pull came to when it did not fail: accepted, signed out (status 401) or refused.
struct PullOutcome {
  enum class Kind { kAccepted, kSignedOut, kRefused };
  Kind kind = Kind::kAccepted;
  std::string message;  // signed out or refused
  PullReply reply;      // accepted
};

struct PushOutcome {
  bool accepted = false;
  std::string message;  // refused
  PushReply reply;      // accepted
};

/// Reads the answer to a pull. Errors: the transfer failure's "Network error: {}" and
/// "Unexpected reply from sync server (HTTP {})".
Result<PullOutcome> read_pull(const Result<account::ServiceReply>& answer);
/// The same for a push; a 401 is read like any other status.
Result<PushOutcome> read_push(const Result<account::ServiceReply>& answer);

/// Optional member that may be absent but never null: null makes the record unreadable.
template <class T>
struct NonNullCodec {
  static std::optional<T> read(json::Source& source) { return json::Codec<T>::read(source); }
  static json::Ordered write(const std::optional<T>& value) {
    return value ? json::Codec<T>::write(*value) : json::Ordered();
  }
};

}  // namespace gl::sync

template <>
struct gl::json::Record<gl::sync::RemoteDoc> {
  static constexpr std::string_view kName = "RemoteDoc";
  static constexpr auto fields() {
    using T = gl::sync::RemoteDoc;
    return std::make_tuple(field("collection", &T::collection), field("doc_key", &T::doc_key),
                           field("payload", &T::payload), field("version", &T::version),
                           field_or("deleted", &T::deleted, false));
  }
};

template <>
struct gl::json::Record<gl::sync::PullReply> {
  static constexpr std::string_view kName = "PullReply";
  static constexpr auto fields() {
    using T = gl::sync::PullReply;
    return std::make_tuple(field("success", &T::success),
                           field_with<gl::sync::NonNullCodec<std::vector<gl::sync::RemoteDoc>>>(
                               "documents", &T::documents),
                           field("message", &T::message),
                           field_or("server_version", &T::server_version, std::uint64_t{0}));
  }
};

template <>
struct gl::json::Record<gl::sync::PushResult> {
  static constexpr std::string_view kName = "PushResult";
  static constexpr auto fields() {
    using T = gl::sync::PushResult;
    return std::make_tuple(field("collection", &T::collection), field("doc_key", &T::doc_key),
                           field("status", &T::status),
                           field_or("version", &T::version, std::uint64_t{0}),
                           field("server_document", &T::server_document));
  }
};

template <>
struct gl::json::Record<gl::sync::PushReply> {
  static constexpr std::string_view kName = "PushReply";
  static constexpr auto fields() {
    using T = gl::sync::PushReply;
    return std::make_tuple(field("success", &T::success),
                           field_with<gl::sync::NonNullCodec<std::vector<gl::sync::PushResult>>>(
                               "results", &T::results),
                           field("message", &T::message),
                           field_or("server_version", &T::server_version, std::uint64_t{0}));
  }
};
