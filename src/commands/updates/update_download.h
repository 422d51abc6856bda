// The verified download of an update into the Downloads folder, with progress
// events.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "commands/app.h"
#include "core/json_record.h"
#include "core/result.h"

namespace gl::updates {

inline constexpr const char* kProgressEvent = "update-download-progress";

/// The payload of "update-download-progress".
struct DownloadProgress {
  std::uint64_t received = 0;
  std::optional<std::uint64_t> total;
  std::optional<std::uint32_t> percent;  // 0 to 255
  std::string filename;
};

/// Downloads `url` into the Downloads folder through a ".part" file, checking
/// it against `sha256` (required: 64 hexadecimal digits) before it is kept;
/// answers the final path. A verified file of the same name is reused without a
/// request.
Result<std::string> download_update(App& app, const std::string& url,
                                    const std::optional<std::string>& filename,
                                    const std::optional<std::string>& sha256);

/// `url` without its query and fragment, for log lines.
std::string url_for_log(std::string_view url);

}  // namespace gl::updates

template <>
struct gl::json::Record<gl::updates::DownloadProgress> {
  static constexpr std::string_view kName = "DownloadProgress";
  static constexpr auto fields() {
    using P = updates::DownloadProgress;
    return std::make_tuple(field("received", &P::received), field("total", &P::total),
                           field("percent", &P::percent), field("filename", &P::filename));
  }
};
