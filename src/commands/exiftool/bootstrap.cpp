// The ExifTool bootstrap: release lookup, verified download, safe unpacking, installation.
#include "commands/exiftool/bootstrap.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "commands/exiftool/release_fetch.h"
#include "commands/exiftool/tar_unpack.h"
#include "core/files/fs.h"
#include "core/files/move_calls.h"
#include "core/files/temporary_names.h"
#include "core/json/json.h"
#include "core/os_error.h"
#include "core/safe_write/temporary_file.h"
#include "core/settings/settings.h"
#include "core/test_seam.h"
#include "core/text/text.h"
#include "platform/pending_journal_dir.h"

namespace gl::exiftool {
namespace {

constexpr const char* kNoAppDataDir = "no app data dir";
constexpr const char* kNoDownloadUrl = "no download_url";
constexpr const char* kScriptNotFound = "exiftool script not found";
constexpr const char* kBootstrapFailedToRun = "bootstrapped ExifTool failed to run";
constexpr const char* kNoChecksum =
    "The ExifTool release has no valid SHA-256 checksum; nothing was downloaded";
constexpr const char* kChecksumMismatch =
    "The downloaded ExifTool archive failed its integrity check (SHA-256 mismatch)";
constexpr const char* kBodyDecodeFailed = "error decoding response body: ";

constexpr const char* kDownloadUrlKey = "download_url";
constexpr const char* kChecksumKey = "checksum_sha256";
constexpr const char* kDownloadFile = "exiftool.tar.gz";
constexpr const char* kLibFolder = "lib";
constexpr const char* kScriptName = "exiftool";
constexpr std::string_view kReleasePrefix = "Image-ExifTool-";
// Beside the install folder, followed by mkdtemp's six letters or digits: the tree a new
// release is put together in, and the name the earlier installation waits under while the
// tree takes the folder's place where the file system cannot exchange two names (the tree's
// own six).
constexpr std::string_view kTreePrefix = ".bin.grainledger-install-";
constexpr std::string_view kEarlierPrefix = ".bin.grainledger-earlier-";
constexpr std::string_view kMkdtempTemplate = "XXXXXX";

TestSeam<void(InstallStep)> install_step_seam;

void at_step(InstallStep step) {
  install_step_seam.call([](InstallStep) {}, step);
}

// Bootstraps of this process wait here; other processes wait on the lock file.
std::mutex& process_lock() {
  static std::mutex mutex;
  return mutex;
}

// What tells one state of the installed script from another: any rewrite, replacement or
// change of its mode gives a new value.
struct FileState {
  dev_t device;
  ino_t inode;
  off_t size;
  mode_t mode;
  timespec modified;
  timespec changed;

  bool operator==(const FileState& other) const {
    return device == other.device && inode == other.inode && size == other.size &&
           mode == other.mode && modified.tv_sec == other.modified.tv_sec &&
           modified.tv_nsec == other.modified.tv_nsec && changed.tv_sec == other.changed.tv_sec &&
           changed.tv_nsec == other.changed.tv_nsec;
  }
};

// The script's state when it is a regular file (not followed through a link).
std::optional<FileState> state_of(const std::filesystem::path& script) {
  struct stat info;
  if (::lstat(script.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  return FileState{info.st_dev,  info.st_ino,  info.st_size,
                   info.st_mode, info.st_mtim, info.st_ctim};
}

// The installed scripts that answered "-ver" in this process, as they were then. A script is
// run with "-ver" again only once its file has changed: otherwise every photo would pay a
// second Perl start.
class VerifiedScripts {
 public:
  bool holds(const std::filesystem::path& script) {
    auto state = state_of(script);
    if (!state) return false;
    std::lock_guard lock(mutex_);
    auto found = verified_.find(script);
    return found != verified_.end() && found->second == *state;
  }
  void remember(const std::filesystem::path& script, const FileState& state) {
    std::lock_guard lock(mutex_);
    verified_.insert_or_assign(script, state);
  }

 private:
  std::mutex mutex_;
  std::map<std::filesystem::path, FileState> verified_;
};

VerifiedScripts& verified_scripts() {
  static VerifiedScripts scripts;
  return scripts;
}

// Runs the script with "-ver"; remembers it as it was before the run when it answered.
bool answers_version(const std::filesystem::path& script) {
  auto before = state_of(script);
  if (!before) return false;
  auto output = run(script, {"-ver"}, Folder::kInherit);
  if (!output || !output->ok()) return false;
  verified_scripts().remember(script, *before);
  return true;
}

bool is_sha256_hex(const std::string& text) {
  return text.size() == 64 && std::all_of(text.begin(), text.end(),
                                          [](unsigned char c) { return std::isxdigit(c) != 0; });
}

struct Release {
  std::string download_url;
  std::string sha256;
};

Result<Release> look_up_release() {
  auto body = fetch_text(settings::exiftool_release_url());
  if (!body) return body.failure();
  auto answer = json::parse(*body);
  if (!answer) return fail(kBodyDecodeFailed + answer.error());
  const json::Value& record = *answer;
  if (!record.is_object()) return fail(kNoDownloadUrl);
  auto url = record.find(kDownloadUrlKey);
  if (url == record.end() || !url->is_string()) return fail(kNoDownloadUrl);
  auto checksum = record.find(kChecksumKey);
  if (checksum == record.end() || !checksum->is_string() ||
      !is_sha256_hex(checksum->get<std::string>())) {
    return fail(kNoChecksum);
  }
  return Release{url->get<std::string>(), text::ascii_lower(checksum->get<std::string>())};
}

// The folder of this archive's release that holds both the script and its library.
Result<std::optional<std::filesystem::path>> find_release(const std::filesystem::path& dir,
                                                          const std::set<std::string>& unpacked) {
  std::error_code error;
  std::filesystem::directory_iterator it(dir, error);
  if (error) return fail(os_error_text(error.value()));
  for (; it != std::filesystem::directory_iterator(); it.increment(error)) {
    if (error) return fail(os_error_text(error.value()));
    const auto& path = it->path();
    const std::string name = path.filename().string();
    if (!unpacked.count(name)) continue;  // only what this archive brought, not an old release
    if (text::to_utf8_lossy(name).rfind(kReleasePrefix, 0) != 0) continue;
    std::error_code ignored;
    if (!std::filesystem::is_directory(std::filesystem::symlink_status(path, ignored))) continue;
    if (std::filesystem::exists(std::filesystem::symlink_status(path / kScriptName, ignored)) &&
        std::filesystem::exists(std::filesystem::symlink_status(path / kLibFolder, ignored))) {
      return std::optional<std::filesystem::path>(path);
    }
  }
  if (error) return fail(os_error_text(error.value()));
  return std::optional<std::filesystem::path>();
}

Result<void> install_script(const std::filesystem::path& source,
                            const std::filesystem::path& target) {
  std::error_code error;
  std::filesystem::rename(source, target, error);
  if (error) {
    std::filesystem::copy_file(source, target, std::filesystem::copy_options::overwrite_existing,
                               error);
    if (error) return fail(os_error_text(error.value()));
    std::error_code ignored;
    std::filesystem::remove(source, ignored);
  }
  if (::chmod(target.c_str(), 0755) != 0) return fail(last_os_error_text());
  return ok();
}

// The folder a new release is put together in, beside the install folder, whose place it
// then takes whole; removed with whatever it holds (the earlier release, once swapped) however
// the install ends.
class ReleaseTree {
 public:
  static Result<ReleaseTree> create(const std::filesystem::path& install_dir) {
    std::string pattern =
        (install_dir.parent_path() / (std::string(kTreePrefix) + std::string(kMkdtempTemplate)))
            .string();
    if (!::mkdtemp(pattern.data())) return fail(last_os_error_text());
    return ReleaseTree(std::filesystem::path(pattern));
  }
  ReleaseTree(ReleaseTree&& other) noexcept : path_(std::exchange(other.path_, {})) {}
  ReleaseTree& operator=(ReleaseTree&&) = delete;
  ~ReleaseTree() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  explicit ReleaseTree(std::filesystem::path path) : path_(std::move(path)) {}
  std::filesystem::path path_;
};

// The name the installation at `install_dir` waits under while `tree` takes its place.
std::filesystem::path earlier_name(const std::filesystem::path& tree) {
  const std::string name = tree.filename().native();
  return tree.parent_path() /
         (std::string(kEarlierPrefix) + name.substr(name.size() - kMkdtempTemplate.size()));
}

// What an install that was killed left beside the install folder (only one holding the
// install lock makes these): an earlier installation set aside goes back to the folder's name
// when the folder is missing or empty (the kill came before the new tree took the name), and
// goes otherwise; then every tree goes, a new release's or the earlier one's.
void tidy_left_install(const std::filesystem::path& install_dir) {
  const std::filesystem::path parent = install_dir.parent_path();
  std::vector<std::filesystem::path> earlier;
  std::vector<std::filesystem::path> trees;
  std::error_code error;
  for (std::filesystem::directory_iterator it(parent, error), end; !error && it != end;
       it.increment(error)) {
    std::error_code ignored;
    if (!std::filesystem::is_directory(it->symlink_status(ignored))) continue;
    const std::string name = it->path().filename().native();
    if (fs::is_mkdtemp_name(name, kEarlierPrefix)) earlier.push_back(it->path());
    if (fs::is_mkdtemp_name(name, kTreePrefix)) trees.push_back(it->path());
  }
  for (const auto& aside : earlier) {
    // A rename replaces a missing or empty folder only; one holding a release stays.
    if (fs::rename_name(aside.c_str(), install_dir.c_str()) == 0) continue;
    if (errno != ENOTEMPTY && errno != EEXIST) continue;  // kept for a later start
    std::error_code ignored;
    std::filesystem::remove_all(aside, ignored);
  }
  for (const auto& tree : trees) {
    std::error_code ignored;
    std::filesystem::remove_all(tree, ignored);
  }
}

// Moves what the install folder holds beside the installed script and library (the unpacked
// releases, anything of the user's) into `tree`, which is to take the folder's place.
Result<void> carry_over(const std::filesystem::path& install_dir,
                        const std::filesystem::path& tree) {
  std::error_code error;
  std::vector<std::filesystem::path> names;
  for (std::filesystem::directory_iterator it(install_dir, error), end; !error && it != end;
       it.increment(error)) {
    const auto name = it->path().filename();
    if (name != kScriptName && name != kLibFolder) names.push_back(name);
  }
  if (error) return fail(os_error_text(error.value()));
  for (const auto& name : names) {
    if (::rename((install_dir / name).c_str(), (tree / name).c_str()) != 0) {
      return fail(last_os_error_text());
    }
  }
  return ok();
}

// Installs the release unpacked at `release` into the install folder in one step: a new tree
// holding the script and a copy of its library (and what the folder held beside them) is put
// together beside the folder and checked with "-ver", then swapped with the folder whole, so
// that a kill at any moment leaves the earlier installation whole or the new one whole.
Result<void> put_in_place(const std::filesystem::path& release, const std::filesystem::path& dir) {
  auto tree = ReleaseTree::create(dir);
  if (!tree) return tree.failure();
  // The install folder's own mode (made as any new folder is), not mkdtemp's 0700.
  struct stat folder;
  if (::stat(dir.c_str(), &folder) != 0 ||
      ::chmod(tree->path().c_str(), folder.st_mode & 07777) != 0) {
    return fail(last_os_error_text());
  }
  if (auto copied = copy_dir_recursive(release / kLibFolder, tree->path() / kLibFolder); !copied) {
    return copied.failure();
  }
  const auto script = tree->path() / kScriptName;
  if (auto installed = install_script(release / kScriptName, script); !installed) {
    return installed.failure();
  }
  at_step(InstallStep::kTreeBuilt);
  // Checked where it stands: the script finds its library beside itself.
  auto check = run(script, {"-ver"}, Folder::kInherit);
  if (!check) return check.failure();
  if (!check->ok()) return fail(kBootstrapFailedToRun);
  at_step(InstallStep::kChecked);
  if (auto carried = carry_over(dir, tree->path()); !carried) return carried.failure();
  at_step(InstallStep::kCarriedOver);
  // The earlier installation takes the tree's name, and goes with it; where it waits for that
  // name without an exchange, the next bootstrap finds it should a kill come first.
  if (auto swapped = swap_folders(tree->path(), dir, earlier_name(tree->path())); !swapped) {
    return swapped.failure();
  }
  at_step(InstallStep::kSwapped);
  return ok();
}

Result<std::filesystem::path> download_and_install(const Places& places) {
  const auto dir = install_dir(places);
  auto release = look_up_release();
  if (!release) return release.failure();

  std::set<std::string> unpacked;
  {
    // A fresh file of the program's own beside the archive's name, never one that is there
    // (nor a link of that name), journalled until it goes with `archive`, unpacked or not.
    fs::TemporaryFile archive(dir / kDownloadFile, platform::pending_journal_dir());
    auto digest = fetch_to_file(release->download_url, archive);
    if (!digest) return digest.failure();
    if (*digest != release->sha256) return fail(kChecksumMismatch);
    // Unpacked beside the install, and moved in only once the whole archive was taken: a
    // refused one leaves the installed script and library as they were. The archive's own
    // entries of those names never replace them; only the release's folder does, below. The
    // top-level names moved in tell the new release from an older one left beside it.
    auto moved = unpack_release(archive.path(), dir, {kScriptName, kLibFolder, kDownloadFile});
    if (!moved) return moved.failure();
    unpacked = std::move(moved).value();
  }
  at_step(InstallStep::kUnpacked);

  auto found = find_release(dir, unpacked);
  if (!found) return found.failure();
  if (!*found) return fail(kScriptNotFound);
  if (auto placed = put_in_place(**found, dir); !placed) return placed.failure();

  const auto script = installed_script(places);
  if (const auto installed_state = state_of(script)) {
    verified_scripts().remember(script, *installed_state);
  }
  return script;
}

}  // namespace

void set_install_step_for_testing(std::function<void(InstallStep)> hook) {
  install_step_seam.set(std::move(hook));
}

Result<std::filesystem::path> bootstrap(const Places& places) {
  if (places.bundle_data_dir.empty()) return fail(kNoAppDataDir);
  // The script this process has already seen answer, unchanged since: no lock, no run.
  if (const auto script = installed_script(places); verified_scripts().holds(script)) {
    return script;
  }
  const auto dir = install_dir(places);
  if (auto made = fs::create_dir_all(dir); !made) return made.failure();

  std::lock_guard in_process(process_lock());
  // Bounded: an installation stuck in another process must not hold every ExifTool user of
  // this one up for good ("{install dir} is in use by another GrainLedger; try again").
  auto across_processes = fs::lock_for(dir);
  if (!across_processes) return across_processes.failure();

  // A script installed earlier, or by the bootstrap this one waited for, is taken as it is;
  // what an install killed part way left goes, the installation it set aside back in place.
  tidy_left_install(dir);
  const auto script = installed_script(places);
  if (answers_version(script)) return script;
  return download_and_install(places);
}

}  // namespace gl::exiftool
