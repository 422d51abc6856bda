// The page's files (the built-in table, brotli-compressed, or a folder), the asset files and
// the security decisions around them, free of any GTK call.
#include "platform/page_assets.h"

#include <brotli/decode.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <system_error>
#include <utility>

#include "core/files/fs.h"
#include "core/files/image_signature.h"
#include "core/settings/settings.h"
#include "core/text/text.h"
#include "platform/page_assets_table.h"

namespace gl::page {

namespace {

constexpr const char* kIndex = "index.html";
// A folder of the page's files served instead of those built in (working on the page, tests).
constexpr const char* kPageDirVariable = "GRAINLEDGER_PAGE_DIR";
constexpr std::string_view kAssetPrefix = "asset://localhost";
// Google's style sheets load their font files from a second host.
constexpr std::string_view kGoogleFontsCss = "https://fonts.googleapis.com";
constexpr std::string_view kGoogleFontsFiles = "https://fonts.gstatic.com";

struct ImageType {
  std::string_view extension;
  std::string_view type;
};
// Serves as the list of what may be served as well as the source of the type: asset_content_type
// gives nothing for other extensions, and decide_asset_file then refuses. Extensions are in lower
// case because the lookup lowers the file's first.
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

struct TypeByExtension {
  std::string_view extension;
  std::string_view type;
};
constexpr TypeByExtension kContentTypes[] = {
    {".html", "text/html; charset=utf-8"},
    {".js", "text/javascript; charset=utf-8"},
    {".mjs", "text/javascript; charset=utf-8"},
    {".css", "text/css; charset=utf-8"},
    {".json", "application/json"},
    {".map", "application/json"},
    {".svg", "image/svg+xml"},
    {".png", "image/png"},
    {".jpg", "image/jpeg"},
    {".jpeg", "image/jpeg"},
    {".gif", "image/gif"},
    {".webp", "image/webp"},
    {".ico", "image/x-icon"},
    {".woff", "font/woff"},
    {".woff2", "font/woff2"},
    {".ttf", "font/ttf"},
    {".txt", "text/plain; charset=utf-8"},
};

// Compares the whole path exactly, letter case included; nothing is normalised here.
const detail::PackedFile* lookup(std::string_view path) {
  for (std::size_t i = 0; i < detail::kPackedFileCount; ++i) {
    if (path == detail::kPackedFiles[i].path) return &detail::kPackedFiles[i];
  }
  return nullptr;
}

std::optional<std::string> unpack(const detail::PackedFile& file) {
  std::string body(file.original_size, '\0');
  // Goes in as the room available and comes out as the number of bytes written. Both the decoder's
  // result and this number have to agree with the table, so a shortened file is not served.
  std::size_t size = body.size();
  auto result = BrotliDecoderDecompress(file.size, file.data, &size,
                                        reinterpret_cast<std::uint8_t*>(body.data()));
  if (result != BROTLI_DECODER_RESULT_SUCCESS || size != file.original_size) return std::nullopt;
  return body;
}

// Accepts only paths that stay below the page's folder as written: "a/../b", "a//b" and "/a" are
// all refused. PageSource asks this before it looks anything up, in the table or in the folder.
bool is_safe_relative(const std::string& path) {
  if (path.empty() || path.front() == '/') return false;
  size_t start = 0;
  // Runs up to and including the end, so that a trailing slash is seen as an empty last segment:
  // "docs/" is refused.
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    std::string_view segment(path.data() + start, end - start);
    if (segment.empty() || segment == "." || segment == "..") return false;
    start = end + 1;
  }
  return path.find('\0') == std::string::npos;
}

// The rule of the check before tags are written: the bytes agree with both names' format.
bool is_image_file(const std::filesystem::path& real, const std::filesystem::path& named) {
  // Opened once, and both checks below read this same open file, so they judge the same content.
  auto opened = fs::open_regular(real);
  if (!opened) return false;
  return image::judge_file(opened->get(), named.filename().string()).image &&
         image::judge_file(opened->get(), real.filename().string()).image;
}

}  // namespace

// Tries the path itself, then as a page, then as a folder: "/docs" becomes "docs", "docs.html" and
// "docs/index.html" in turn. Anything else gets the index page, so an unknown address still opens
// the page.
std::string resolve_page_path(std::string_view request_path,
                              const std::function<bool(const std::string&)>& exists) {
  if (!request_path.empty() && request_path.front() == '/') request_path.remove_prefix(1);
  std::string path(request_path);
  if (path.empty()) return kIndex;
  if (exists(path)) return path;
  if (exists(path + ".html")) return path + ".html";
  if (exists(path + "/index.html")) return path + "/index.html";
  return kIndex;
}

std::string page_content_type(std::string_view path) {
  const std::string lower = text::ascii_lower(path);
  for (const auto& entry : kContentTypes) {
    if (lower.ends_with(entry.extension)) return std::string(entry.type);
  }
  return "application/octet-stream";
}

std::optional<PageFile> find_page_file(std::string_view path) {
  const auto* file = lookup(path);
  if (!file) return std::nullopt;
  auto bytes = unpack(*file);
  if (!bytes) return std::nullopt;
  return PageFile{file->path, page_content_type(file->path), std::move(*bytes)};
}

std::vector<std::string> page_file_paths() {
  std::vector<std::string> paths;
  for (std::size_t i = 0; i < detail::kPackedFileCount; ++i)
    paths.emplace_back(detail::kPackedFiles[i].path);
  return paths;
}

PageSource PageSource::embedded() { return PageSource(); }

PageSource PageSource::from_dir(std::filesystem::path dir) {
  PageSource source;
  source.dir_ = std::move(dir);
  return source;
}

PageSource PageSource::from_environment(bool folder_allowed) {
  // The variable is not even read unless the caller allows a folder; unset or empty means the
  // built-in files.
  const char* dir = folder_allowed ? std::getenv(kPageDirVariable) : nullptr;
  return dir && *dir ? from_dir(dir) : embedded();
}

std::string PageSource::describe() const { return dir_ ? dir_->string() : "embedded"; }

bool PageSource::exists(const std::string& path) const {
  if (!is_safe_relative(path)) return false;
  if (!dir_) return lookup(path) != nullptr;
  std::error_code error;
  // The overload with an error code does not throw: a path that cannot be examined simply does not
  // exist.
  return std::filesystem::is_regular_file(*dir_ / path, error);
}

std::optional<std::string> PageSource::read(const std::string& path) const {
  if (!is_safe_relative(path)) return std::nullopt;
  if (!dir_) {
    const auto* file = lookup(path);
    if (!file) return std::nullopt;
    return unpack(*file);
  }
  std::ifstream in(*dir_ / path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Finds the file for the request, reads it and, for HTML, adds the settings tags. `path` is the
// resolved name, so the content type fits what is really sent: a request for "/docs" answered by
// "docs.html" is typed as HTML.
std::optional<PageFile> PageSource::serve(std::string_view request_path) const {
  std::string path =
      resolve_page_path(request_path, [this](const std::string& p) { return exists(p); });
  auto bytes = read(path);
  if (!bytes) return std::nullopt;
  PageFile file{path, page_content_type(path), std::move(*bytes)};
  if (file.content_type.rfind("text/html", 0) == 0) {
    // The page learns its outside addresses here, before any script runs, from the same
    // settings the back end uses, so both hosts serve them alike.
    const size_t head_end = file.bytes.find("</head>");
    // A page without "</head>" is served unchanged.
    if (head_end != std::string::npos) {
      file.bytes.insert(head_end,
                        page_settings_tags(settings::website_url(), settings::web_font_origin()));
    }
  }
  return file;
}

std::string page_settings_tags(std::string_view website_url, std::string_view web_font_origin) {
  // Works through the value once, character by character, so the "&" of an inserted entity is not
  // escaped again: a&b becomes a&amp;b.
  auto escaped = [](std::string_view value) {
    std::string out;
    for (char c : value) {
      switch (c) {
        case '&':
          out += "&amp;";
          break;
        case '<':
          out += "&lt;";
          break;
        case '>':
          out += "&gt;";
          break;
        case '"':
          out += "&quot;";
          break;
        case '\'':
          out += "&#39;";
          break;
        default:
          out += c;
      }
    }
    return out;
  };
  std::string tags;
  auto tag = [&](std::string_view name, std::string_view value) {
    // A value that is not an allowed address gives no tag at all, so the page finds the setting
    // absent.
    if (!settings::is_allowed_service_url(std::string(value))) return;
    tags += "<meta name=\"" + std::string(name) + "\" content=\"" + escaped(value) + "\">";
  };
  tag("grainledger-website-url", website_url);
  tag("grainledger-web-font-origin", web_font_origin);
  return tags;
}

std::optional<std::filesystem::path> asset_path_from_uri(std::string_view uri) {
  if (uri.substr(0, kAssetPrefix.size()) != kAssetPrefix) return std::nullopt;
  std::string_view rest = uri.substr(kAssetPrefix.size());
  // Cut before decoding, so that an escaped "%3F" or "%23" remains part of the file name.
  rest = rest.substr(0, rest.find_first_of("?#"));
  if (rest.empty() || rest.front() != '/') return std::nullopt;
  std::string decoded;
  for (size_t i = 0; i < rest.size(); ++i) {
    if (rest[i] != '%') {
      decoded += rest[i];
      continue;
    }
    // Both digits have to be there: in "/a%4" the sign is at 2 in a text of 4, and 2 + 2 >= 4
    // refuses it, while in "/%41" 1 + 2 is still inside.
    if (i + 2 >= rest.size()) return std::nullopt;
    const int high = hex_value(rest[i + 1]);
    const int low = hex_value(rest[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    const char byte = static_cast<char>(high * 16 + low);
    // A zero byte would end the path early in system calls, and another file than the one checked
    // could be meant.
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

// Checks from cheap to costly: the name's extension, the file's existence, the real file's
// extension and kind, and last its content. The first check that fails gives the status and the
// reason.
AssetDecision decide_asset_file(const std::filesystem::path& path) {
  auto type = asset_content_type(path);
  if (!type) return refuse(403, "Only image files are served");
  std::error_code error;
  // Resolves symbolic links and "..", and fails when the file does not exist.
  auto real = std::filesystem::canonical(path, error);
  if (error) return refuse(404, "File not found");
  // Asked again for the resolved name: a link "photo.jpg" that points to "notes.txt" passes the
  // first test and stops here.
  if (!asset_content_type(real)) return refuse(403, "Only image files are served");
  if (!std::filesystem::is_regular_file(real, error)) return refuse(403, "Not a file");
  if (!is_image_file(real, path)) return refuse(403, "Only image files are served");
  AssetDecision decision;
  // The resolved path is handed out, so the caller opens the file that was checked and not the
  // link, while the type follows the requested name.
  decision.file = real;
  decision.content_type = *type;
  return decision;
}

AssetDecision decide_asset(std::string_view uri) {
  auto path = asset_path_from_uri(uri);
  if (!path) return refuse(400, "Not an asset URL");
  return decide_asset_file(*path);
}

std::string content_security_policy(std::string_view font_origin) {
  // The leading blank lets the origin be appended to a source list; with no origin the string is
  // empty and the policy names only the page's own sources. The same text goes into style-src and
  // font-src, because a web font needs both its style sheet and its files.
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
    // Something must follow the prefix: "mailto:" alone is refused, "MAILTO:a" is accepted.
    if (lowered.substr(0, prefix.size()) == prefix && url.size() > prefix.size()) return true;
  }
  return false;
}

}  // namespace gl::page
