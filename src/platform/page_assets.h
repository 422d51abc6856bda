// The page's files built into the program (or a folder of them, for working on the page and
// for tests), served by one rule to the window and to the loopback server alike.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gl::page {

struct PageFile {
  std::string path;          // the file that was served, e.g. "index.html"
  std::string content_type;  // e.g. "text/html; charset=utf-8"
  std::string bytes;
};

/// The file a request names: one leading "/" removed, "" meaning "index.html"; then that path
/// when `exists`, else the path + ".html", else the path + "/index.html", else "index.html".
std::string resolve_page_path(std::string_view request_path,
                              const std::function<bool(const std::string&)>& exists);

/// The content type by extension in any letter case ("text/html; charset=utf-8",
/// "text/javascript; charset=utf-8", ...); "application/octet-stream" for the others.
std::string page_content_type(std::string_view path);

/// The built-in file with exactly `path`; nothing when there is none or it does not unpack.
std::optional<PageFile> find_page_file(std::string_view path);

/// Every path of the built-in files, in table order.
std::vector<std::string> page_file_paths();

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

}  // namespace gl::page
