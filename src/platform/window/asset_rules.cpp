// The asset scheme's and the page's security decisions, free of any GTK call.
#include "platform/window/asset_rules.h"

#include <system_error>

#include "core/text.h"

namespace gl::window {

namespace {

constexpr std::string_view kAssetPrefix = "asset://localhost";
// Google's style sheets load their font files from a second host.
constexpr std::string_view kGoogleFontsCss = "https://fonts.googleapis.com";
constexpr std::string_view kGoogleFontsFiles = "https://fonts.gstatic.com";

struct ImageType {
  std::string_view extension;
  std::string_view type;
};
// Extensions are kept in lower case with their dot, since the lookup compares them with a lowered
// path extension. This list alone decides which files can be served.
constexpr ImageType kImageTypes[] = {
    {".jpg", "image/jpeg"},          {".jpeg", "image/jpeg"},
    {".png", "image/png"},           {".tif", "image/tiff"},
    {".tiff", "image/tiff"},         {".dng", "image/x-adobe-dng"},
    {".cr2", "image/x-canon-cr2"},   {".cr3", "image/x-canon-cr3"},
    {".nef", "image/x-nikon-nef"},   {".arw", "image/x-sony-arw"},
    {".orf", "image/x-olympus-orf"}, {".rw2", "image/x-panasonic-rw2"},
    {".raf", "image/x-fuji-raf"},    {".pef", "image/x-pentax-pef"},
    {".srw", "image/x-samsung-srw"},
};

// Entries must be in lower case and at most eight characters long, because is_openable_url
// compares them with the lowered first eight characters of the link.
constexpr std::string_view kOpenablePrefixes[] = {"http://", "https://", "mailto:", "tel:"};

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

AssetDecision refuse(int status, std::string reason) {
  AssetDecision decision;
  decision.status = status;
  decision.reason = std::move(reason);
  return decision;
}

}  // namespace

std::optional<std::filesystem::path> asset_path_from_uri(std::string_view uri) {
  if (uri.substr(0, kAssetPrefix.size()) != kAssetPrefix) return std::nullopt;
  std::string_view rest = uri.substr(kAssetPrefix.size());
  // Query and fragment are cut before decoding, so an encoded "%3F" or "%23" stays part of the
  // file name.
  rest = rest.substr(0, rest.find_first_of("?#"));
  if (rest.empty() || rest.front() != '/') return std::nullopt;
  std::string decoded;
  for (size_t i = 0; i < rest.size(); ++i) {
    if (rest[i] != '%') {
      decoded += rest[i];
      continue;
    }
    // Two digits must follow the percent sign: "/a%4" has size 4 with the sign at index 2, and 2 +
    // 2 >= 4 refuses it.
    if (i + 2 >= rest.size()) return std::nullopt;
    const int high = hex_value(rest[i + 1]);
    const int low = hex_value(rest[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    // "%2F" gives 2 * 16 + 15 = 47, the slash.
    const char byte = static_cast<char>(high * 16 + low);
    // System calls end a path at a NUL, so a decoded one could make the file opened differ from
    // the name whose extension was checked.
    if (byte == '\0') return std::nullopt;
    decoded += byte;
    i += 2;
  }
  return std::filesystem::path(decoded);
}

std::optional<std::string> asset_content_type(const std::filesystem::path& path) {
  const std::string extension = text::ascii_lower(path.extension().string());
  for (const auto& entry : kImageTypes) {
    if (extension == entry.extension) return std::string(entry.type);
  }
  return std::nullopt;
}

AssetDecision decide_asset(std::string_view uri) {
  auto path = asset_path_from_uri(uri);
  if (!path) return refuse(400, "Not an asset URL");
  auto type = asset_content_type(*path);
  // The name is judged before the disk is touched, so a path without an image extension gets 403
  // whether or not it exists.
  if (!type) return refuse(403, "Only image files are served");
  std::error_code error;
  // Resolves symbolic links and fails when the file is missing; any failure here is answered with
  // 404.
  auto real = std::filesystem::canonical(*path, error);
  if (error) return refuse(404, "File not found");
  // The resolved name is judged again, so "photo.jpg" linking to "notes.txt" is refused.
  if (!asset_content_type(real)) return refuse(403, "Only image files are served");
  // Catches folders with an image-like name, such as "album.jpg"; the error argument makes a
  // failed query return false instead of throwing.
  if (!std::filesystem::is_regular_file(real, error)) return refuse(403, "Not a file");
  AssetDecision decision;
  decision.file = real;
  decision.content_type = *type;
  return decision;
}

std::string content_security_policy(std::string_view font_origin) {
  // The leading blank lets the host be appended directly to a source list; an empty origin adds
  // nothing.
  std::string fonts = font_origin.empty() ? "" : " " + std::string(font_origin);
  if (font_origin == kGoogleFontsCss) fonts += " " + std::string(kGoogleFontsFiles);
  return "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'" + fonts +
         "; font-src 'self' data:" + fonts + "; img-src 'self' asset: data:; connect-src 'self'" +
         "; media-src 'self' asset:; object-src 'none'; frame-src 'none'; base-uri 'self'" +
         "; form-action 'none'";
}

bool is_openable_url(std::string_view url) {
  const std::string lowered = text::ascii_lower(url.substr(0, 8));
  for (auto prefix : kOpenablePrefixes) {
    // The link must be longer than its prefix, so a bare "mailto:" is refused.
    if (lowered.substr(0, prefix.size()) == prefix && url.size() > prefix.size()) return true;
  }
  return false;
}

}  // namespace gl::window
