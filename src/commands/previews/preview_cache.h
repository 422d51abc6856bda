// The preview cache: its folder, the key and names of its files, listing, the two cache
// commands' bodies, the start-up prune and the module's log function.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "commands/app.h"
#include "core/json/json_record.h"
#include "core/result.h"
#include "core/text/time.h"

namespace gl::previews {

inline constexpr std::int64_t kMaxAgeSeconds = 2'592'000;     // 30 days
inline constexpr std::uint64_t kMaxTotalBytes = 314'572'800;  // 300 MiB

/// The answer of both cache commands.
struct PreviewCacheInfo {
  std::uint64_t files = 0;
  std::uint64_t bytes = 0;
  std::string path;
};

/// One file of the cache folder.
struct CacheEntry {
  std::filesystem::path path;
  time::Timestamp modified;  // the start of 1970 when unreadable
  std::uint64_t size = 0;
};

/// Writes the INFO line "[Previews] {message}" through the debug logger (skipped when its
/// mutex is poisoned or logging is off).
void log(const App& app, const std::string& message);

/// The cache folder (app cache directory / "previews"), created when missing.
/// Errors: "Failed to resolve cache directory: {}", "Failed to create preview cache: {}".
Result<std::filesystem::path> cache_dir(const App& app);

/// SipHash-1-3 (keys 0, 0) over the path's bytes, 0xFF, size and whole seconds of the
/// modification time (u64 LE each) and the size in pixels (u32 LE).
std::uint64_t cache_key(const std::string& source_path, std::uint64_t size,
                        std::uint64_t modified_seconds, std::uint32_t target_px);
/// "{key:016x}_{px}.jpg" and "{key:016x}_{px}.part".
std::string finished_name(std::uint64_t key, std::uint32_t target_px);
std::string partial_name(std::uint64_t key, std::uint32_t target_px);

/// The folder's own entries that are files (links to files too), in listing order; entries
/// whose details cannot be read are left out; an unlistable folder gives nothing.
std::vector<CacheEntry> scan_cache(const std::filesystem::path& folder);

/// Sets the finished preview's modification time to now (access time untouched); failures
/// are ignored.
void renew(const std::filesystem::path& finished);

/// Partial files that a generation in this process is writing right now: the prune and the
/// clearing leave them alone. A Claim also serialises generations of one key.
class Generations {
 public:
  /// Held while one generation of one key runs; a second Claim of the same partial file
  /// waits until the first is gone.
  class Claim {
   public:
    Claim(Generations& owner, std::string partial);
    ~Claim();
    Claim(const Claim&) = delete;
    Claim& operator=(const Claim&) = delete;

   private:
    Generations& owner_;
    std::string partial_;
    std::shared_ptr<std::mutex> slot_;
  };

  /// Whether `partial` belongs to a generation that is running (or waiting to run).
  bool busy(const std::filesystem::path& partial) const;

  /// The one registry of this process.
  static Generations& instance();

 private:
  struct Slot {
    std::shared_ptr<std::mutex> mutex;
    unsigned users = 0;
  };
  mutable std::mutex mutex_;
  std::map<std::string, Slot> slots_;
};

/// Counts every file of the cache folder. Errors: those of cache_dir.
Result<PreviewCacheInfo> get_preview_cache_info(const App& app);

/// Removes every file of the cache folder (not the partial files of running generations),
/// logs "Cleared preview cache: {} files, {} bytes" and answers what it removed.
Result<PreviewCacheInfo> clear_preview_cache(const App& app);

/// The start-up clean-up: removes the legacy "thumbnails" folder, then stale files (".part",
/// or unused for more than 30 days), then the oldest files while the total is above 300 MiB;
/// logs what it did. Takes the time from time::now() once. Runs once per start, from the
/// start-up background tasks (src/main/startup_tasks.cpp).
void prune_preview_cache(const App& app);

}  // namespace gl::previews

template <>
struct gl::json::Record<gl::previews::PreviewCacheInfo> {
  static constexpr std::string_view kName = "PreviewCacheInfo";
  static constexpr auto fields() {
    using gl::previews::PreviewCacheInfo;
    return std::make_tuple(field("files", &PreviewCacheInfo::files),
                           field("bytes", &PreviewCacheInfo::bytes),
                           field("path", &PreviewCacheInfo::path));
  }
};
