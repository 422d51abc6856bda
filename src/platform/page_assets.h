// The page's files built into the program, served by path the way the window and the
// loopback server both need.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gl::page {

struct PageFile {
  std::string path;       // the table's key, e.g. "index.html"
  std::string mime_type;  // e.g. "text/html; charset=utf-8"
  std::string body;       // decompressed content
};

/// The file for a requested path: one leading "/" removed, "" meaning "index.html"; the exact
/// entry, else the path + ".html", else the path + "/index.html", else "index.html". Only a
/// table that cannot be decompressed gives nothing.
std::optional<PageFile> serve_page_file(std::string_view request_path);

/// The table entry with exactly `path`, decompressed; nothing when there is none.
std::optional<PageFile> find_page_file(std::string_view path);

/// Every path in the table, in table order.
std::vector<std::string> page_file_paths();

/// The MIME type served for a file name, by its extension.
std::string mime_type_for(std::string_view path);

}  // namespace gl::page
