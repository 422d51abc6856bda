// Blocking HTTP GETs of the ExifTool bootstrap: the release lookup and the archive download.
#pragma once

#include <filesystem>
#include <string>

#include "core/result.h"

namespace gl::exiftool {

/// The body of a GET of `url`. Only https addresses (http to a loopback host) are taken, with
/// certificate checks; redirects only to https. Errors: the refusal of the address, the
/// transport failure's text, or "HTTP status N for url (URL)" for a status of 400 or above.
Result<std::string> fetch_text(const std::string& url);

/// Streams the body of a GET of `url` into `file` (created or truncated) and answers the
/// body's SHA-256 as 64 lower-case hex digits. Same rules and errors as fetch_text, plus the
/// OS text of a failed file write.
Result<std::string> fetch_to_file(const std::string& url, const std::filesystem::path& file);

}  // namespace gl::exiftool
