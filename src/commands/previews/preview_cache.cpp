// The preview cache folder and its files: keys, listing, renewal, clearing and the prune.
#include "commands/previews/preview_cache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <system_error>

#include "core/files/fs.h"
#include "core/os_error.h"
#include "core/text/text.h"
#include "platform/debug_logger.h"

namespace gl::previews {
namespace {

namespace stdfs = std::filesystem;

// Keeps previews as files in one cache folder, named by a hash of the photo's path, size,
// modification time and the pixel size asked for. cache_dir makes the folder, and scan_cache lists
// it for the counting, clearing and pruning code. Generations is the state shared between threads:
// a Claim registers a partial file for as long as it lives, and clearing and pruning pass over
// files that busy reports. renew stamps a preview on use, which makes the prune's order by
// modification time an order of last use.
constexpr const char* kPrefix = "[Previews] ";
constexpr const char* kFolderName = "previews";
constexpr const char* kLegacyFolderName = "thumbnails";
constexpr const char* kPartialExtension = "part";
constexpr const char* kUnresolved = "Failed to resolve cache directory: ";
constexpr const char* kUnknownPath = "unknown path";
constexpr const char* kCreateFailed = "Failed to create preview cache: ";

// b must stay within 1 to 63: a shift by 64 is undefined for a 64-bit value.
std::uint64_t rotl(std::uint64_t x, int b) { return (x << b) | (x >> (64 - b)); }

struct SipState {
  std::uint64_t v0 = 0x736f6d6570736575ull, v1 = 0x646f72616e646f6dull, v2 = 0x6c7967656e657261ull,
                v3 = 0x7465646279746573ull;  // keys 0, 0
  void round() {
    v0 += v1;
    v1 = rotl(v1, 13);
    v1 ^= v0;
    v0 = rotl(v0, 32);
    v2 += v3;
    v3 = rotl(v3, 16);
    v3 ^= v2;
    v0 += v3;
    v3 = rotl(v3, 21);
    v3 ^= v0;
    v2 += v1;
    v1 = rotl(v1, 17);
    v1 ^= v2;
    v2 = rotl(v2, 32);
  }
  void compress(std::uint64_t m) {
    v3 ^= m;
    round();  // one compression round
    v0 ^= m;
  }
};

// Full blocks of 8 bytes are read lowest byte first, so the hash does not depend on the machine's
// byte order. The last block holds the 0 to 7 bytes left over, with the length's low byte on top:
// 13 bytes give one full block, then a block of 5 bytes with 13 in its top byte.
std::uint64_t siphash13(const std::string& bytes) {
  SipState s;
  const std::size_t n = bytes.size();
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    std::uint64_t m = 0;
    for (int k = 7; k >= 0; --k) m = (m << 8) | p[i + k];
    s.compress(m);
  }
  std::uint64_t last = static_cast<std::uint64_t>(n & 0xFF) << 56;
  for (std::size_t k = 0; i + k < n; ++k) last |= static_cast<std::uint64_t>(p[i + k]) << (8 * k);
  s.compress(last);
  s.v2 ^= 0xFF;
  for (int r = 0; r < 3; ++r) s.round();  // three finalisation rounds
  return s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
}

void append_le(std::string& out, std::uint64_t value, int bytes) {
  for (int k = 0; k < bytes; ++k) out.push_back(static_cast<char>((value >> (8 * k)) & 0xFF));
}

std::string hex16(std::uint64_t key) {
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(key));
  return text;
}

time::Timestamp to_timestamp(const struct timespec& t) {
  return time::Timestamp{std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec)};
}

// Looks at the text after the last dot, so "a.part" is partial and "a.part.jpg" is not.
bool is_partial(const stdfs::path& path) {
  const std::string name = path.filename().string();
  const auto dot = name.rfind('.');
  return dot != std::string::npos &&
         name.compare(dot + 1, std::string::npos, kPartialExtension) == 0;
}

std::string folder_text(const stdfs::path& folder) { return text::to_utf8_lossy(folder.string()); }

}  // namespace

void log(const App& app, const std::string& message) {
  app.log(debug::LogLevel::kInfo, kPrefix + message);
}

Result<stdfs::path> cache_dir(const App& app) {
  const stdfs::path base = app.app_cache_dir();
  if (base.empty()) return fail(std::string(kUnresolved) + kUnknownPath);
  const stdfs::path folder = base / kFolderName;
  if (auto made = fs::create_dir_all(folder); !made) return fail(kCreateFailed + made.error());
  return folder;
}

std::uint64_t cache_key(const std::string& source_path, std::uint64_t size,
                        std::uint64_t modified_seconds, std::uint32_t target_px) {
  std::string message = source_path;
  // UTF-8 text never contains this byte, so it marks the path's end; the numbers after it have
  // fixed widths, 20 bytes in all.
  message.push_back(static_cast<char>(0xFF));
  append_le(message, size, 8);
  append_le(message, modified_seconds, 8);
  append_le(message, target_px, 4);
  return siphash13(message);
}

std::string finished_name(std::uint64_t key, std::uint32_t target_px) {
  return hex16(key) + "_" + std::to_string(target_px) + ".jpg";
}

// The ending has to match kPartialExtension, or is_partial would take a half-written file for a
// finished one.
std::string partial_name(std::uint64_t key, std::uint32_t target_px) {
  return hex16(key) + "_" + std::to_string(target_px) + ".part";
}

std::vector<CacheEntry> scan_cache(const stdfs::path& folder) {
  std::vector<CacheEntry> entries;
  std::error_code error;
  for (stdfs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    struct stat info;
    const stdfs::path path = it->path();
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
    CacheEntry entry;
    entry.path = path;
    // Times before 1970 count as its start, which puts such files among the oldest for the prune.
    entry.modified = info.st_mtim.tv_sec >= 0 ? to_timestamp(info.st_mtim) : time::Timestamp{};
    entry.size = static_cast<std::uint64_t>(info.st_size);
    entries.push_back(std::move(entry));
  }
  return entries;
}

void renew(const stdfs::path& finished) {
  // No O_CREAT: a preview removed in the meantime must not come back as an empty file.
  const fs::UniqueFd fd(::open(finished.c_str(), O_WRONLY | O_CLOEXEC));
  if (!fd) return;
  const auto now = time::now().time_since_epoch();
  const auto seconds = std::chrono::floor<std::chrono::seconds>(now);
  const struct timespec times[2] = {
      {0, UTIME_OMIT},
      {static_cast<time_t>(seconds.count()),
       static_cast<long>(
           std::chrono::duration_cast<std::chrono::nanoseconds>(now - seconds).count())}};
  (void)::futimens(fd.get(), times);
}

Generations::Claim::Claim(Generations& owner, std::string partial)
    : owner_(owner), partial_(std::move(partial)) {
  {
    std::lock_guard lock(owner_.mutex_);
    Slot& slot = owner_.slots_[partial_];
    if (!slot.mutex) slot.mutex = std::make_shared<std::mutex>();
    // users counts waiting claims as well as the running one, so the slot, and with it the mutex
    // they share, stays until the last is gone.
    ++slot.users;
    slot_ = slot.mutex;
  }
  // Locked only after the registry's mutex is released: waiting here with it held would keep the
  // running claim's destructor from getting it, and neither would ever go on.
  slot_->lock();
}

Generations::Claim::~Claim() {
  slot_->unlock();
  std::lock_guard lock(owner_.mutex_);
  auto it = owner_.slots_.find(partial_);
  // With two claims on one file, the first to leave brings users from 2 to 1 and the slot stays;
  // the second brings it to 0 and erases it.
  if (it != owner_.slots_.end() && --it->second.users == 0) owner_.slots_.erase(it);
}

bool Generations::busy(const stdfs::path& partial) const {
  std::lock_guard lock(mutex_);
  return slots_.count(partial.string()) != 0;
}

Generations& Generations::instance() {
  static Generations generations;
  return generations;
}

Result<PreviewCacheInfo> get_preview_cache_info(const App& app) {
  auto folder = cache_dir(app);
  if (!folder) return folder.failure();
  PreviewCacheInfo info;
  for (const auto& entry : scan_cache(*folder)) {
    ++info.files;
    info.bytes += entry.size;
  }
  info.path = folder_text(*folder);
  return info;
}

Result<PreviewCacheInfo> clear_preview_cache(const App& app) {
  auto folder = cache_dir(app);
  if (!folder) return folder.failure();
  PreviewCacheInfo info;
  auto& generations = Generations::instance();
  for (const auto& entry : scan_cache(*folder)) {
    if (is_partial(entry.path) && generations.busy(entry.path)) continue;
    if (::unlink(entry.path.c_str()) != 0) continue;
    ++info.files;
    info.bytes += entry.size;
  }
  log(app, "Cleared preview cache: " + std::to_string(info.files) + " files, " +
               std::to_string(info.bytes) + " bytes");
  info.path = folder_text(*folder);
  return info;
}

void prune_preview_cache(const App& app) {
  if (const stdfs::path base = app.app_cache_dir(); !base.empty()) {
    const stdfs::path legacy = base / kLegacyFolderName;
    std::error_code error;
    // symlink_status looks at a link itself, so a link whose target is gone is still found;
    // remove_all then removes the link and not what it points to.
    if (stdfs::exists(stdfs::symlink_status(legacy, error))) {
      stdfs::remove_all(legacy, error);
      if (error) {
        log(app, "Could not remove legacy cache: " + os_error_text(error.value()));
      } else {
        log(app, "Removed legacy cache: " + legacy.string());
      }
    }
  }
  auto folder = cache_dir(app);
  if (!folder) {
    log(app, "Prune skipped: " + folder.error());
    return;
  }
  const time::Timestamp now = time::now();
  auto& generations = Generations::instance();
  std::vector<CacheEntry> kept;
  std::uint64_t stale = 0;
  for (auto& entry : scan_cache(*folder)) {
    const bool partial = is_partial(entry.path);
    // An age of exactly 2,592,000 seconds is not old yet, and a file stamped in the future is not
    // old either.
    const bool old =
        entry.modified <= now && now - entry.modified > std::chrono::seconds(kMaxAgeSeconds);
    // A partial file of a generation running right now is its work in progress, not a leftover.
    if (partial && generations.busy(entry.path)) continue;
    if ((partial || old) && ::unlink(entry.path.c_str()) == 0) {
      ++stale;
      continue;
    }
    // Files that could not be removed land here too, so their size still counts towards the total.
    kept.push_back(std::move(entry));
  }
  std::stable_sort(kept.begin(), kept.end(), [](const CacheEntry& a, const CacheEntry& b) {
    return a.modified < b.modified;
  });
  std::uint64_t total = 0;
  for (const auto& entry : kept) total += entry.size;
  std::uint64_t over_size = 0;
  for (const auto& entry : kept) {
    if (total <= kMaxTotalBytes) break;
    if (is_partial(entry.path) && generations.busy(entry.path)) continue;
    // Only a successful removal lowers the total. With 320 MiB kept and the oldest files at 15 and
    // 10 MiB, the total goes to 305, then 295, and the loop stops; had the first removal failed,
    // the next oldest files would have to make up for it.
    if (::unlink(entry.path.c_str()) == 0) {
      total -= entry.size;
      ++over_size;
    }
  }
  log(app, "Prune complete: removed " + std::to_string(stale) + " stale, " +
               std::to_string(over_size) + " over-size; cache now " + std::to_string(total) +
               " bytes");
}

}  // namespace gl::previews
