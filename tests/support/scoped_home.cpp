// A throw-away HOME and XDG folders for one test.
#include "support/scoped_home.h"

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <system_error>

namespace gl::testing {
namespace {

// One table drives the redirection: the constructor makes a fresh folder and, for each variable,
// saves the old value before overwriting it. The destructor puts the saved values back, then
// deletes the folder.
constexpr const char* kVariables[][2] = {
    {"HOME", "home"},
    {"XDG_DATA_HOME", "home/.local/share"},
    {"XDG_CONFIG_HOME", "home/.config"},
    {"XDG_CACHE_HOME", "home/.cache"},
    {"XDG_STATE_HOME", "home/.local/state"},
};

}  // namespace

ScopedHome::ScopedHome() {
  std::string pattern = (std::filesystem::temp_directory_path() / "grainledger-test-XXXXXX").string();
  // mkdtemp fills in the X's inside the string itself, so the pattern is the real folder name only
  // after this call.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed for " + pattern);
  root_ = pattern;
  for (const auto& [name, relative] : kVariables) {
    const char* old = std::getenv(name);
    // An unset variable is kept as nullopt, apart from an empty one, so the destructor unsets it.
    saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    const std::filesystem::path folder = root_ / relative;
    std::filesystem::create_directories(folder);
    setenv(name, folder.c_str(), 1);
  }
}

ScopedHome::~ScopedHome() {
  for (const auto& [name, value] : saved_) {
    if (value) {
      setenv(name.c_str(), value->c_str(), 1);
    } else {
      unsetenv(name.c_str());
    }
  }
  std::error_code ignored;
  std::filesystem::remove_all(root_, ignored);
}

}  // namespace gl::testing
