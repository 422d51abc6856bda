// What this installation remembers between sync runs, in "sync_state.json".
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "core/files/fs.h"
#include "core/json/json_record.h"
#include "core/result.h"

namespace gl::sync {

inline constexpr const char* kStateFileName = "sync_state.json";

struct DocState {
  std::uint64_t version = 0;
  std::string hash;  // "" when the version came without a payload
  bool operator==(const DocState&) const = default;
};

/// Document paths in byte order; a path given twice in the file makes it unreadable.
using DocStates = std::map<std::string, DocState>;

struct SyncState {
  std::uint64_t server_version = 0;
  DocStates docs;
  std::optional<std::string> last_sync;
  bool operator==(const SyncState&) const = default;
};

/// The state of `app_data_dir`; the default state when the file is missing, unreadable or
/// breaks any reading rule (never reported).
SyncState read_state(const std::filesystem::path& app_data_dir);

/// The file's exact text (two-space indentation, documents by path, no final line break).
std::string state_file_text(const SyncState& state);

/// Writes the state through a temporary file of a name no other write uses and a rename, so
/// that a reader never meets half a file. Error: the system's text.
Result<void> write_state(const std::filesystem::path& app_data_dir, const SyncState& state);

/// Waits for the state file's lock (fs::lock_for), which a sync run holds from reading the
/// state to writing it back, so that runs of two processes never overlap. Error: the OS text.
Result<fs::FileLock> lock_state(const std::filesystem::path& app_data_dir);

/// Removes the state file; every failure (a missing file included) is ignored.
void remove_state(const std::filesystem::path& app_data_dir);

/// Reads the documents' map refusing a repeated path ("duplicate field `{}`").
/// The default of an absent "docs": no documents.
struct NoDocs {
  operator DocStates() const { return {}; }
};

struct DocStatesCodec {
  static DocStates read(json::Source& source);
  static json::Ordered write(const DocStates& docs);
};

}  // namespace gl::sync

template <>
struct gl::json::Record<gl::sync::DocState> {
  static constexpr std::string_view kName = "DocState";
  static constexpr auto fields() {
    using T = gl::sync::DocState;
    return std::make_tuple(field("version", &T::version), field("hash", &T::hash));
  }
};

template <>
struct gl::json::Record<gl::sync::SyncState> {
  static constexpr std::string_view kName = "SyncState";
  static constexpr auto fields() {
    using T = gl::sync::SyncState;
    return std::make_tuple(
        field_or("server_version", &T::server_version, std::uint64_t{0}),
        gl::json::Field<T, gl::sync::DocStates, gl::sync::DocStatesCodec, gl::sync::NoDocs>{
            "docs", &T::docs, {}},
        field("last_sync", &T::last_sync));
  }
};
