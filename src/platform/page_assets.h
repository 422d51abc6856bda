// What the page's host serves, the same in the window and in the loopback server: the page's
// files built into the program (or a folder of them, for working on the page and for tests),
// local image files, and the rules around them (the page's security policy, the links it may
// open).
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
  /// The folder GRAINLEDGER_PAGE_DIR names when `folder_allowed` (test hosts, debug builds)
  /// and it is set; the files built in otherwise, so a user's environment never swaps the
  /// page of the window they start.
  static PageSource from_environment(bool folder_allowed);

  /// The file for a request path by the rule above; none when even "index.html" is missing.
  /// An HTML file carries the outside addresses the page links to (`page_settings_tags`).
  std::optional<PageFile> serve(std::string_view request_path) const;
  /// Where the files come from, for messages: "embedded" or the folder.
  std::string describe() const;

 private:
  bool exists(const std::string& path) const;
  std::optional<std::string> read(const std::string& path) const;

  std::optional<std::filesystem::path> dir_;
};

/// The asset scheme's (and the loopback asset route's) answer for one file: a file to send, or
/// a refusal.
struct AssetDecision {
  int status = 200;  // 200, 400 (not an asset URL), 403 (not an image file), 404 (no such file)
  std::string reason;
  std::filesystem::path file;  // the file to send, for 200
  std::string content_type;    // for 200
};

/// The local path of "asset://localhost/<percent-encoded absolute path>" (query and fragment
/// ignored); none when the URL is of another form, does not decode, or holds a NUL byte.
std::optional<std::filesystem::path> asset_path_from_uri(std::string_view uri);

/// The content type of an image file by its extension in any letter case (the photo and
/// preview formats the program handles); none for every other file.
std::optional<std::string> asset_content_type(const std::filesystem::path& path);

/// Decides a request for a local file: only existing regular files whose name and real name
/// (after symbolic links) both carry an image extension, and whose first bytes and size make
/// it an image under both names (image::judge, the rule of the check before tags are
/// written), are served; every other file is refused with 403.
AssetDecision decide_asset_file(const std::filesystem::path& path);

/// The same for an asset URL; 400 when it is none.
AssetDecision decide_asset(std::string_view uri);

/// The page's content-security policy: its own files, the asset scheme, data: images and the
/// web-font host; no inline, evaluated or remote script, no frames, no plug-ins.
std::string content_security_policy(std::string_view font_origin);

/// The settings the page reads when it starts, as meta tags for the head of its HTML: the
/// maker's website ("grainledger-website-url") and the web-font host
/// ("grainledger-web-font-origin"). An address that is neither https nor http to a loopback
/// host gets no tag, so the page keeps its built-in one; values are escaped for HTML.
std::string page_settings_tags(std::string_view website_url, std::string_view web_font_origin);

/// Whether a link the page asks to open is passed on: http, https, mailto and tel only.
bool is_openable_url(std::string_view url);

}  // namespace gl::page
