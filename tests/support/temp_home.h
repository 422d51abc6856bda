// Test environments: a temporary HOME with its own XDG folders, environment variables set for
// one test, and folders put first on PATH; everything is restored afterwards.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace gl::testing {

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

/// A fresh folder (mkdtemp under $TMPDIR, else /tmp) with HOME, XDG_DATA_HOME,
/// XDG_CACHE_HOME, XDG_CONFIG_HOME, XDG_STATE_HOME and, unless asked not to, TMPDIR pointing
/// at folders inside it, all created. The destructor restores every variable it or set()
/// changed and removes the folder.
///
///   gl::testing::TempHome home;
///   auto file = home.home() / "photo.jpg";
///   home.set("TZ", "UTC");
class TempHome {
 public:
  struct Options {
    bool set_tmpdir = true;
  };

  TempHome() : TempHome(Options{}) {}
  explicit TempHome(Options options);
  ~TempHome();
  TempHome(const TempHome&) = delete;
  TempHome& operator=(const TempHome&) = delete;

  /// The temporary folder holding all the others; a place for a test's own files.
  const std::filesystem::path& root() const { return root_; }
  std::filesystem::path home() const { return root_ / "home"; }
  std::filesystem::path data() const { return root_ / "home/.local/share"; }
  std::filesystem::path cache() const { return root_ / "home/.cache"; }
  std::filesystem::path config() const { return root_ / "home/.config"; }
  std::filesystem::path state() const { return root_ / "home/.local/state"; }
  std::filesystem::path tmp() const { return root_ / "tmp"; }
  /// The program's own data folder under data().
  std::filesystem::path app_data() const { return data() / "GrainLedger"; }

  /// Points one more variable elsewhere (or unsets it with nullopt) until destruction.
  void set(const std::string& name, const std::optional<std::filesystem::path>& value);

 private:
  std::filesystem::path root_;
  // Restored last-set first, so a variable set twice gets its first saved state back.
  std::vector<std::unique_ptr<ScopedEnv>> variables_;
};

/// Makes the account database name no home folder until destruction: with HOME and the XDG
/// variables unset, the program then finds no per-user folder at all.
class NoAccountHome {
 public:
  NoAccountHome();
  ~NoAccountHome();
  NoAccountHome(const NoAccountHome&) = delete;
  NoAccountHome& operator=(const NoAccountHome&) = delete;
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

}  // namespace gl::testing
