// Opening files, folders and links with the desktop's opener; showing a file in the file manager.
#include "platform/opener.h"

#include <cerrno>
#include <system_error>
#include <thread>

#include "core/os_error.h"
#include "core/process/process.h"
#include "platform/page_assets.h"

namespace gl::platform {
namespace {

constexpr const char* kOpener = "xdg-open";
constexpr const char* kBus = "gdbus";
constexpr const char* kRefusedScheme =
    "Refusing to open a link that is not http, https, mailto or tel";

Result<std::filesystem::path> locate(const char* program) {
  if (auto found = process::find_executable(program)) return *found;
  return fail(os_error_text(ENOENT));
}

Result<void> run_opener(const std::string& argument) {
  auto opener = locate(kOpener);
  if (!opener) return opener.failure();
  process::Command command;
  command.program = *opener;
  command.args = {argument};
  return process::spawn_detached(command);
}

Result<std::filesystem::path> make_absolute(const std::filesystem::path& path) {
  std::error_code error;
  auto made = std::filesystem::absolute(path, error);
  if (error) return fail(os_error_text(error.value()));
  return made;
}

// "file://" and the path with every byte but unreserved ones and "/" percent-escaped, so the
// text is a valid URI and holds no quote that could end the D-Bus argument's string.
std::string file_uri(const std::filesystem::path& path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string uri = "file://";
  for (unsigned char c : path.string()) {
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                       c == '-' || c == '.' || c == '_' || c == '~' || c == '/';
    if (plain) {
      uri += static_cast<char>(c);
    } else {
      uri += '%';
      uri += kHex[c >> 4];
      uri += kHex[c & 15];
    }
  }
  return uri;
}

}  // namespace

Result<void> open_path(const std::filesystem::path& target) {
  auto path = make_absolute(target);
  if (!path) return path.failure();
  return run_opener(path->string());
}

Result<void> open_url(const std::string& url) {
  // The same rule as the page's links and the loopback host: one list of schemes.
  if (!page::is_openable_url(url)) return fail(kRefusedScheme);
  return run_opener(url);
}

Result<void> reveal_path(const std::filesystem::path& path) {
  auto absolute_path = make_absolute(path);
  if (!absolute_path) return absolute_path.failure();
  const std::filesystem::path folder = absolute_path->parent_path();
  auto bus = locate(kBus);
  if (!bus) return open_path(folder);

  process::Command show;
  show.program = *bus;
  show.args = {"call",
               "--session",
               "--dest",
               "org.freedesktop.FileManager1",
               "--object-path",
               "/org/freedesktop/FileManager1",
               "--method",
               "org.freedesktop.FileManager1.ShowItems",
               "['" + file_uri(*absolute_path) + "']",
               ""};
  // Without a file manager on the session bus the call fails after a while; the caller does
  // not wait for that, and the folder is opened instead.
  try {
    std::thread([show = std::move(show), folder] {
      auto shown = process::run(show);
      if (!shown || !shown->success()) (void)open_path(folder);
    }).detach();
  } catch (const std::system_error&) {
    return open_path(folder);
  }
  return ok();
}

}  // namespace gl::platform
