// Blocking HTTP GETs of the ExifTool bootstrap: the release lookup and the archive download.
#pragma once

#include <filesystem>
#include <string>

#include "core/result.h"
#include "core/safe_write/temporary_file.h"

namespace gl::exiftool {

/// The body of a GET of `url` (the release lookup: 30 seconds in all, 4 MiB at most). Only
/// https addresses (http to a loopback host) are taken, with certificate checks, also as
/// redirect targets. Errors: the refusal of the address, "error sending request for url
/// (URL): {}" with the HTTP layer's text (a time limit, "Reply too large", a refused
/// redirect), or "HTTP status N for url (URL)" for a status of 400 or above.
Result<std::string> fetch_text(const std::string& url);

/// Streams the body of a GET of `url` into `file` (created, exclusively and never through a
/// link, once the reply's head has come) and answers the body's SHA-256 as 64 lower-case hex
/// digits. The archive may take 10 minutes and 64 MiB at most. Same rules and errors as
/// fetch_text, plus the OS text of a failed create or write. The file stays the caller's
/// until `file` goes, which removes it.
Result<std::string> fetch_to_file(const std::string& url, fs::TemporaryFile& file);

}  // namespace gl::exiftool
