// Lookup and brotli decompression of the built-in page files, and serving from a folder.
#include "platform/page_assets.h"

#include <brotli/decode.h>

#include <fstream>
#include <sstream>
#include <system_error>
#include <utility>

#include "core/text.h"
#include "platform/page_assets_table.h"

namespace gl::page {

namespace {

constexpr const char* kIndex = "index.html";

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

const detail::PackedFile* lookup(std::string_view path) {
  for (std::size_t i = 0; i < detail::kPackedFileCount; ++i) {
    if (path == detail::kPackedFiles[i].path) return &detail::kPackedFiles[i];
  }
  return nullptr;
}

std::optional<std::string> unpack(const detail::PackedFile& file) {
  std::string body(file.original_size, '\0');
  std::size_t size = body.size();
  auto result = BrotliDecoderDecompress(file.size, file.data, &size,
                                        reinterpret_cast<std::uint8_t*>(body.data()));
  if (result != BROTLI_DECODER_RESULT_SUCCESS || size != file.original_size) return std::nullopt;
  return body;
}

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

std::string PageSource::describe() const { return dir_ ? dir_->string() : "embedded"; }

bool PageSource::exists(const std::string& path) const {
  if (!is_safe_relative(path)) return false;
  if (!dir_) return lookup(path) != nullptr;
  std::error_code error;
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

std::optional<PageFile> PageSource::serve(std::string_view request_path) const {
  std::string path =
      resolve_page_path(request_path, [this](const std::string& p) { return exists(p); });
  auto bytes = read(path);
  if (!bytes) return std::nullopt;
  return PageFile{path, page_content_type(path), std::move(*bytes)};
}

}  // namespace gl::page
