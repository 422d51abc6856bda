// The usage commands: each reads "usage.json", changes it and writes it back whole, holding
// the store's mutex throughout so that preset sync's writes of the same file never interleave.
#include "commands/usage/usage.h"

#include <algorithm>
#include <limits>

#include "core/files/fs.h"
#include "core/json/json.h"
#include "core/text/text.h"
#include "core/text/time.h"

namespace gl::usage {

namespace {
// Counts preset uses, keeps pins and remembers which lenses went with which camera, all in one
// JSON store. The changing commands pass through write_locked, which takes the file's lock, then
// the store's mutex, then builds and writes the new store; change_store adds the read in front.
// The small helpers above it work on the store in memory and touch no file. Each command answers
// the whole store, so the caller needs no second read.
constexpr const char* kFileName = "usage.json";
constexpr const char* kUnknownKindText = "Unknown preset kind: ";
constexpr const char* kEmptyKeyText = "Empty preset key";
constexpr const char* kCamera = "camera";
constexpr const char* kFilm = "film";
constexpr const char* kLens = "lens";
// Applies to each camera's own lens map; the overall lens counts are not trimmed.
constexpr std::size_t kLensesPerCamera = 40;
constexpr unsigned kFileMode = 0600;

using storage::Storage;

// A key seen for the first time gets an entry with count 0, which becomes 1 here. At the 32-bit
// maximum the count stays put instead of wrapping to 0, while the time is still renewed.
void bump(UsageMap& map, const std::string& key, const std::string& when) {
  UsageEntry& entry = map[key];
  if (entry.count != std::numeric_limits<std::uint32_t>::max()) ++entry.count;
  entry.last_used = when;
}

// Keeps the newest entries: the oldest by last_used (compared as bytes) go first.
void trim_lenses(UsageMap& lenses) {
  if (lenses.size() <= kLensesPerCamera) return;
  // The map is ordered by key, so its iterators are ranked by time in a separate list. Erasing one
  // map entry leaves the other iterators valid, which the loop below relies on.
  std::vector<UsageMap::iterator> ranked;
  for (auto it = lenses.begin(); it != lenses.end(); ++it) ranked.push_back(it);
  // Entries with equal times keep key order, so the smaller keys go first. If one batch brings 45
  // new lenses to a new camera, all share one time and the 5 smallest keys are dropped.
  std::stable_sort(ranked.begin(), ranked.end(),
                   [](auto a, auto b) { return a->second.last_used < b->second.last_used; });
  const std::size_t excess = lenses.size() - kLensesPerCamera;
  for (std::size_t i = 0; i < excess; ++i) lenses.erase(ranked[i]);
}

// A missing key and one of white space alone both give nullopt, so the caller has a single case to
// test.
std::optional<std::string> trimmed_key(const std::optional<std::string>& key) {
  if (!key) return std::nullopt;
  std::string_view text = text::trim_white_space(*key);
  if (text.empty()) return std::nullopt;
  return std::string(text);
}

// Without a camera key, lenses count only in the overall map. A lens listed twice in one batch is
// counted twice, as duplicates are not removed.
void record(UsageStore& usage, const UsageRecord& sent, const std::string& when) {
  const auto camera = trimmed_key(sent.camera_key);
  const auto film = trimmed_key(sent.film_key);
  std::vector<std::string> lenses;
  for (const std::string& key : sent.lens_keys) {
    std::string_view text = text::trim_white_space(key);
    if (!text.empty()) lenses.emplace_back(text);
  }
  if (camera) bump(usage.usage[kCamera], *camera, when);
  if (film) bump(usage.usage[kFilm], *film, when);
  for (const std::string& lens : lenses) bump(usage.usage[kLens], lens, when);
  if (camera) {
    UsageMap& with_camera = usage.camera_lens[*camera];
    for (const std::string& lens : lenses) bump(with_camera, lens, when);
    // Trimming waits until the whole batch is counted, so its lenses are ranked by their new time
    // and not by an older one.
    trim_lenses(with_camera);
  }
}

void set_pinned(UsageStore& usage, const std::string& kind, const std::string& key, bool pinned) {
  std::vector<std::string>& list = usage.pinned[kind];
  // Removing the key first keeps it from being listed twice and moves a key that is pinned again
  // to the front. Unpinning a key that is not there leaves the list's keys as they were.
  std::erase(list, key);
  if (pinned) list.insert(list.begin(), key);
}

bool known_kind(const std::string& kind) {
  return kind == kCamera || kind == kFilm || kind == kLens;
}

// Writes the store that `produce` makes from the locked store, holding the file's lock and the
// store's mutex from before anything is read until the new file is in place, so that a change
// another process makes meanwhile (a second window, grainledger-cli) is never lost. The file's
// lock is taken first, so that a wait for another process never holds the store's mutex.
template <class F>
Result<UsageStore> write_locked(App& app, F produce) {
  auto dir = locked_app_data_dir(app);
  if (!dir) return dir.failure();
  // Must name the same file as usage_store_path, which the write uses; otherwise the lock would
  // guard a different path.
  const std::filesystem::path path = *dir / kFileName;
  if (auto made = fs::create_dir_all(path.parent_path()); !made) return made.failure();
  auto lock = fs::lock_for(path);
  if (!lock) return lock.failure();
  // Declared after the file's lock, so it is released before it on return, the reverse of the
  // order of taking.
  auto guard = app.storage().lock();
  if (!guard) return guard.failure();
  UsageStore usage = produce(**guard);
  if (auto written = write_usage_store(**guard, usage); !written) return written.failure();
  return usage;
}

template <class F>
Result<UsageStore> change_store(App& app, F change) {
  return write_locked(app, [&](const Storage& store) {
    // The read happens inside `produce`, when both locks are held, so `change` works on the
    // current content.
    UsageStore usage = read_usage_store(store);
    change(usage);
    return usage;
  });
}

}  // namespace

std::filesystem::path usage_store_path(const Storage& store) {
  return store.app_data_dir() / kFileName;
}

UsageStore read_usage_store(const Storage& store) {
  auto text = text::read_text_file(usage_store_path(store));
  if (!text) return UsageStore{};
  auto usage = json::from_text<UsageStore>(*text);
  // An unparsable file counts as an empty store, and the next change then writes a store holding
  // just that change.
  if (!usage) return UsageStore{};
  return std::move(usage).value();
}

Result<void> write_usage_store(const Storage& store, const UsageStore& usage) {
  const std::filesystem::path path = usage_store_path(store);
  const std::filesystem::path folder = path.parent_path();
  if (auto made = fs::create_dir_all(folder); !made) return made;
  const std::string text = json::write_pretty(json::to_json(usage));
  return fs::replace_file(path, text, kFileMode);
}

void register_usage_commands(CommandTable& table) {
  table.add("get_usage_store", Mode::kSync, kStorage, std::make_tuple(),
            [](App& app) -> Result<UsageStore> {
              // The mutex alone is enough for a read: writers put the new file in place by
              // renaming, so a reader sees the old or the new content whole.
              auto guard = app.storage().lock();
              if (!guard) return guard.failure();
              return read_usage_store(**guard);
            });
  table.add("set_preset_pinned", Mode::kSync, kStorage,
            std::make_tuple(arg<std::string>("kind"), arg<std::string>("key"), arg<bool>("pinned")),
            [](App& app, std::string kind, std::string key, bool pinned) -> Result<UsageStore> {
              // The checks run before any lock is taken. An unknown kind would otherwise gain a
              // list of its own in the pinned map.
              if (!known_kind(kind)) return fail(kUnknownKindText + kind);
              // Trimmed as record trims its keys, so a pin and its counts meet under the same key.
              const std::string trimmed(text::trim_white_space(key));
              if (trimmed.empty()) return fail(kEmptyKeyText);
              return change_store(
                  app, [&](UsageStore& usage) { set_pinned(usage, kind, trimmed, pinned); });
            });
  table.add("record_preset_usage", Mode::kSync, kStorage,
            std::make_tuple(arg<UsageRecord>("record")),
            [](App& app, UsageRecord sent) -> Result<UsageStore> {
              // One time serves the whole batch, in a single format and zone, so that comparing
              // the texts as bytes in trim_lenses orders them by time.
              const std::string when = time::format_rfc3339(time::now(), time::Zone::kOffset);
              return change_store(app, [&](UsageStore& usage) { record(usage, sent, when); });
            });
  // The empty store replaces everything, pins and camera lenses included, not just the counts.
  table.add("clear_preset_usage", Mode::kSync, kStorage, std::make_tuple(),
            [](App& app) -> Result<UsageStore> {
              // The old file is not read.
              return write_locked(app, [](const Storage&) { return UsageStore{}; });
            });
}

}  // namespace gl::usage
