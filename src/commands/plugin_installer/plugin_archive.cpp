// Reading the plug-in's ZIP archive with libarchive and writing its files.
#include "commands/plugin_installer/plugin_archive.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <vector>

#include "core/files/fs.h"
#include "core/os_error.h"

namespace gl::plugin_installer {

namespace {
// Unpacks one folder of a ZIP archive into a destination, within caps on entries and bytes.
// unpack_plugin_archive walks the headers in archive order, has plugin_relative_name turn each raw
// name into a path below the folder or refuse it, and passes regular files to write_entry. The
// files share one byte allowance, and an entry's data must be read before the next header is asked
// for, since both come from the same reader. An error ends the run and leaves what was already
// written in the destination; the installer unpacks into a staging folder that it removes.
constexpr const char* kOpenZipText = "Failed to open zip file: ";
constexpr const char* kReadZipText = "Failed to read zip archive: ";
constexpr const char* kReadEntryText = "Failed to read file from archive: ";
constexpr const char* kCreateDirText = "Failed to create directory: ";
constexpr const char* kCreateParentText = "Failed to create parent directory: ";
constexpr const char* kCreateFileText = "Failed to create file: ";
constexpr const char* kExtractText = "Failed to extract file: ";
constexpr const char* kPermissionsText = "Failed to set permissions: ";
constexpr const char* kTooManyEntriesText = "the archive holds too many entries";
constexpr const char* kTooLargeText = "the archive unpacks to more than the allowed size";
constexpr mode_t kFileMode = 0755;

struct ArchiveCloser {
  void operator()(archive* a) const { archive_read_free(a); }
};

std::string archive_text(archive* a) {
  // libarchive gives null when it has recorded no message, and a std::string must not be built
  // from null.
  const char* text = archive_error_string(a);
  return text ? text : "unknown archive error";
}

// A name part that could mean something else on another system (a backslash, a control
// character) is never unpacked.
bool is_plain_component(std::string_view part) {
  // Unsigned, so that UTF-8 bytes from 0x80 up pass; as signed chars they would be negative and
  // fall below 0x20.
  for (unsigned char c : part) {
    if (c < 0x20 || c == 0x7F || c == '\\') return false;
  }
  return true;
}

// Streams the current entry's data into `path` (created fresh, mode 0755), counting bytes
// against the remaining allowance.
Result<void> write_entry(archive* a, const std::filesystem::path& path, std::uint64_t& allowance) {
  std::error_code ignored;
  // A failed removal is not reported here: if something still holds the name, O_EXCL makes the
  // open below fail.
  std::filesystem::remove(path, ignored);  // never write through what is there
  const fs::UniqueFd file(
      ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!file) return fail(kCreateFileText + os_error_text(errno));
  const int fd = file.get();
  std::vector<char> buffer(65536);
  for (;;) {
    la_ssize_t got = archive_read_data(a, buffer.data(), buffer.size());
    if (got < 0) return fail(kExtractText + archive_text(a));
    if (got == 0) break;
    // Checked before writing, so the chunk that would pass the cap is not written. With 100 bytes
    // left, a chunk of 100 passes and leaves 0; one of 101 fails.
    if (static_cast<std::uint64_t>(got) > allowance)
      return fail(std::string(kExtractText) + kTooLargeText);
    allowance -= static_cast<std::uint64_t>(got);
    for (la_ssize_t done = 0; done < got;) {
      ssize_t written = ::write(fd, buffer.data() + done, static_cast<std::size_t>(got - done));
      if (written < 0) {
        if (errno == EINTR) continue;
        return fail(kExtractText + os_error_text(errno));
      }
      done += written;
    }
  }
  struct stat info;
  if (::fstat(fd, &info) != 0) return fail("Failed to read file metadata: " + os_error_text(errno));
  // Done last and on the open descriptor: the file stays private until its content is complete,
  // and the umask, which narrows the mode given to open, does not apply.
  if (::fchmod(fd, kFileMode) != 0) return fail(kPermissionsText + os_error_text(errno));
  return ok();
}
}  // namespace

std::optional<std::string> plugin_relative_name(std::string_view entry_name) {
  const std::string_view prefix = std::string_view(kPluginFolder);
  if (entry_name.substr(0, prefix.size()) != prefix) return std::nullopt;
  std::string_view rest = entry_name.substr(prefix.size());
  if (rest.empty()) return std::string();
  if (rest.front() != '/') return std::nullopt;  // "GrainLedger_LR_Plugin.lrdevpluginX/…"
  rest.remove_prefix(1);
  // "." and empty parts stay where they are, ".." goes back one part: what stays inside the
  // plug-in folder is unpacked where it leads, what would lead above it is skipped.
  std::vector<std::string_view> parts;
  // With the folder's name taken off, "lib/./a/../x.lua" pushes lib and a, drops a at "..", and
  // gives "lib/x.lua"; "a/../../x" has nothing left to drop at its second ".." and is refused.
  for (std::string_view left = rest;;) {
    const auto slash = left.find('/');
    const std::string_view part = left.substr(0, slash);
    if (!is_plain_component(part)) return std::nullopt;
    if (part == "..") {
      if (parts.empty()) return std::nullopt;
      parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    if (slash == std::string_view::npos) break;
    left.remove_prefix(slash + 1);
  }
  std::string kept;
  for (std::string_view part : parts) {
    if (!kept.empty()) kept += '/';
    kept += part;
  }
  return kept;
}

Result<void> unpack_plugin_archive(const std::filesystem::path& archive_path,
                                   const std::filesystem::path& destination,
                                   const UnpackLimits& limits) {
  const fs::UniqueFd file(::open(archive_path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!file) return fail(kOpenZipText + os_error_text(errno));
  std::unique_ptr<archive, ArchiveCloser> reader(archive_read_new());
  archive_read_support_format_zip_seekable(reader.get());
  if (archive_read_open_fd(reader.get(), file.get(), 65536) != ARCHIVE_OK)
    return fail(kReadZipText + archive_text(reader.get()));

  std::uint64_t allowance = limits.max_total_bytes;
  std::size_t entries = 0;
  for (;;) {
    archive_entry* entry = nullptr;
    int status = archive_read_next_header(reader.get(), &entry);
    if (status == ARCHIVE_EOF) break;
    // ARCHIVE_WARN lies below ARCHIVE_OK and the harsher codes lie lower still, so an entry that
    // came with a mere warning goes on.
    if (status < ARCHIVE_WARN) return fail(kReadEntryText + archive_text(reader.get()));
    // Counted before any filtering, so skipped entries use up the cap too; with the default limits
    // the 10001st entry fails.
    if (++entries > limits.max_entries)
      return fail(std::string(kReadZipText) + kTooManyEntriesText);
    const char* raw_name = archive_entry_pathname(entry);
    if (!raw_name) continue;
    auto name = plugin_relative_name(raw_name);
    if (!name) continue;  // outside the plug-in folder, or not a safe name
    auto type = archive_entry_filetype(entry);
    // A name ending in '/' counts as a folder whatever its type says. back() has a character to
    // read, since a name that got this far begins with the folder's name.
    bool is_folder = type == AE_IFDIR || std::string_view(raw_name).back() == '/';
    // An empty name is the plug-in folder itself. A regular file of that name is skipped below, or
    // write_entry would try to remove the destination.
    auto target = name->empty() ? destination : destination / *name;
    if (is_folder) {
      if (auto made = fs::create_dir_all(target); !made) return fail(kCreateDirText + made.error());
      continue;
    }
    // Only regular files: links (symbolic or hard) and devices are never made.
    if (type != AE_IFREG || archive_entry_hardlink(entry) || name->empty()) continue;
    if (auto made = fs::create_dir_all(target.parent_path()); !made)
      return fail(kCreateParentText + made.error());
    if (auto written = write_entry(reader.get(), target, allowance); !written) return written;
  }
  return ok();
}

}  // namespace gl::plugin_installer
