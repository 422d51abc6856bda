// A temporary HOME with its own XDG folders for one test, so nothing touches the user's files.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>

namespace gl::testing {

class IsolatedHome {
 public:
  IsolatedHome() {
    std::string pattern = (std::filesystem::temp_directory_path() / "gl-home-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    root_ = pattern;
    set("HOME", root_);
    set("XDG_DATA_HOME", root_ / "data");
    set("XDG_CACHE_HOME", root_ / "cache");
    set("XDG_CONFIG_HOME", root_ / "config");
    set("XDG_STATE_HOME", root_ / "state");
  }
  ~IsolatedHome() {
    for (const auto& [name, value] : saved_) {
      if (value) {
        ::setenv(name.c_str(), value->c_str(), 1);
      } else {
        ::unsetenv(name.c_str());
      }
    }
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  IsolatedHome(const IsolatedHome&) = delete;
  IsolatedHome& operator=(const IsolatedHome&) = delete;

  const std::filesystem::path& root() const { return root_; }
  std::filesystem::path data_dir() const { return root_ / "data"; }
  std::filesystem::path cache_dir() const { return root_ / "cache"; }
  /// The program's app data directory under this home.
  std::filesystem::path app_data_dir() const { return data_dir() / "GrainLedger"; }

  /// Points one variable elsewhere (or unsets it with nullopt) until the end of the test.
  void set(const std::string& name, const std::optional<std::filesystem::path>& value) {
    if (!saved_.count(name)) {
      const char* old = ::getenv(name.c_str());
      saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    if (value) {
      ::setenv(name.c_str(), value->c_str(), 1);
    } else {
      ::unsetenv(name.c_str());
    }
  }

 private:
  std::filesystem::path root_;
  std::map<std::string, std::optional<std::string>> saved_;
};

}  // namespace gl::testing
