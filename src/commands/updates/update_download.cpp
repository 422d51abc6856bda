// Streaming an update to a temporary file of the program's own beside its final
// name, hashing as it arrives, within a size cap and time limits, and keeping it
// only verified, under a name where nothing else is; the temporary file goes on
// every failure.
#include "commands/updates/update_download.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <system_error>
#include <utility>

#include "commands/updates/download_files.h"
#include "commands/updates/update_prefs.h"
#include "core/files/fs.h"
#include "core/runtime.h"
#include "core/safe_write/temporary_file.h"
#include "core/settings/settings.h"
#include "core/sha256.h"
#include "core/text/text.h"
#include "core/version.h"
#include "platform/http.h"
#include "platform/pending_journal_dir.h"

namespace gl::updates {

namespace {
constexpr auto kDownloadTimeout = std::chrono::seconds(1800);
// No release comes near this; it bounds a server that announces no length.
constexpr std::uint64_t kMaxUpdateBytes = 2ull * 1024 * 1024 * 1024;
// What a body may exceed the length its server announced by before it is cut.
constexpr std::uint64_t kAnnouncedSizeMargin = 1024 * 1024;
constexpr const char* kNoDigestText =
    "The update cannot be verified: a SHA-256 digest of 64 hexadecimal "
    "characters is required";
constexpr const char* kNotHttpsText = "Download failed: only https addresses are accepted";
constexpr const char* kCreateFolderText = "Cannot create Downloads folder: ";
constexpr const char* kFailedText = "Download failed: ";
constexpr const char* kWriteText = "Cannot write download: ";
constexpr const char* kInterruptedText = "Download interrupted: ";
constexpr const char* kMismatchText =
    "The downloaded file failed verification "
    "and was deleted. Please try again.";
constexpr const char* kFinaliseText = "Cannot finalise download: ";
constexpr const char* kSizeText = "The downloaded file has ";
constexpr const char* kSizeMiddle = " bytes where the release has ";
constexpr const char* kSizeEnd = ", and was deleted. Please try again.";

// The expected digest: trimmed, lower-cased, exactly 64 hexadecimal digits.
std::optional<std::string> expected_digest(const std::optional<std::string>& sha256) {
  if (!sha256) return std::nullopt;
  const std::string_view text = text::trim_bytes(*sha256);
  if (text.size() != 64) return std::nullopt;
  std::string digest;
  for (char c : text) {
    if (c >= 'A' && c <= 'F') c = static_cast<char>(c - 'A' + 'a');
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return std::nullopt;
    digest += c;
  }
  return digest;
}

std::string name_from_url(const std::string& url) {
  auto slash = url.rfind('/');
  return slash == std::string::npos ? url : url.substr(slash + 1);
}

std::string shown(const std::filesystem::path& path) { return text::to_utf8_lossy(path.native()); }

// Sends the progress events: one per whole percent while the length is known,
// one per chunk while it is not.
class Progress {
 public:
  Progress(const App& app, std::string filename) : app_(app), filename_(std::move(filename)) {}
  void start(std::optional<std::uint64_t> total) { total_ = total; }
  void chunk(std::uint64_t received) {
    events::DownloadProgress event{received, total_, std::nullopt, filename_};
    if (total_) {
      std::uint64_t total = std::max<std::uint64_t>(*total_, 1);
      // received * 100 / total without overflow for any size
      long double share = static_cast<long double>(received) * 100.0L / total;
      auto percent = static_cast<std::uint32_t>(std::min<long double>(share, 255.0L));
      if (last_ && *last_ == percent) return;
      last_ = percent;
      event.percent = percent;
    }
    app_.emit(events::kUpdateDownloadProgress, event);
  }
  void finish(std::uint64_t received) {
    app_.emit(events::kUpdateDownloadProgress,
              events::DownloadProgress{received, received, std::uint32_t{100}, filename_});
  }

 private:
  const App& app_;
  std::string filename_;
  std::optional<std::uint64_t> total_;
  std::optional<std::uint32_t> last_;
};

}  // namespace

http::Request download_request(const std::string& url) {
  http::Request request;
  request.url = url;
  request.headers.push_back({"User-Agent", kUserAgent});
  request.timeout = kDownloadTimeout;
  // A server may pause as long as the download may take: only the whole time is limited.
  request.idle_timeout = kDownloadTimeout;
  request.max_body_bytes = kMaxUpdateBytes;
  return request;
}

std::string url_for_log(std::string_view url) {
  return std::string(url.substr(0, url.find_first_of("?#")));
}

Result<std::string> download_update(App& app, const std::string& url,
                                    const std::optional<std::string>& filename,
                                    const std::optional<std::string>& sha256,
                                    std::optional<std::uint64_t> size) {
  // Nothing unverified is ever kept, so a release without a usable digest is
  // not fetched.
  auto expected = expected_digest(sha256);
  if (!expected) return fail(kNoDigestText);
  if (!settings::is_allowed_service_url(url)) return fail(kNotHttpsText);

  std::string name = safe_filename(filename ? *filename : name_from_url(url));
  auto folder = downloads_folder();
  if (auto made = fs::create_dir_all(folder); !made) return fail(kCreateFolderText + made.error());
  // A file at the release's name that does not hold it is the user's (a "report.pdf" of the
  // same name, an older download they keep): it stays, and the download takes a free name.
  auto target = download_target(folder, name, *expected, size);
  if (!target) return target.failure();
  const auto final_path = target->path;
  if (target->verified) {
    log(app, "Reusing verified download " + shown(final_path));
    return shown(final_path);
  }
  log(app, "Downloading " + url_for_log(url) + " to " + shown(final_path));

  const http::Request request = download_request(url);
  Progress progress(app, name);
  sha256::Digest digest;
  // A fresh name of the program's own, created exclusively and never through a link, and
  // journalled: a "NAME.part" of the user's (a browser's partial download of the same file)
  // or a link of that name is never opened, emptied or removed.
  fs::TemporaryFile part(final_path, platform::pending_journal_dir());
  bool part_created = false;
  std::uint64_t received = 0;
  std::uint64_t limit = kMaxUpdateBytes;
  std::optional<std::string> own_failure;  // why a handler stopped the transfer
  bool body_started = false;
  auto head = app.runtime().block_in_place([&] {
    return http::send_streamed(
        request,
        [&](const http::Head& head) {
          if (head.status < 200 || head.status > 299) {
            own_failure = kFailedText + ("HTTP status " + http::status_text(head.status));
            return false;
          }
          if (auto created = part.create(0644); !created) {
            own_failure = kWriteText + created.error();
            return false;
          }
          part_created = true;
          body_started = true;
          const auto announced = head.content_length();
          if (announced) limit = std::min(limit, *announced + kAnnouncedSizeMargin);
          progress.start(announced);
          return true;
        },
        [&](std::string_view chunk) {
          if (received + chunk.size() > limit) {
            own_failure = kInterruptedText + std::string(http::kReplyTooLargeText);
            return false;
          }
          if (auto written = fs::write_all(part.fd(), chunk); !written) {
            own_failure = kWriteText + written.error();
            return false;
          }
          digest.update(chunk);
          received += chunk.size();
          progress.chunk(received);
          return true;
        });
  });
  if (own_failure) return fail(*own_failure);
  if (!head) return fail((body_started ? kInterruptedText : kFailedText) + head.error());
  if (!part_created) {  // no head seen: a reply without a body still leaves an empty file
    if (auto created = part.create(0644); !created) return fail(kWriteText + created.error());
  }

  // The release's own size, where the page knows it, is checked as its digest is: a body of
  // another length is not the release, whatever the server announced.
  if (size && received != *size) {
    log(app, "Size mismatch for " + name + " (expected " + std::to_string(*size) + " bytes, got " +
                 std::to_string(received) + ")");
    return fail(kSizeText + std::to_string(received) + kSizeMiddle + std::to_string(*size) +
                kSizeEnd);
  }
  std::string got = digest.finish_hex();
  if (got != *expected) {
    log(app, "Checksum mismatch for " + name + " (expected " + *expected + ", got " + got + ")");
    return fail(kMismatchText);
  }
  // Whatever came to the final name since it was found free (the user's own file, a link,
  // another download) stays: the download then fails with "File exists".
  if (auto moved = part.commit_as_new(); !moved) return fail(kFinaliseText + moved.error());
  progress.finish(received);
  log(app, "Download complete: " + shown(final_path));
  return shown(final_path);
}

}  // namespace gl::updates
