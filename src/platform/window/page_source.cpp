// Serving the page's files from the compiled-in resource table or from a folder.
#include "platform/window/page_source.h"

#include <gio/gio.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <system_error>

// Finds and reads the page's files by request path, either in the compiled-in GLib resource table
// or under a folder. PageSource::serve turns the request into a key with resolve_page_path, which
// probes candidates through exists, then reads that key and picks a content type from its
// extension. Whether dir_ is set decides the source, and both exists and read turn away a key with
// empty or dot segments before they look at either one.
extern "C" GResource* gl_page_get_resource(void);
extern "C" void gl_page_register_resource(void);

namespace gl::window {

namespace {

constexpr const char* kIndex = "index.html";
constexpr const char* kResourcePrefix = "/com/grainledger/desktop/page/";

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

// The compiled-in table, made ready on first use.
GResource* page_resource() {
  // The initializer of the static runs once, even with several threads, and registers the table
  // before asking for it.
  static GResource* resource = [] {
    gl_page_register_resource();
    return gl_page_get_resource();
  }();
  return resource;
}

bool ends_with(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

// Checks each segment between slashes. "a//b" and "a/" both fail because they yield an empty
// segment, and ".." fails because it would climb out of the folder.
bool is_safe_relative(const std::string& path) {
  if (path.empty() || path.front() == '/') return false;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    std::string_view segment(path.data() + start, end - start);
    if (segment.empty() || segment == "." || segment == "..") return false;
    start = end + 1;
  }
  // A null byte would cut the key short where it is passed on as a C string.
  return path.find('\0') == std::string::npos;
}

}  // namespace

std::string resolve_page_path(std::string_view request_path,
                              const std::function<bool(const std::string&)>& exists) {
  if (!request_path.empty() && request_path.front() == '/') request_path.remove_prefix(1);
  std::string path(request_path);
  if (path.empty()) return kIndex;
  if (exists(path)) return path;
  if (exists(path + ".html")) return path + ".html";
  if (exists(path + "/index.html")) return path + "/index.html";
  // Not probed here, so reading it can still fail. A path that matches nothing, such as
  // "reports/7", ends up at the index page.
  return kIndex;
}

std::string page_content_type(std::string_view path) {
  std::string lower(path);
  // Only ASCII letters are folded, so "Logo.PNG" matches ".png" in any locale.
  for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  for (const auto& entry : kContentTypes) {
    if (ends_with(lower, entry.extension)) return std::string(entry.type);
  }
  return "application/octet-stream";
}

PageSource PageSource::embedded() { return PageSource(); }

PageSource PageSource::from_dir(std::filesystem::path dir) {
  PageSource source;
  source.dir_ = std::move(dir);
  return source;
}

std::string PageSource::describe() const { return dir_ ? dir_->string() : "embedded"; }

bool PageSource::exists(const std::string& path) const {
  if (!is_safe_relative(path)) return false;
  if (dir_) {
    // With an error code a failed lookup counts as absent instead of throwing. A folder is not a
    // regular file, so "docs" goes on to "docs/index.html".
    std::error_code error;
    return std::filesystem::is_regular_file(*dir_ / path, error);
  }
  gsize size = 0;
  guint32 flags = 0;
  return g_resource_get_info(page_resource(), (kResourcePrefix + path).c_str(),
                             G_RESOURCE_LOOKUP_FLAGS_NONE, &size, &flags, nullptr);
}

std::optional<std::string> PageSource::read(const std::string& path) const {
  if (!is_safe_relative(path)) return std::nullopt;
  if (dir_) {
    std::ifstream in(*dir_ / path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }
  GBytes* data = g_resource_lookup_data(page_resource(), (kResourcePrefix + path).c_str(),
                                        G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr);
  if (!data) return std::nullopt;
  gsize size = 0;
  const auto* bytes = static_cast<const char*>(g_bytes_get_data(data, &size));
  // An empty resource may have null data, which a string must not be built from. The copy is made
  // before the reference is given up.
  std::string copy(bytes ? bytes : "", size);
  g_bytes_unref(data);
  return copy;
}

std::optional<PageFile> PageSource::serve(std::string_view request_path) const {
  std::string path =
      resolve_page_path(request_path, [this](const std::string& p) { return exists(p); });
  auto bytes = read(path);
  if (!bytes) return std::nullopt;
  // The type follows the file found, not the request: "/about" served from "about.html" is HTML.
  return PageFile{path, std::move(*bytes), page_content_type(path)};
}

}  // namespace gl::window
