// Test environments: a temporary folder holding HOME and the XDG folders, restored afterwards.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace gl::test {

/// Sets (or, with nullopt, unsets) one environment variable and puts the old state back on
/// destruction.
class ScopedEnv {
 public:
  ScopedEnv(std::string name, const std::optional<std::string>& value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::optional<std::string> previous_;
};

/// A fresh folder (mkdtemp under the system's temporary folder) with HOME, XDG_DATA_HOME,
/// XDG_CACHE_HOME, XDG_CONFIG_HOME and, unless asked not to, TMPDIR pointing at folders
/// inside it, all created. The destructor restores the variables and removes the folder.
///
///   gl::test::TempEnv env;
///   auto file = env.home() / "photo.jpg";
class TempEnv {
 public:
  struct Options {
    bool set_tmpdir = true;
  };

  TempEnv() : TempEnv(Options{}) {}
  explicit TempEnv(Options options);
  ~TempEnv();
  TempEnv(const TempEnv&) = delete;
  TempEnv& operator=(const TempEnv&) = delete;

  const std::filesystem::path& root() const { return root_; }
  std::filesystem::path home() const { return root_ / "home"; }
  std::filesystem::path data() const { return root_ / "home/.local/share"; }
  std::filesystem::path cache() const { return root_ / "home/.cache"; }
  std::filesystem::path config() const { return root_ / "home/.config"; }
  std::filesystem::path tmp() const { return root_ / "tmp"; }

 private:
  std::filesystem::path root_;
  std::optional<ScopedEnv> home_, data_, cache_, config_, tmpdir_;
};

/// Puts `folder` first on PATH (for recording fakes of outside programs); restores PATH on
/// destruction.
class PathPrepend {
 public:
  explicit PathPrepend(const std::filesystem::path& folder);

 private:
  ScopedEnv path_;
};

/// Writes an executable "#!/bin/sh" script `folder/name` with `body` after the first line.
/// Returns its path. Handy for fakes that record their arguments:
///   write_script(bin, "xdg-open", "printf '%s\\n' \"$@\" > \"$HOME/xdg-open.args\"");
std::filesystem::path write_script(const std::filesystem::path& folder, const std::string& name,
                                   const std::string& body);

}  // namespace gl::test
