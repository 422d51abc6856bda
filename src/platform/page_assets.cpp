// Lookup and brotli decompression of the embedded page files.
#include "platform/page_assets.h"

#include <brotli/decode.h>

#include <array>
#include <utility>

#include "platform/page_assets_table.h"

namespace gl::page {

namespace {

constexpr std::array<std::pair<std::string_view, std::string_view>, 12> kMimeTypes = {{
    {".html", "text/html; charset=utf-8"},
    {".js", "text/javascript; charset=utf-8"},
    {".css", "text/css; charset=utf-8"},
    {".svg", "image/svg+xml"},
    {".png", "image/png"},
    {".jpg", "image/jpeg"},
    {".ico", "image/x-icon"},
    {".json", "application/json"},
    {".woff2", "font/woff2"},
    {".woff", "font/woff"},
    {".txt", "text/plain; charset=utf-8"},
    {".map", "application/json"},
}};

const detail::PackedFile* lookup(std::string_view path) {
  for (std::size_t i = 0; i < detail::kPackedFileCount; ++i) {
    if (path == detail::kPackedFiles[i].path) return &detail::kPackedFiles[i];
  }
  return nullptr;
}

std::optional<PageFile> unpack(const detail::PackedFile& file) {
  std::string body(file.original_size, '\0');
  std::size_t size = body.size();
  auto result = BrotliDecoderDecompress(file.size, file.data, &size,
                                        reinterpret_cast<std::uint8_t*>(body.data()));
  if (result != BROTLI_DECODER_RESULT_SUCCESS || size != file.original_size) return std::nullopt;
  return PageFile{file.path, mime_type_for(file.path), std::move(body)};
}

}  // namespace

std::string mime_type_for(std::string_view path) {
  auto dot = path.rfind('.');
  if (dot != std::string_view::npos) {
    auto extension = path.substr(dot);
    for (const auto& [known, type] : kMimeTypes) {
      if (extension == known) return std::string(type);
    }
  }
  return "application/octet-stream";
}

std::optional<PageFile> find_page_file(std::string_view path) {
  const auto* file = lookup(path);
  if (!file) return std::nullopt;
  return unpack(*file);
}

std::optional<PageFile> serve_page_file(std::string_view request_path) {
  if (!request_path.empty() && request_path.front() == '/') request_path.remove_prefix(1);
  std::string path = request_path.empty() ? "index.html" : std::string(request_path);
  for (const auto& candidate : {path, path + ".html", path + "/index.html"}) {
    if (const auto* file = lookup(candidate)) return unpack(*file);
  }
  return find_page_file("index.html");
}

std::vector<std::string> page_file_paths() {
  std::vector<std::string> paths;
  for (std::size_t i = 0; i < detail::kPackedFileCount; ++i)
    paths.emplace_back(detail::kPackedFiles[i].path);
  return paths;
}

}  // namespace gl::page
