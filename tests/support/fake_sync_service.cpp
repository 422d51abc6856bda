// The fake sync service's two requests over its document map.
#include "support/fake_sync_service.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <utility>
#include <vector>

namespace gl::testing {
namespace {

// Keeps documents in memory and answers pull and push requests for them through the HTTP fake. One
// counter numbers every stored change, so a document's version also gives its place in the order
// of changes. Pull sends what is newer than the client's version, and push stores an entry only if
// the client knew the current version. Tests change the same map directly with put(), or script
// the next pull or push. One mutex guards the documents, counters and scripted steps.
constexpr const char* kBase = "/api/account/sync";

nlohmann::json doc_json(const FakeSyncService::Doc& doc) {
  nlohmann::json out = {{"collection", doc.collection},
                        {"doc_key", doc.doc_key},
                        {"version", doc.version},
                        {"deleted", doc.deleted}};
  // A missing payload is sent as an explicit null, so the key is present either way.
  out["payload"] = doc.payload ? nlohmann::json(*doc.payload) : nlohmann::json();
  return out;
}

Reply json_reply(const nlohmann::json& body) { return Reply{.status = 200, .body = body.dump()}; }

// doc_json(doc).dump(), written straight: a pull of thousands of documents would otherwise
// spend more time in building the reply than the program under test spends on it.
void append_doc_text(std::string& out, const FakeSyncService::Doc& doc) {
  // Keys are written in alphabetical order because nlohmann::json sorts them when dumping. Strings
  // still go through the library so that quotes and control characters are escaped.
  out += R"({"collection":)";
  out += nlohmann::json(doc.collection).dump();
  out += R"(,"deleted":)";
  out += doc.deleted ? "true" : "false";
  out += R"(,"doc_key":)";
  out += nlohmann::json(doc.doc_key).dump();
  out += R"(,"payload":)";
  out += doc.payload ? nlohmann::json(*doc.payload).dump() : "null";
  out += R"(,"version":)";
  out += std::to_string(doc.version);
  out += '}';
}

}  // namespace

// The handlers use this object's mutex and map. service_ is the last member, so it starts after
// them and is destroyed, with its thread joined, before them.
FakeSyncService::FakeSyncService() {
  service_.route("POST", std::string(kBase) + "/pull",
                 [this](const RecordedRequest& request) { return pull(request); });
  service_.route("POST", std::string(kBase) + "/push",
                 [this](const RecordedRequest& request) { return push(request); });
}

std::string FakeSyncService::base() const { return service_.url(kBase); }

// Overwrites without any version check, so a client still holding the old version gets a conflict
// on its next push.
std::uint64_t FakeSyncService::put(const std::string& collection, const std::string& doc_key,
                                   std::optional<std::string> payload, bool deleted) {
  std::lock_guard lock(mutex_);
  // Counting up first makes 1 the lowest version, which leaves 0 to mean that no document exists.
  const std::uint64_t version = ++version_;
  docs_[collection + "/" + doc_key] =
      Doc{collection, doc_key, std::move(payload), version, deleted};
  return version;
}

std::optional<FakeSyncService::Doc> FakeSyncService::doc(const std::string& path) const {
  std::lock_guard lock(mutex_);
  auto found = docs_.find(path);
  if (found == docs_.end()) return std::nullopt;
  return found->second;
}

std::map<std::string, FakeSyncService::Doc> FakeSyncService::docs() const {
  std::lock_guard lock(mutex_);
  return docs_;
}

std::uint64_t FakeSyncService::version() const {
  std::lock_guard lock(mutex_);
  return version_;
}

void FakeSyncService::after_next_pull(std::function<void(FakeSyncService&)> hook) {
  std::lock_guard lock(mutex_);
  after_pull_ = std::move(hook);
}

std::size_t FakeSyncService::pulls() const {
  std::lock_guard lock(mutex_);
  return pulls_;
}

void FakeSyncService::fail_next_push(Reply reply) {
  std::lock_guard lock(mutex_);
  next_push_failure_ = std::move(reply);
}

std::size_t FakeSyncService::pushes() const {
  std::lock_guard lock(mutex_);
  return pushes_;
}

// A request without a bearer token is refused before its body is parsed and is not counted in
// pulls().
Reply FakeSyncService::pull(const RecordedRequest& request) {
  if (request.header("Authorization").rfind("Bearer ", 0) != 0) return Reply{.status = 401};
  const auto body = nlohmann::json::parse(request.body);
  const std::uint64_t since = body.at("since_version").get<std::uint64_t>();
  std::string reply = R"({"documents":[)";
  std::function<void(FakeSyncService&)> hook;
  {
    std::lock_guard lock(mutex_);
    ++pulls_;
    // The pointers refer into docs_, so they are valid only while the lock is held.
    std::vector<const Doc*> newer;
    for (const auto& [path, doc] : docs_) {
      if (doc.version > since) newer.push_back(&doc);
    }
    // The map is ordered by path, so sorting is needed to send changes in the order they were
    // made. With versions 4, 1 and 3 stored and since_version 1, the reply lists 3, then 4.
    std::sort(newer.begin(), newer.end(),
              [](const Doc* a, const Doc* b) { return a->version < b->version; });
    for (const Doc* doc : newer) {
      if (doc != newer.front()) reply += ',';
      append_doc_text(reply, *doc);
    }
    reply += R"(],"server_version":)" + std::to_string(version_) + R"(,"success":true})";
    hook = std::move(after_pull_);
    // A moved-from std::function has an unspecified state, so it is cleared explicitly to make the
    // hook run once.
    after_pull_ = nullptr;
  }
  // The hook runs without the lock because it may call put(), which takes it. The reply text is
  // already built, so such a change appears only in a later pull, above the server_version sent
  // here.
  if (hook) hook(*this);
  return Reply{.status = 200, .body = std::move(reply)};
}

// The lock is held for the whole batch, so no put() or other push comes between its entries. Each
// entry is judged alone: a conflict does not undo the ones stored before it.
Reply FakeSyncService::push(const RecordedRequest& request) {
  if (request.header("Authorization").rfind("Bearer ", 0) != 0) return Reply{.status = 401};
  const auto body = nlohmann::json::parse(request.body);
  std::lock_guard lock(mutex_);
  ++pushes_;
  // Taking the value out limits the failure to one push. That push is counted, but none of its
  // documents are stored.
  if (next_push_failure_) return *std::exchange(next_push_failure_, std::nullopt);
  nlohmann::json results = nlohmann::json::array();
  for (const auto& entry : body.at("documents")) {
    const std::string collection = entry.at("collection");
    const std::string key = entry.at("doc_key");
    const std::string path = collection + "/" + key;
    // A null base version means the client knows of no stored document, which matches the 0 used
    // below for a missing one.
    const std::uint64_t base =
        entry.at("base_version").is_null() ? 0 : entry.at("base_version").get<std::uint64_t>();
    auto current = docs_.find(path);
    const std::uint64_t current_version = current == docs_.end() ? 0 : current->second.version;
    nlohmann::json result = {{"collection", collection}, {"doc_key", key}};
    const bool deleting = entry.at("deleted").get<bool>();
    // Deleting a document the service never had does not match here; with base 0 it is stored
    // below as a deleted document with a new version.
    if (base == current_version && deleting && current != docs_.end() && current->second.deleted) {
      // Deleting what is already deleted changes nothing, so devices do not trade deletions.
      result["status"] = "ok";
      result["version"] = current_version;
    } else if (base != current_version) {
      // With version 5 stored, a push based on 3 is refused and gets document 5 back. If nothing
      // is stored under the path, the conflict carries no server_document.
      result["status"] = "conflict";
      if (current != docs_.end()) result["server_document"] = doc_json(current->second);
    } else {
      const std::uint64_t version = ++version_;
      Doc doc{collection, key, std::nullopt, version, entry.at("deleted").get<bool>()};
      // A payload that is not a string, such as the null of a deletion, leaves the stored payload
      // empty.
      if (entry.at("payload").is_string()) doc.payload = entry.at("payload").get<std::string>();
      docs_[path] = doc;
      result["status"] = "ok";
      result["version"] = version;
    }
    results.push_back(result);
  }
  return json_reply({{"success", true}, {"results", results}, {"server_version", version_}});
}

}  // namespace gl::testing
