// The usage store: counts, last-use times and pins of presets and the lenses used with each
// camera, kept in "usage.json" of the app data directory, with its four commands.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "commands/command_table.h"
#include "core/json/json_record.h"
#include "core/result.h"
#include "storage/storage.h"

namespace gl::usage {

/// One preset's uses: the count stops at the largest 32-bit value; the time is RFC 3339 UTC
/// with "+00:00".
struct UsageEntry {
  std::uint32_t count = 0;
  std::string last_used;
};

using UsageMap = std::map<std::string, UsageEntry>;

/// The whole store. Keys are the page's preset keys, opaque here.
struct UsageStore {
  std::uint32_t version = 1;
  std::map<std::string, std::vector<std::string>> pinned;  // kind -> keys, newest pin first
  std::map<std::string, UsageMap> usage;                   // kind -> key -> entry
  std::map<std::string, UsageMap> camera_lens;             // camera key -> lens key -> entry
};

/// What one applied batch used (the argument of record_preset_usage).
struct UsageRecord {
  std::optional<std::string> camera_key;
  std::optional<std::string> film_key;
  std::vector<std::string> lens_keys;
};

/// The app data directory joined with "usage.json".
std::filesystem::path usage_store_path(const storage::Storage& store);

/// The store in "usage.json"; the empty store when the file is missing, unreadable or breaks
/// any rule of the record. Never fails. The caller holds the store's mutex.
UsageStore read_usage_store(const storage::Storage& store);

/// Writes the store as pretty JSON to a temporary file of a name no other write uses
/// (fs::temporary_beside) and renames it over "usage.json", creating the folder first. Error:
/// the OS text of the failed step ("usage.json" untouched). The caller holds the store's mutex
/// and, when it wrote what it read, the file's lock (fs::lock_for, taken before the mutex).
Result<void> write_usage_store(const storage::Storage& store, const UsageStore& usage);

/// Declares get_usage_store, set_preset_pinned, record_preset_usage and clear_preset_usage.
void register_usage_commands(CommandTable& table);

namespace detail {
/// A default for absent keys: a value-initialised member of type M.
template <class M>
struct Empty {
  operator M() const { return M{}; }
};
}  // namespace detail

}  // namespace gl::usage

template <>
struct gl::json::Record<gl::usage::UsageEntry> {
  using T = gl::usage::UsageEntry;
  static constexpr std::string_view kName = "UsageEntry";
  static constexpr auto fields() {
    return std::make_tuple(field("count", &T::count), field("last_used", &T::last_used));
  }
};

template <>
struct gl::json::Record<gl::usage::UsageStore> {
  using T = gl::usage::UsageStore;
  template <class M>
  using Empty = gl::usage::detail::Empty<M>;
  static constexpr std::string_view kName = "UsageStore";
  static constexpr auto fields() {
    return std::make_tuple(
        field_or("version", &T::version, std::uint32_t{1}),
        field_or("pinned", &T::pinned, Empty<decltype(T::pinned)>{}),
        field_or("usage", &T::usage, Empty<decltype(T::usage)>{}),
        field_or("camera_lens", &T::camera_lens, Empty<decltype(T::camera_lens)>{}));
  }
};

template <>
struct gl::json::Record<gl::usage::UsageRecord> {
  using T = gl::usage::UsageRecord;
  template <class M>
  using Empty = gl::usage::detail::Empty<M>;
  static constexpr std::string_view kName = "UsageRecord";
  static constexpr auto fields() {
    return std::make_tuple(field_or("camera_key", &T::camera_key, std::nullopt),
                           field_or("film_key", &T::film_key, std::nullopt),
                           field_or("lens_keys", &T::lens_keys, Empty<decltype(T::lens_keys)>{}));
  }
};
