// The verified download of an update into the Downloads folder, with progress
// events.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "commands/app.h"
#include "core/json/json_record.h"
#include "core/result.h"
#include "platform/http.h"

namespace gl::updates {

/// Downloads `url` into the Downloads folder through a temporary file of the
/// program's own beside the final name (fs::TemporaryFile: exclusive, never
/// through a link, journalled), checking it against `sha256` (required: 64
/// hexadecimal digits) and, when known, the release's `size` in bytes before it
/// is kept ("The downloaded file has {N} bytes where the release has {size},
/// and was deleted. Please try again."); answers the final path. A verified
/// file of the same name is reused without a request; another file there stays
/// as it is and the download goes to the first free name beside it, "STEM
/// (1)EXT" … (download_target, whose error it answers when none is free; with
/// `size` known, a file there of another size is not read). The
/// download takes the final name only where nothing is: "Cannot finalise
/// download: File exists (os error 17)" when something came there meanwhile.
/// The body may be as long as its announced length plus 1 MiB, and 2 GiB at
/// most ("Download failed: Reply too large" when more is announced, "Download
/// interrupted: Reply too large" when more arrives); the exchange has the HTTP
/// layer's connect limit and 30 minutes in all, within which a server may pause
/// as long as it likes. The temporary file is removed on every failure, and no
/// other file in the folder is opened, emptied or removed.
Result<std::string> download_update(App& app, const std::string& url,
                                    const std::optional<std::string>& filename,
                                    const std::optional<std::string>& sha256,
                                    std::optional<std::uint64_t> size);

/// The request of a download: GET `url` with the "User-Agent", 30 minutes for
/// the whole exchange and no shorter wait for a silent server, the size cap.
http::Request download_request(const std::string& url);

/// `url` without its query and fragment, for log lines.
std::string url_for_log(std::string_view url);

}  // namespace gl::updates
