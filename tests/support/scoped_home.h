// A throw-away HOME and XDG folders for one test, so nothing touches the real user's files.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace gl::testing {

/// Makes a fresh folder under the system's temporary directory, points HOME, XDG_DATA_HOME,
/// XDG_CONFIG_HOME, XDG_CACHE_HOME and XDG_STATE_HOME into it, and on destruction restores
/// the previous values and removes the folder with everything in it.
class ScopedHome {
 public:
  ScopedHome();
  ~ScopedHome();
  ScopedHome(const ScopedHome&) = delete;
  ScopedHome& operator=(const ScopedHome&) = delete;

  const std::filesystem::path& root() const { return root_; }

 private:
  std::filesystem::path root_;
  std::map<std::string, std::optional<std::string>> saved_;
};

}  // namespace gl::testing
