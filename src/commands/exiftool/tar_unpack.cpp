// Safe tar.gz unpacking with libarchive's reader and our own writes: every folder on the way is
// opened relative to the one before with O_NOFOLLOW, so no link on disk is ever followed; the
// release goes into a staging folder first and into the install folder only once it is whole.
#include "commands/exiftool/tar_unpack.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "core/files/move_calls.h"
#include "core/files/temporary_names.h"
#include "core/os_error.h"
#include "core/unique_fd.h"

namespace gl::exiftool {
namespace {

constexpr const char* kUnsafeEntry = "Unsafe entry in the ExifTool archive: ";
constexpr const char* kTooManyEntries = "The ExifTool archive holds too many entries";
constexpr const char* kTooLarge = "The ExifTool archive unpacks to more than the allowed size";
// libarchive gives no text of its own for some damage (a GNU long-name header cut short).
constexpr const char* kDamaged = "The ExifTool archive is damaged or cut short";

// The reader's text of its last failure, or ours where it has none.
std::string reader_error(archive* reader) {
  const char* text = archive_error_string(reader);
  return text && *text ? std::string(text) : std::string(kDamaged);
}

// The name's components, or nothing when it is absolute or has a ".." component. "." and
// empty components (from "a//b" or a trailing "/") are dropped.
std::optional<std::vector<std::string>> components(std::string_view name) {
  if (name.empty() || name[0] == '/') return std::nullopt;
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= name.size()) {
    size_t end = name.find('/', start);
    if (end == std::string_view::npos) end = name.size();
    std::string_view part = name.substr(start, end - start);
    start = end + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") return std::nullopt;
    parts.emplace_back(part);
  }
  return parts;
}

// Opens (creating when missing) the folder `name` inside `parent`; a link (or a file) there
// refuses the entry `entry_name`.
Result<fs::UniqueFd> open_folder(int parent, const std::string& name,
                                 const std::string& entry_name) {
  if (::mkdirat(parent, name.c_str(), 0777) != 0 && errno != EEXIST) {
    return fail(last_os_error_text());
  }
  fs::UniqueFd fd(::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd) {
    const int error = errno;
    struct stat info;
    if (::fstatat(parent, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode)) {
      return fail(kUnsafeEntry + entry_name);
    }
    return fail(os_error_text(error));
  }
  return fd;
}

Result<void> write_entry(archive* reader, int folder, const std::string& name, mode_t mode,
                         const std::string& entry_name, std::uint64_t& allowance) {
  // O_NOFOLLOW: an existing link in the file's place is never written through.
  const fs::UniqueFd file(::openat(
      folder, name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, mode & 0777));
  if (!file) {
    if (errno == ELOOP) return fail(kUnsafeEntry + entry_name);
    return fail(last_os_error_text());
  }
  const int fd = file.get();
  const void* block = nullptr;
  size_t size = 0;
  la_int64_t offset = 0;
  for (;;) {
    const int status = archive_read_data_block(reader, &block, &size, &offset);
    if (status == ARCHIVE_EOF) break;
    if (status != ARCHIVE_OK) return fail(reader_error(reader));
    // Counted by where the block ends, so that a sparse entry cannot claim space by offset.
    const std::uint64_t end = static_cast<std::uint64_t>(offset) + size;
    if (offset < 0 || end > allowance) return fail(kTooLarge);
    if (::lseek(fd, offset, SEEK_SET) < 0) return fail(last_os_error_text());
    const char* data = static_cast<const char*>(block);
    while (size > 0) {
      const ssize_t written = ::write(fd, data, size);
      if (written < 0) {
        if (errno == EINTR) continue;
        return fail(last_os_error_text());
      }
      data += written;
      size -= static_cast<size_t>(written);
    }
  }
  struct stat info;
  if (::fstat(fd, &info) == 0) allowance -= std::min<std::uint64_t>(allowance, info.st_size);
  // The archive's permission bits, not the umask's leftovers (the script must stay executable).
  if (::fchmod(fd, mode & 0777) != 0) return fail(last_os_error_text());
  return ok();
}

// The staging folder of one unpack: ".grainledger-unpack-" and mkdtemp's six letters or digits.
constexpr std::string_view kStagingPrefix = ".grainledger-unpack-";
constexpr const char* kUnpacked = "new";  // what the archive unpacks to
constexpr const char* kReplaced = "old";  // folders of an earlier unpack that the new ones replace

bool is_staging_name(std::string_view name) { return fs::is_mkdtemp_name(name, kStagingPrefix); }

// A fresh folder inside the install folder, removed with everything in it however the unpack
// ends. Inside the install folder, so that moving its entries in is a rename.
class Staging {
 public:
  static Result<Staging> create(const std::filesystem::path& install_dir) {
    std::string pattern = (install_dir / (std::string(kStagingPrefix) + "XXXXXX")).string();
    if (!::mkdtemp(pattern.data())) return fail(last_os_error_text());
    Staging staging{std::filesystem::path(pattern)};
    for (const char* part : {kUnpacked, kReplaced}) {
      if (::mkdir((staging.path_ / part).c_str(), 0700) != 0) return fail(last_os_error_text());
    }
    return staging;
  }
  Staging(Staging&& other) noexcept : path_(std::exchange(other.path_, {})) {}
  Staging& operator=(Staging&&) = delete;
  ~Staging() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  std::filesystem::path unpacked() const { return path_ / kUnpacked; }
  std::filesystem::path replaced() const { return path_ / kReplaced; }

 private:
  explicit Staging(std::filesystem::path path) : path_(std::move(path)) {}
  std::filesystem::path path_;
};

// Staging folders left by an install that was killed: only one holding the install lock makes
// them, so any that the holder finds is no one's.
void remove_left_staging(const std::filesystem::path& install_dir) {
  std::error_code error;
  for (std::filesystem::directory_iterator it(install_dir, error), end; !error && it != end;
       it.increment(error)) {
    std::error_code ignored;
    if (is_staging_name(it->path().filename().native()) &&
        std::filesystem::is_directory(it->symlink_status(ignored))) {
      std::filesystem::remove_all(it->path(), ignored);
    }
  }
}

// Moves the unpacked top-level entry `name` into the install folder. A folder of that name
// (an earlier unpack of the same release) goes aside into `replaced` first, so that the new
// one takes its name whole; a file of that name is replaced by the rename. A link there is
// never replaced nor followed.
Result<void> move_in(const Staging& staging, const std::filesystem::path& install_dir,
                     const std::string& name) {
  const std::filesystem::path source = staging.unpacked() / name;
  const std::filesystem::path target = install_dir / name;
  std::error_code error;
  struct stat info;
  if (::lstat(target.c_str(), &info) == 0) {
    if (S_ISLNK(info.st_mode)) {
      std::error_code ignored;
      const bool folder =
          std::filesystem::is_directory(std::filesystem::symlink_status(source, ignored));
      return fail(kUnsafeEntry + name + (folder ? "/" : ""));
    }
    // The earlier folder takes the unpacked one's place in the staging folder, and goes with it
    // (as does the name it waits under where the file system cannot exchange two names).
    if (S_ISDIR(info.st_mode) &&
        std::filesystem::is_directory(std::filesystem::symlink_status(source, error))) {
      return swap_folders(source, target, staging.replaced() / name);
    }
    if (S_ISDIR(info.st_mode)) {
      const std::filesystem::path aside = staging.replaced() / name;
      if (::rename(target.c_str(), aside.c_str()) != 0) return fail(last_os_error_text());
    }
  } else if (errno != ENOENT) {
    return fail(last_os_error_text());
  }
  if (::rename(source.c_str(), target.c_str()) != 0) return fail(last_os_error_text());
  return ok();
}

}  // namespace

Result<void> swap_folders(const std::filesystem::path& a, const std::filesystem::path& b,
                          const std::filesystem::path& aside) {
  if (fs::rename_exchange(a.c_str(), b.c_str()) == 0) return ok();
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP && errno != EOPNOTSUPP) {
    return fail(last_os_error_text());
  }
  if (fs::rename_name(b.c_str(), aside.c_str()) != 0) return fail(last_os_error_text());
  if (fs::rename_name(a.c_str(), b.c_str()) != 0) {
    const std::string text = last_os_error_text();
    (void)fs::rename_name(aside.c_str(), b.c_str());  // put it back
    return fail(text);
  }
  if (fs::rename_name(aside.c_str(), a.c_str()) != 0) return fail(last_os_error_text());
  return ok();
}

Result<void> unpack_tar_gz(const std::filesystem::path& archive_path,
                           const std::filesystem::path& destination,
                           std::set<std::string>* top_level, const TarLimits& limits) {
  std::uint64_t allowance = limits.max_total_bytes;
  std::size_t entries = 0;
  std::unique_ptr<archive, decltype(&archive_read_free)> reader(archive_read_new(),
                                                                archive_read_free);
  archive_read_support_filter_gzip(reader.get());
  archive_read_support_format_tar(reader.get());
  if (archive_read_open_filename(reader.get(), archive_path.c_str(), 64 * 1024) != ARCHIVE_OK) {
    return fail(reader_error(reader.get()));
  }
  const fs::UniqueFd root(::open(destination.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!root) return fail(last_os_error_text());

  for (;;) {
    archive_entry* entry = nullptr;
    const int status = archive_read_next_header(reader.get(), &entry);
    if (status == ARCHIVE_EOF) break;
    if (status != ARCHIVE_OK && status != ARCHIVE_WARN) {
      return fail(reader_error(reader.get()));
    }
    if (++entries > limits.max_entries) return fail(kTooManyEntries);
    const char* raw_name = archive_entry_pathname(entry);
    const std::string name = raw_name ? raw_name : "";
    const mode_t type = archive_entry_filetype(entry);
    const bool is_dir = type == AE_IFDIR;
    const bool is_file = type == AE_IFREG && archive_entry_hardlink(entry) == nullptr;
    auto parts = components(name);
    if (!parts || (!is_dir && !is_file) || archive_entry_symlink(entry) != nullptr) {
      return fail(kUnsafeEntry + name);
    }
    if (parts->empty()) {
      if (is_dir) continue;  // "./" itself
      return fail(kUnsafeEntry + name);
    }
    if (top_level) top_level->insert(parts->front());
    // Walk down from the destination, one folder at a time, never through a link.
    fs::UniqueFd folder(::dup(root.get()));
    const size_t folders = is_dir ? parts->size() : parts->size() - 1;
    for (size_t i = 0; i < folders; ++i) {
      auto next = open_folder(folder.get(), (*parts)[i], name);
      if (!next) return next.failure();
      folder = std::move(next).value();
    }
    if (is_dir) continue;
    auto written = write_entry(reader.get(), folder.get(), parts->back(), archive_entry_perm(entry),
                               name, allowance);
    if (!written) return written;
  }
  return ok();
}

Result<std::set<std::string>> unpack_release(const std::filesystem::path& archive,
                                             const std::filesystem::path& install_dir,
                                             const std::set<std::string>& kept,
                                             const TarLimits& limits) {
  remove_left_staging(install_dir);
  auto staging = Staging::create(install_dir);
  if (!staging) return staging.failure();
  std::set<std::string> top_level;
  if (auto unpacked = unpack_tar_gz(archive, staging->unpacked(), &top_level, limits); !unpacked) {
    return unpacked.failure();
  }
  // The whole archive was taken: now, and only now, its entries come in.
  std::set<std::string> moved;
  for (const std::string& name : top_level) {
    if (kept.count(name) || fs::temporary_owner(name) || is_staging_name(name)) continue;
    if (auto done = move_in(*staging, install_dir, name); !done) return done.failure();
    moved.insert(name);
  }
  return moved;
}

}  // namespace gl::exiftool
