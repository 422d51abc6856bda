// A private HOME, XDG folders and time zone for each preset-store test; restored afterwards.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "core/result.h"

namespace gl::testing {

class StoreSandbox : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/gl-store-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    root_ = pattern;
    home_ = root_ / "home";
    std::filesystem::create_directories(home_);
    set_env("HOME", home_.string());
    for (const char* name : {"XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME"}) {
      std::filesystem::path folder = root_ / name;
      std::filesystem::create_directories(folder);
      set_env(name, folder.string());
    }
    set_env("TZ", "UTC");
  }

  void TearDown() override {
    for (auto& [name, value] : saved_) {
      if (value) {
        ::setenv(name.c_str(), value->c_str(), 1);
      } else {
        ::unsetenv(name.c_str());
      }
    }
    ::tzset();
    std::error_code ignored;
    std::filesystem::permissions(root_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(root_, ignored);
  }

  /// Sets an environment variable for this test only (TZ takes effect at once).
  void set_env(const std::string& name, const std::string& value) {
    if (!saved_.count(name)) {
      const char* old = ::getenv(name.c_str());
      saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    ::setenv(name.c_str(), value.c_str(), 1);
    if (name == "TZ") ::tzset();
  }

  const std::filesystem::path& root() const { return root_; }
  const std::filesystem::path& home() const { return home_; }
  std::filesystem::path data_home() const { return root_ / "XDG_DATA_HOME"; }

  static void write(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
  }
  static std::string read(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
  }
  /// File names of a folder, sorted.
  static std::vector<std::string> names_in(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  std::filesystem::path root_;
  std::filesystem::path home_;
  std::map<std::string, std::optional<std::string>> saved_;
};

/// The error text of a failed result, or a marker when it succeeded.
template <class T>
std::string error_of(const Result<T>& result) {
  return result.ok() ? std::string("<no error>") : result.error();
}

}  // namespace gl::testing
