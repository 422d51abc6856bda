// What the asset scheme and the page's security policy allow, as plain decisions.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace gl::window {

/// The asset scheme's answer for one URL: a file to send, or a refusal.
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

/// Decides a request: only existing regular files whose name and real name (after symbolic
/// links) both carry an image extension are served; every other file is refused with 403.
AssetDecision decide_asset(std::string_view uri);

/// The page's content-security policy: its own files, the asset scheme, data: images and the
/// web-font host; no inline, evaluated or remote script, no frames, no plug-ins.
std::string content_security_policy(std::string_view font_origin);

/// Whether the URL opener passes `url` on: http, https, mailto and tel only.
bool is_openable_url(std::string_view url);

}  // namespace gl::window
