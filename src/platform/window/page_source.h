// The page's files: the table built into the program, or a folder (for working on the page
// and for tests), served under the page scheme by one rule.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace gl::window {

struct PageFile {
  std::string path;  // the table key that was served, e.g. "index.html"
  std::string bytes;
  std::string content_type;
};

/// The file a request names: one leading "/" removed, "" meaning "index.html"; then that path
/// when `exists`, else the path + ".html", else the path + "/index.html", else "index.html".
std::string resolve_page_path(std::string_view request_path,
                              const std::function<bool(const std::string&)>& exists);

/// The content type by extension ("text/html; charset=utf-8", "text/javascript", ...);
/// "application/octet-stream" for extensions it does not know.
std::string page_content_type(std::string_view path);

class PageSource {
 public:
  /// The files compiled into the program.
  static PageSource embedded();
  /// The files of a folder; a path with an empty, "." or ".." segment is never looked up.
  static PageSource from_dir(std::filesystem::path dir);

  /// The file for a request path by the rule above; none when even "index.html" is missing.
  std::optional<PageFile> serve(std::string_view request_path) const;
  /// Where the files come from, for messages: "embedded" or the folder.
  std::string describe() const;

 private:
  bool exists(const std::string& path) const;
  std::optional<std::string> read(const std::string& path) const;

  std::optional<std::filesystem::path> dir_;
};

}  // namespace gl::window
