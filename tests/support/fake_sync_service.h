// A stateful fake sync service on the loopback fake: a version counter, pull answering the
// documents newer than "since_version", push accepting an entry whose base version matches
// and answering a conflict with the service's document otherwise.
//
//   gl::testing::FakeSyncService sync;
//   gl::testing::ScopedEnv base("GRAINLEDGER_SYNC_API_BASE", sync.base());
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "support/fake_service.h"

namespace gl::testing {

class FakeSyncService {
 public:
  struct Doc {
    std::string collection;
    std::string doc_key;
    std::optional<std::string> payload;
    std::uint64_t version = 0;
    bool deleted = false;
  };

  FakeSyncService();

  /// The address to use as `sync_api_base`: ".../api/account/sync".
  std::string base() const;
  FakeService& http() { return service_; }

  /// Sets a document as another device's push would (new version); returns the version.
  std::uint64_t put(const std::string& collection, const std::string& doc_key,
                    std::optional<std::string> payload, bool deleted = false);
  /// The service's document under collection/key, if any.
  std::optional<Doc> doc(const std::string& path) const;
  std::map<std::string, Doc> docs() const;
  std::uint64_t version() const;

  /// Runs once, after the next pull has been answered and before its reply goes out.
  void after_next_pull(std::function<void(FakeSyncService&)> hook);

  /// Answers the next push with `reply` instead of taking it in (a push that fails).
  void fail_next_push(Reply reply);

  std::size_t pulls() const;
  std::size_t pushes() const;

 private:
  Reply pull(const RecordedRequest& request);
  Reply push(const RecordedRequest& request);

  mutable std::mutex mutex_;
  std::uint64_t version_ = 0;
  std::map<std::string, Doc> docs_;
  std::function<void(FakeSyncService&)> after_pull_;
  std::optional<Reply> next_push_failure_;
  std::size_t pulls_ = 0;
  std::size_t pushes_ = 0;
  FakeService service_;
};

}  // namespace gl::testing
